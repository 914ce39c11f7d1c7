#pragma once
// What the window and the headless run set up alike before the game launches: the log file, the
// resource root, the writable directory and the random seed.
#include <string>

#include "engine/platform/RunnerOptions.h"

namespace qe {

// Exit statuses of the binary.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the run could not start or finish (no window, unwritable folder)
constexpr int kExitUsage = 2;    // bad flags or a bad script
constexpr int kExitDataError = 3;  // the error stop: a file the game cannot run without is unusable
constexpr int kExitAlreadyRunning = 4;  // another copy holds the writable folder; nothing was touched

struct SetupResult {
    int status = kExitOk;
    std::string error;  // printed as "quillmoor: <error>"
};

// --resources if given (it must be a folder), else compiledRoot if it is a folder, else ./Resources.
// The choice may be relative; applyCommonOptions makes it absolute against the current folder.
std::string chooseResourceRoot(const std::string& given, const std::string& compiledRoot);

// Opens the log file, sets the resource root (a missing one raises the error stop: kExitDataError) and the writable directory (created if missing) and
// seeds lrand48 when a seed is given (otherwise the generator keeps its default state).
SetupResult applyCommonOptions(const RunnerOptions& options, const std::string& compiledRoot);

// One writer per save: locks the writable directory for the rest of the process (FolderLock). When
// another copy holds it: kExitAlreadyRunning with a message naming the folder, and nothing in it has
// been opened. A lock file that cannot be made (a read-only folder) is only logged: saving fails
// there anyway and the game plays on from memory.
SetupResult lockWritableFolder();

// Prints "quillmoor: <message>" to standard error; with usage, the usage line under it.
void printRunnerError(const std::string& message, bool withUsage);

}  // namespace qe
