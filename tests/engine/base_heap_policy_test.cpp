// Large blocks go back to the system when freed, even after a larger one has come and gone (which,
// left alone, makes glibc serve the next ones from the heap and keep them resident).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/base/HeapPolicy.h"

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void* touched(size_t bytes) {
    auto* p = static_cast<char*>(std::malloc(bytes));
    if (p) std::memset(p, 0x5a, bytes);
    return p;
}

TEST(HeapPolicy, FreedLargeBlocksLeaveTheProcessAfterALargerOne) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the setting is glibc's own allocator's";
#else
    if (residentKb() < 0) GTEST_SKIP() << "no /proc/self/status here";
    qe::keepLargeBlocksReturnable();
    std::free(touched(64u << 20));  // a whole decoded sheet's worth, come and gone
    for (size_t mb : {16u, 4u, 1u}) {
        SCOPED_TRACE(std::to_string(mb) + " MiB");
        long before = residentKb();
        void* block = touched(mb << 20);
        ASSERT_NE(block, nullptr);
        long during = residentKb();
        std::free(block);
        long after = residentKb();
        EXPECT_GT(during - before, long(mb) * 1024 * 3 / 4);
        EXPECT_LT(after - before, 256);
    }
#endif
}

}  // namespace
