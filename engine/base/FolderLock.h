#pragma once
// One writer per folder: an advisory lock (flock) on a lock file inside it, held while the object
// lives. A second process asking for the same folder is told it is busy, and by whom, instead of
// both writing the same files. The lock goes with the process, so a killed copy never leaves the
// folder locked.
#include <string>

namespace qe {

class FolderLock {
public:
    enum class State { Unlocked, Held, Busy, Failed };

    // The lock file's name inside the folder.
    static constexpr const char* kFileName = "instance.lock";

    // Tries once, without waiting: Held, Busy (another open of the lock file holds it, holderPid()
    // says which process when it wrote its id) or Failed (the file cannot be made; error() says why).
    static FolderLock tryLock(const std::string& folder);

    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    State state() const { return state_; }
    const std::string& folder() const { return folder_; }
    long holderPid() const { return holderPid_; }
    const std::string& error() const { return error_; }

private:
    void release();

    int fd_ = -1;
    State state_ = State::Unlocked;
    std::string folder_;
    long holderPid_ = 0;
    std::string error_;
};

}  // namespace qe
