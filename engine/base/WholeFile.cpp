#include "engine/base/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qe {

namespace {

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The folder of path, for syncing the rename ("." for a bare name).
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's file mode mask, read without setting it (umask() would change it for a moment, for
// every thread).
mode_t currentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned mask = 022;
    if (status) {
        char line[128];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    return mode_t(mask & 0777);
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool writeFileWhole(const std::string& path, const void* data, size_t size, bool sync, std::string* reason) {
    // mkstemps opens with O_CREAT|O_EXCL under a name no one could have guessed: an existing entry of
    // that name, a symlink included, makes it try another name instead of opening it.
    std::string pattern = path + ".XXXXXX.part";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemps(name.data(), 5);
    const std::string part = fd >= 0 ? std::string(name.data()) : pattern;
    auto fail = [&](const std::string& what) {
        int saved = errno;
        if (reason) *reason = what + ": " + std::strerror(saved);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(part.c_str());
        }
        errno = saved;
        return false;
    };
    if (fd < 0) return fail("cannot create " + pattern);
    // mkstemps makes the file 0600; a whole-file write keeps the usual mode a new file gets.
    ::fchmod(fd, 0666 & ~currentUmask());
    if (!writeAll(fd, data, size)) return fail("cannot write " + part);
    if (::fsync(fd) != 0) return fail("cannot write " + part);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        int saved = errno;
        ::unlink(part.c_str());
        errno = saved;
        if (reason) *reason = "cannot write " + part + ": " + std::strerror(saved);
        return false;
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(part.c_str());
        if (reason) *reason = "cannot replace " + path + ": " + std::strerror(saved);
        errno = saved;
        return false;
    }
    if (sync && !syncFolder(folderOf(path))) {
        if (reason) *reason = "cannot sync the folder of " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qe
