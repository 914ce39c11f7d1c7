#include "engine/base/FileUtils.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/BoundedRead.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace fs = std::filesystem;

namespace qe {
namespace {

std::string withSlash(std::string dir) {
    // Callers join folder and name by plain concatenation, so the slash must be there. An empty
    // string becomes "/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// A folder named relative to the current one, as one absolute spelling ("Resources", "./Resources"
// and "Resources/" all give "/where/Resources/"). Done once when the folder is set: a looked-up path
// handed back to the lookup must still name the same file, whatever the current folder is later.
std::string absoluteFolder(const std::string& dir) {
    std::error_code ec;
    // The normalising works on the text alone, so the folder need not exist yet and symbolic links
    // stay as written.
    fs::path p = fs::absolute(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    if (ec) return withSlash(dir);
    return withSlash(p.lexically_normal().string());
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string defaultWritableDir() {
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && isAbsolute(xdg)) return withSlash(xdg) + "quillmoor/";
    // Never the current folder: without any home there is no default at all.
    std::string home = userHomeFolder();
    return home.empty() ? std::string() : withSlash(home) + ".local/share/quillmoor/";
}

}  // namespace

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && isAbsolute(home)) return home;
    // A session started without HOME (a service, `env -i`) still has a home in the password database.
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        isAbsolute(found->pw_dir))
        return found->pw_dir;
    return "";
}

FileUtils& FileUtils::getInstance() {
    static FileUtils instance;
    return instance;
}

FileUtils::FileUtils() : root_(absoluteFolder(".")) {}

void FileUtils::setResourceRoot(const std::string& dir) {
    root_ = absoluteFolder(dir);
    // A name missing under the old root may be missing under the new one too, and that deserves
    // its own log line.
    reportedMissing_.clear();
    ++version_;
}

const std::string& FileUtils::getResourceRoot() const { return root_; }

void FileUtils::addSearchPath(const std::string& path) {
    if (path.empty()) return;
    std::string p = withSlash(path);
    // Compared after the slash is added, so "img" and "img/" count as one path, and a repeat
    // leaves the version alone.
    if (std::find(paths_.begin(), paths_.end(), p) != paths_.end()) return;
    paths_.push_back(p);
    ++version_;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::vector<std::string> all;
    all.reserve(paths_.size() + 1);
    all.push_back(root_);
    // Relative paths are stored unresolved and joined to the root here. With root "/game/", "img/"
    // gives "/game/img/".
    for (const std::string& p : paths_) all.push_back(isAbsolute(p) ? p : root_ + p);
    return all;
}

void FileUtils::clearSearchPaths() {
    paths_.clear();
    reportedMissing_.clear();
    ++version_;
}

std::string FileUtils::findFullPath(const std::string& name) const {
    if (name.empty()) return "";
    // An absolute name is never tried against the search paths.
    if (isAbsolute(name)) return isRegularFile(name) ? name : "";
    for (const std::string& dir : getSearchPaths()) {
        std::string candidate = dir + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    std::string found = findFullPath(name);
    // The list is mutable so that this const lookup can remember which names it has logged.
    if (found.empty() &&
        std::find(reportedMissing_.begin(), reportedMissing_.end(), name) == reportedMissing_.end()) {
        reportedMissing_.push_back(name);
        QE_LOGW(logtag::kFile, "file not found: %s", name.c_str());
    }
    return found;
}

bool FileUtils::isFileExist(const std::string& name) const { return !findFullPath(name).empty(); }

bool FileUtils::getData(const std::string& name, std::vector<uint8_t>& out, uint64_t limit) const {
    out.clear();
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    std::string reason;
    if (readFileWithin(path, limit, out, &reason) == ReadStatus::Ok) return true;
    QE_LOGW(logtag::kFile, "%s; not read", reason.c_str());
    return false;
}

std::string FileUtils::getStringFromFile(const std::string& name, uint64_t limit) const {
    std::vector<uint8_t> data;
    if (!getData(name, data, limit)) return "";
    return std::string(data.begin(), data.end());
}

std::string FileUtils::getWritablePath() const {
    std::string dir = writable_.empty() ? defaultWritableDir() : writable_;
    if (dir.empty()) return dir;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) QE_LOGW(logtag::kFile, "cannot create writable directory %s: %s", dir.c_str(), ec.message().c_str());
    return dir;
}

// An empty dir brings back the default, which getWritablePath works out anew on each call.
void FileUtils::setWritablePath(const std::string& dir) { writable_ = dir.empty() ? "" : absoluteFolder(dir); }

}  // namespace qe
