// Whole-file reads within a limit: the size is refused before reading, a file without a size (a
// device that never ends) is cut one byte past the limit, and what is within it reads whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base_test_support.h"
#include "engine/base/BoundedRead.h"

namespace {

using qe::ReadStatus;

TEST(BoundedRead, ReadsWhatIsWithinTheLimitAndRefusesTheRestWithoutReadingIt) {
    basetest::TempDir dir;
    const std::string ten = dir.write("ten.bin", std::string(10, 'x'));
    const std::string sparse = dir.write("sparse.bin", "");
    std::filesystem::resize_file(sparse, uintmax_t(1) << 30);
    struct Case {
        const char* what;
        std::string path;
        uint64_t limit;
        ReadStatus status;
        size_t bytes;
    } cases[] = {
        {"within", ten, 100, ReadStatus::Ok, 10},
        {"exactly the limit", ten, 10, ReadStatus::Ok, 10},
        {"one byte over", ten, 9, ReadStatus::TooLarge, 0},
        {"a sparse gigabyte", sparse, 1u << 20, ReadStatus::TooLarge, 0},
        // Under 128 KiB: no block of the size glibc serves by mmap, whose freeing would move its threshold
        // for the tests after this one in the process.
        {"a device without end", "/dev/zero", 100000, ReadStatus::TooLarge, 0},
        {"a device within", "/dev/null", 16, ReadStatus::Ok, 0},
        {"missing", dir.path + "none.bin", 100, ReadStatus::Missing, 0},
        {"a folder", dir.path, 100, ReadStatus::Failed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(3, 1);
        std::string text = "old", reason;
        EXPECT_EQ(qe::readFileWithin(c.path, c.limit, bytes, &reason), c.status);
        EXPECT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(qe::readFileWithin(c.path, c.limit, text), c.status);
        EXPECT_EQ(text.size(), c.bytes);
        if (c.status == ReadStatus::Ok) continue;
        EXPECT_NE(reason.find(c.path), std::string::npos) << reason;
        if (c.status == ReadStatus::TooLarge) {
            EXPECT_NE(reason.find("more than the " + std::to_string(c.limit) + " such a file may have"),
                      std::string::npos)
                << reason;
        }
    }
    std::string text;
    ASSERT_EQ(qe::readFileWithin(ten, 10, text), ReadStatus::Ok);
    EXPECT_EQ(text, std::string(10, 'x'));
}

}  // namespace
