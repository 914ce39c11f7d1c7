/*
 * Saves a shared picture as a time-stamped PNG and reports the outcome through the share callback.
 * The hook finds the folder anew for each share, then savePictureToFolder reads the source, makes
 * the folder, picks a name and writes the file. The detail string carries the new path on success
 * and the reason on failure.
 */
#include "engine/platform/PicturesFolderShare.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/WholeFile.h"

namespace qe {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    // An unset variable and an empty one look the same to callers.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: only "$HOME/..." or absolute paths count.
std::string fromUserDirs(const std::string& home) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, so commented-out entries are passed over. The first match
        // decides, even if its value is unusable.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // The size check keeps front and back valid and stops a lone quote from counting as both
        // ends.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
        value = value.substr(1, value.size() - 2);
        // With home /home/player, "$HOME/Bilder" becomes /home/player/Bilder; 5 is the length of
        // "$HOME".
        if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
        return value.rfind('/', 0) == 0 ? value : "";
    }
    return "";
}

std::string stampedName(int attempt) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("Quillmoor-") + stamp;
    // The first attempt has no suffix; the second ends in -2.
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

}  // namespace

std::string picturesFolder() {
    std::string set = env("XDG_PICTURES_DIR");
    // A relative path is ignored and the search goes on.
    if (!set.empty() && set.front() == '/') return set;
    std::string home = env("HOME");
    if (home.empty()) return "";
    std::string named = fromUserDirs(home);
    return named.empty() ? home + "/Pictures" : named;
}

ShareOutcome savePictureToFolder(const ShareRequest& request, const std::string& folder, std::string& detail) {
    auto fail = [&](const std::string& why) {
        log(LogLevel::Warning, logtag::kShare, "%s", why.c_str());
        detail = why;
        return ShareOutcome::Failed;
    };
    if (folder.empty()) return fail("no pictures folder: HOME is not set");
    std::ifstream in(request.imagePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file opens without error, so its size is checked as well.
    if (!in || bytes.str().empty()) return fail("cannot read the picture " + request.imagePath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A folder that already exists is not an error here.
    if (ec) return fail("cannot make " + folder + ": " + ec.message());

    fs::path target;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        target = fs::path(folder) / stampedName(attempt);
        if (!fs::exists(target, ec)) break;
    }
    const std::string picture = bytes.str();
    std::string reason;
    if (!writeFileWhole(target.string(), picture.data(), picture.size(), false, &reason)) return fail(reason);
    detail = target.string();
    log(LogLevel::Info, logtag::kShare, "picture saved to %s", detail.c_str());
    return ShareOutcome::Completed;
}

ShareHook makePicturesFolderShare() {
    return [](const ShareRequest& request, ShareDone done) {
        std::string detail;
        ShareOutcome outcome = savePictureToFolder(request, picturesFolder(), detail);
        // done runs before the hook returns.
        done(outcome, outcome == ShareOutcome::Completed ? "Saved to " + detail : detail);
    };
}

}  // namespace qe
