/*
 * Applies parsed options to process-wide state before the game starts. applyCommonOptions works
 * through the log file, resource root, writable folder and seed, and returns at the first step
 * that fails, leaving the later ones undone. lockWritableFolder asks FileUtils for the folder, so
 * it has to run after applyCommonOptions to lock the one named by --writable-dir. Failures come
 * back as a SetupResult, whose text printRunnerError can show.
 */
#include "engine/platform/RunnerSetup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/FileUtils.h"
#include "engine/base/FolderLock.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/ErrorStop.h"

namespace qe {

namespace fs = std::filesystem;

std::string chooseResourceRoot(const std::string& given, const std::string& compiledRoot) {
    // Returned untested: a wrong --resources must fail in applyCommonOptions rather than fall back
    // to another folder.
    if (!given.empty()) return given;
    std::error_code ec;
    if (!compiledRoot.empty() && fs::is_directory(compiledRoot, ec)) return compiledRoot;
    return "Resources";
}

SetupResult applyCommonOptions(const RunnerOptions& o, const std::string& compiledRoot) {
    SetupResult r;
    if (!o.logFile.empty() && !setLogFile(o.logFile)) {
        r = {kExitFailure, "cannot open the log file " + o.logFile};
        return r;
    }
    std::error_code ec;
    std::string root = chooseResourceRoot(o.resources, compiledRoot);
    // Without its resource folder the game has nothing to run: an error stop, like any file it needs.
    if (!fs::is_directory(root, ec)) {
        std::string what = !o.resources.empty() ? "--resources: no folder " + o.resources
                                                : "no Resources folder (looked in " + compiledRoot + " and ./Resources)";
        raiseErrorStop(what);
        return {kExitDataError, what};
    }
    // Made absolute here, once, against the current folder (FileUtils does it for any root).
    FileUtils::getInstance().setResourceRoot(root);
    QE_LOGI(logtag::kRunner, "resources: %s", FileUtils::getInstance().getResourceRoot().c_str());
    if (!o.writableDir.empty()) {
        // The result is judged by the is_directory call below, not by ec, which that call
        // overwrites; a folder that already exists thus passes.
        fs::create_directories(o.writableDir, ec);
        if (!fs::is_directory(o.writableDir, ec)) return {kExitFailure, "cannot create the folder " + o.writableDir};
        FileUtils::getInstance().setWritablePath(o.writableDir);
    }
    // Read back after any override, so the empty test covers both the named folder and the
    // default.
    const std::string writable = FileUtils::getInstance().getWritablePath();
    if (writable.empty())
        return {kExitFailure, "no folder to save in: HOME is unset and the password database gives no home "
                              "(name one with --writable-dir)"};
    QE_LOGI(logtag::kRunner, "saving in %s", writable.c_str());
    if (o.seedGiven) srand48(o.seed);
    return r;
}

SetupResult lockWritableFolder() {
    // Held until the process ends; a later call for another folder (tests) moves it there.
    static FolderLock held;
    const std::string dir = FileUtils::getInstance().getWritablePath();
    // A repeat call for the folder already held returns without trying the lock again.
    if (held.state() == FolderLock::State::Held && held.folder() == dir) return {};
    FolderLock lock = FolderLock::tryLock(dir);
    switch (lock.state()) {
    case FolderLock::State::Held:
        // Moved into the static, because lock itself is destroyed on return.
        held = std::move(lock);
        return {};
    case FolderLock::State::Busy: {
        std::string who = lock.holderPid() > 0 ? " (process " + std::to_string(lock.holderPid()) + ")" : "";
        return {kExitAlreadyRunning, "the game is already running on " + dir + who + "; this copy leaves the save alone"};
    }
    // Status stays kExitOk here, so the caller goes on without a lock.
    default:
        QE_LOGW(logtag::kStore, "%s; another copy on this folder would not be kept out", lock.error().c_str());
        return {};
    }
}

void printRunnerError(const std::string& message, bool withUsage) {
    std::fprintf(stderr, "quillmoor: %s\n", message.c_str());
    if (withUsage) std::fprintf(stderr, "%s\n", runnerUsage());
}

}  // namespace qe
