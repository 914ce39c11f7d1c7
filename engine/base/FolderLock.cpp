#include "engine/base/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qe {

namespace {

// The id the holder wrote into the file, 0 when it says nothing readable.
long readHolderPid(int fd) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    return pid > 0 ? pid : 0;
}

}  // namespace

FolderLock FolderLock::tryLock(const std::string& folder) {
    FolderLock lock;
    lock.folder_ = folder;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    // Never through a planted link, and never handed to a child process.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        lock.state_ = State::Failed;
        lock.error_ = "cannot open " + path + ": " + std::strerror(errno);
        return lock;
    }
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            lock.state_ = State::Busy;
            lock.holderPid_ = readHolderPid(fd);
        } else {
            lock.state_ = State::Failed;
            lock.error_ = "cannot lock " + path + ": " + std::strerror(why);
        }
        close(fd);
        return lock;
    }
    lock.fd_ = fd;
    lock.state_ = State::Held;
    // The holder's id, for the message a second copy shows; a failure to write it changes nothing.
    char text[32];
    int len = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    bool wrote = ftruncate(fd, 0) == 0 && pwrite(fd, text, static_cast<size_t>(len), 0) == len;
    (void)wrote;
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept { *this = std::move(other); }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this == &other) return *this;
    release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Unlocked);
    folder_ = std::move(other.folder_);
    holderPid_ = other.holderPid_;
    error_ = std::move(other.error_);
    return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (fd_ >= 0) close(fd_);  // closing the last descriptor of the open file lets the lock go
    fd_ = -1;
    if (state_ == State::Held) state_ = State::Unlocked;
}

}  // namespace qe
