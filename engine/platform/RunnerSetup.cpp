#include "engine/platform/RunnerSetup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace qe {

namespace fs = std::filesystem;

std::string chooseResourceRoot(const std::string& given, const std::string& compiledRoot) {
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
    if (!fs::is_directory(root, ec)) {
        if (!o.resources.empty()) return {kExitUsage, "--resources: no folder " + o.resources};
        QE_LOGW("RUNNER", "no Resources folder (looked in %s and ./Resources); assets will be missing",
                compiledRoot.c_str());
    }
    FileUtils::getInstance().setResourceRoot(root);
    QE_LOGI("RUNNER", "resources: %s", root.c_str());
    if (!o.writableDir.empty()) {
        fs::create_directories(o.writableDir, ec);
        if (!fs::is_directory(o.writableDir, ec)) return {kExitFailure, "cannot create the folder " + o.writableDir};
        FileUtils::getInstance().setWritablePath(o.writableDir);
    }
    if (o.seedGiven) srand48(o.seed);
    return r;
}

void printRunnerError(const std::string& message, bool withUsage) {
    std::fprintf(stderr, "quillmoor: %s\n", message.c_str());
    if (withUsage) std::fprintf(stderr, "%s\n", runnerUsage());
}

}  // namespace qe
