/*
 * Reads a whole file into the caller's vector or string, or refuses it with a status and a reason.
 * Both overloads share one template, which checks the size of the open descriptor, then counts the
 * bytes that really arrive and tests that count against the limit again.
 */
#include "engine/base/BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qe {
namespace {

std::string tooLarge(const std::string& path, const std::string& size, uint64_t limit) {
    return path + " is " + size + " bytes, more than the " + std::to_string(limit) + " such a file may have";
}

// Reads into a buffer of bytes (std::vector<uint8_t> or std::string) that grows with the file.
template <typename Buffer>
ReadStatus readInto(const std::string& path, uint64_t limit, Buffer& out, std::string* reason) {
    out.clear();
    auto fail = [&](ReadStatus status, const std::string& why) {
        out.clear();
        out.shrink_to_fit();
        if (reason) *reason = why;
        return status;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message below may change errno.
        int e = errno;
        return fail(e == ENOENT ? ReadStatus::Missing : ReadStatus::Failed,
                    "cannot open " + path + ": " + std::strerror(e));
    }
    struct stat st {};
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ReadStatus::Failed, "cannot read " + path + ": not a file");
    }
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limit) {
        ::close(fd);
        return fail(ReadStatus::TooLarge, tooLarge(path, std::to_string(st.st_size), limit));
    }
    // The size is a hint (a device says 0, a file may grow meanwhile): the read itself stops at
    // limit + 1 bytes.
    out.resize(S_ISREG(st.st_mode) ? size_t(st.st_size) + 1 : size_t(64 * 1024));
    uint64_t got = 0;
    for (;;) {
        // A regular file of 100 bytes starts with a buffer of 101, so the read that finds its end
        // still has room and nothing grows. Past the break got is at most limit, so the new size
        // exceeds got and read is never asked for 0 bytes, which would look like the end.
        if (got == out.size()) {
            if (got > limit) break;
            out.resize(size_t(std::min<uint64_t>(limit + 1, uint64_t(out.size()) * 2)));
        }
        ssize_t n = ::read(fd, &out[size_t(got)], out.size() - size_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            return fail(ReadStatus::Failed, "cannot read " + path + ": " + std::strerror(e));
        }
        if (n == 0) break;
        got += uint64_t(n);
    }
    ::close(fd);
    // Reading may have stopped early, so the full size is unknown here.
    if (got > limit) return fail(ReadStatus::TooLarge, tooLarge(path, "over " + std::to_string(limit), limit));
    out.resize(size_t(got));
    return ReadStatus::Ok;
}

}  // namespace

ReadStatus readFileWithin(const std::string& path, uint64_t limit, std::vector<uint8_t>& out, std::string* reason) {
    return readInto(path, limit, out, reason);
}

ReadStatus readFileWithin(const std::string& path, uint64_t limit, std::string& out, std::string* reason) {
    return readInto(path, limit, out, reason);
}

}  // namespace qe
