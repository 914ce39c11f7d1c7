#pragma once
// A small tmpfs mounted for one test, so the kernel itself answers "no space left on device": filled
// with named filler files and freed again while the code under test runs. Mounting needs root (or
// CAP_SYS_ADMIN); when it is refused, mounted() is false and why() says so, and the test decides
// whether it has another way.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SmallDisk {
public:
    // Mounts a tmpfs of bytes at dir (made if missing).
    SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
        std::error_code ec;
        std::filesystem::create_directories(dir_, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = "cannot mount a tmpfs at " + dir_ + " (" + std::strerror(errno) + "; it needs root or CAP_SYS_ADMIN)";
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& dir() const { return dir_; }

    // Room left for files, in bytes.
    size_t freeBytes() const {
        struct statvfs s {};
        return statvfs(dir_.c_str(), &s) == 0 ? size_t(s.f_bavail) * s.f_frsize : 0;
    }
    // Writes the filler `name` until at most leave bytes are free (0: until the disk refuses a byte).
    // Other writers may be writing at the same time; what they took is not given back.
    void fill(const std::string& name, size_t leave = 0) {
        int fd = open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0) return;
        std::vector<char> block(4096, 'x');
        while (leave == 0 || freeBytes() > leave) {
            size_t want = leave == 0 ? block.size() : std::min(block.size(), freeBytes() - leave);
            if (want == 0 || write(fd, block.data(), want) <= 0) {
                if (leave != 0 || want == 0) break;
                // A full page refused; single bytes may still fit in the last page of the file.
                while (write(fd, block.data(), 1) == 1) {
                }
                break;
            }
        }
        close(fd);
    }
    void free(const std::string& name) {
        std::error_code ec;
        std::filesystem::remove(dir_ + "/" + name, ec);
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport
