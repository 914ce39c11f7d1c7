// The folder lock: one holder at a time (another open of the lock file, as a second process would
// make, is told it is busy and by whom), the lock goes with its holder, and a folder that is not
// there is a failure, not a lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/FolderLock.h"

namespace {

using qe::FolderLock;
namespace fs = std::filesystem;

TEST(FolderLock, OneHolderAtATimeAndTheLockGoesWithIt) {
    const fs::path dir = fs::temp_directory_path() / ("qm_folder_lock_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        FolderLock first = FolderLock::tryLock(dir.string());
        ASSERT_EQ(first.state(), FolderLock::State::Held) << first.error();
        FolderLock second = FolderLock::tryLock(dir.string());
        EXPECT_EQ(second.state(), FolderLock::State::Busy);
        EXPECT_EQ(second.holderPid(), static_cast<long>(getpid()));
        FolderLock moved = std::move(first);
        EXPECT_EQ(FolderLock::tryLock(dir.string()).state(), FolderLock::State::Busy) << "a move keeps the lock";
    }
    EXPECT_EQ(FolderLock::tryLock(dir.string()).state(), FolderLock::State::Held) << "released with its holder";

    FolderLock missing = FolderLock::tryLock((dir / "not-there").string());
    EXPECT_EQ(missing.state(), FolderLock::State::Failed);
    EXPECT_NE(missing.error().find("not-there"), std::string::npos) << missing.error();
    fs::remove_all(dir);
}

}  // namespace
