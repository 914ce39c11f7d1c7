#pragma once
// Asset lookup and the writable directory. A relative name is tried in each search path in order
// (the resource root first, then the paths appended behind it); the first existing file wins.
// An absolute path is used as it is. A missing file is logged once per name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/BoundedRead.h"

namespace qe {

// The user's home: HOME when it is an absolute path, else the home the password database gives the
// user; empty when neither has one.
std::string userHomeFolder();

class FileUtils {
public:
    static FileUtils& getInstance();

    // The folder that holds the assets (default: the current folder); always the first search path.
    // A relative folder is made absolute against the current folder when it is set. Ends with '/'.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const;
    // Appends a search path (once; a repeat is ignored); a relative one is taken inside the resource
    // root, resolved when looked up, so the root may be set before or after.
    void addSearchPath(const std::string& path);
    // The resource root followed by the appended paths, each ending with '/'.
    std::vector<std::string> getSearchPaths() const;
    // Drops the appended paths (the root stays) and forgets which misses were already logged.
    void clearSearchPaths();
    // Changes whenever the root or the search paths change, so a cache of misses knows to look again.
    unsigned searchPathsVersion() const { return version_; }

    // Full path of the first match, or "" (logged once per name) when no search path has it.
    std::string fullPathForFilename(const std::string& name) const;
    // The same lookup without logging a miss (for callers that report it in their own words).
    std::string findFullPath(const std::string& name) const;
    // True when some search path has the file; logs nothing.
    bool isFileExist(const std::string& name) const;
    // Whole file contents; false when missing, unreadable or larger than limit bytes (out left
    // empty; logged, naming the file). Readers pass the limit of their kind (engine/base/BoundedRead.h);
    // without one, a picture's, the largest kind of asset.
    bool getData(const std::string& name, std::vector<uint8_t>& out, uint64_t limit = readlimit::kPicture) const;
    std::string getStringFromFile(const std::string& name, uint64_t limit = readlimit::kPicture) const;

    // Writable directory, ending with '/', created if needed. Defaults to $XDG_DATA_HOME/quillmoor/
    // (else ~/.local/share/quillmoor/, the home as userHomeFolder() finds it); empty when none of
    // these can be found, never the current folder. A relative folder is made absolute when it is set.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);

private:
    FileUtils();
    std::string root_;
    std::vector<std::string> paths_;
    std::string writable_;
    unsigned version_ = 0;
    mutable std::vector<std::string> reportedMissing_;
};

}  // namespace qe
