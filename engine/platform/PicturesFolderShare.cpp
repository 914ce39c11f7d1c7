/*
 * Picks the folder a shared picture goes to and writes the picture there under a name made from
 * the local time. The hook works out the folder anew for each share and hands it to the copying
 * function, whose detail string brings back either the new path or the reason of the failure. A
 * folder named by the user passes one check that gives its real path or a reason; a refusal is
 * logged and leads to the home's Pictures folder.
 */
#include "engine/platform/PicturesFolderShare.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/WholeFile.h"

namespace qe {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A folder the user named: where it was named, as written, and whether it was written from the home
// ("$HOME/...") and so must stay inside it.
struct NamedFolder {
    std::string source, value;
    bool fromHome = false;
};

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: only "$HOME/..." or absolute paths count.
NamedFolder fromUserDirs(const std::string& home) {
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    const std::string file = config + "/user-dirs.dirs";
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // The first line that starts with the key decides, even when its value is then refused; a
        // line commented out with # does not match.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // A lone quote is both front and back, so without the size check size() - 2 below would
        // wrap round.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        // substr(5) drops $HOME but keeps the slash: "$HOME/Art" with the home /home/ann becomes
        // /home/ann/Art.
        if (value.rfind("$HOME/", 0) == 0) return {file, home + value.substr(5), true};
        return value.rfind('/', 0) == 0 ? NamedFolder{file, value, false} : NamedFolder{};
    }
    return {};
}

bool throughParent(const std::string& path) {
    for (const fs::path& part : fs::path(path))
        if (part == "..") return true;
    return false;
}

// Compares whole path parts, not characters: /home/ann2 is not inside /home/ann, while a folder
// counts as inside itself. Symlinks are not followed here, so both paths must be resolved
// beforehand.
bool isInside(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// The named folder as it really is (symlinks resolved), or empty with the reason it is not used.
std::string resolveNamed(const NamedFolder& named, const std::string& home, std::string& why) {
    // Has to look at the path as written, because canonical() below resolves every ".." away.
    if (throughParent(named.value)) {
        why = "goes through '..'";
        return "";
    }
    std::error_code ec;
    fs::path real = fs::canonical(named.value, ec);
    if (ec || !fs::is_directory(real, ec)) {
        why = "is not an existing folder";
        return "";
    }
    if (named.fromHome) {
        // The home is resolved too: if it is itself reached through a symlink, the resolved folder
        // would not begin with the home as written.
        fs::path realHome = fs::canonical(home, ec);
        if (ec || !isInside(real, realHome)) {
            why = "leads outside the home (to " + real.string() + ")";
            return "";
        }
    }
    return real.string();
}

std::string stampedName(int attempt) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = std::string("Quillmoor-") + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".png";
}

}  // namespace

std::string picturesFolder() {
    std::string home = userHomeFolder();
    NamedFolder named;
    std::string set = env("XDG_PICTURES_DIR");
    // A relative value in the environment is ignored and user-dirs.dirs is read instead. An
    // absolute one that is refused later goes straight to the fallback, without a look at that
    // file.
    if (!set.empty() && set.front() == '/') named = {"XDG_PICTURES_DIR", set, false};
    else if (!home.empty()) named = fromUserDirs(home);
    const std::string fallback = home.empty() ? std::string() : home + "/Pictures";
    if (named.value.empty()) return fallback;
    std::string why;
    std::string folder = resolveNamed(named, home, why);
    if (!folder.empty()) return folder;
    log(LogLevel::Warning, logtag::kShare, "the pictures folder %s from %s %s; pictures go to %s instead",
        named.value.c_str(), named.source.c_str(), why.c_str(), fallback.empty() ? "nowhere" : fallback.c_str());
    return fallback;
}

ShareOutcome savePictureToFolder(const ShareRequest& request, const std::string& folder, std::string& detail) {
    auto fail = [&](const std::string& why) {
        log(LogLevel::Warning, logtag::kShare, "%s", why.c_str());
        detail = why;
        return ShareOutcome::Failed;
    };
    if (folder.empty()) return fail("no pictures folder: no home folder is known");
    std::ifstream in(request.imagePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty picture counts as unreadable, so no empty file is left in the folder.
    if (!in || bytes.str().empty()) return fail("cannot read the picture " + request.imagePath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot make " + folder + ": " + ec.message());

    fs::path target;
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // The clock is read again on each attempt, so the stamp may move on while the number
        // grows.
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
        done(outcome, outcome == ShareOutcome::Completed ? "Saved to " + detail : detail);
    };
}

}  // namespace qe
