#pragma once
// One bounded child process: a program run in its own process group with limits on CPU time,
// address space and the size of any file it writes, its standard input from /dev/null and its output
// to one file, killed (the whole group) when it outlives its wall-clock time or its caller stops.
#include <atomic>
#include <string>
#include <vector>

namespace records {

struct ChildLimits {
    int cpuSeconds = 20;
    int memoryMiB = 768;    // address space; 0 leaves it unlimited
    int wallSeconds = 60;
    int fileMiB = 64;       // the largest file the child may write (its log, its report)
};

struct ChildResult {
    enum class Ended {
        Exited,     // status holds the exit status
        Signalled,  // signal holds the signal (SIGXCPU past the CPU limit, SIGKILL, SIGSEGV...)
        TimedOut,   // killed at the wall-clock limit
        Stopped,    // killed because the caller asked to stop
        NotStarted  // fork or exec failed: error says why
    };
    Ended ended = Ended::NotStarted;
    int status = -1;
    int signal = 0;
    std::string error;
};

// Runs argv[0] (a path, not looked up) with argv and env in the folder dir, its standard output and
// error appended to outputPath. Returns when the child and its group are gone. A set stop flag kills
// the child after graceMillis.
ChildResult runBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& dir, const std::string& outputPath, const ChildLimits& limits,
                       const std::atomic<bool>* stop = nullptr, int graceMillis = 1000);

}  // namespace records
