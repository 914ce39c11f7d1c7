// The room finder behind the text on pages: rectangles that come and go never overlap, stay inside
// the area, are at least as large as asked, and room given back is found again.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/nodes/ShelfPacker.h"

namespace {

using qe::ShelfPacker;

TEST(ShelfPacker, SlotsThatComeAndGoNeverOverlapAndStayInside) {
    const int W = 256, H = 128;
    ShelfPacker packer(W, H);
    std::mt19937 rng(16);
    std::vector<ShelfPacker::Slot> live;
    std::vector<int> owner(size_t(W) * H, -1);
    int refused = 0;
    for (int step = 0; step < 4000; ++step) {
        if (!live.empty() && (rng() % 100 < 45 || live.size() > 60)) {
            size_t i = rng() % live.size();
            const auto s = live[i];
            for (int y = s.y; y < s.y + s.h; ++y)
                for (int x = s.x; x < s.x + s.w; ++x) owner[size_t(y) * W + x] = -1;
            packer.release(s);
            live.erase(live.begin() + ptrdiff_t(i));
            continue;
        }
        int w = 4 + int(rng() % 90), h = 6 + int(rng() % 40);
        auto slot = packer.allocate(w, h);
        if (!slot) {
            ++refused;
            continue;
        }
        ASSERT_GE(slot->w, w);
        ASSERT_GE(slot->h, h);
        ASSERT_GE(slot->x, 0);
        ASSERT_GE(slot->y, 0);
        ASSERT_LE(slot->x + slot->w, W);
        ASSERT_LE(slot->y + slot->h, H);
        for (int y = slot->y; y < slot->y + slot->h; ++y)
            for (int x = slot->x; x < slot->x + slot->w; ++x) {
                ASSERT_EQ(owner[size_t(y) * W + x], -1) << "step " << step << " overlaps at " << x << "," << y;
                owner[size_t(y) * W + x] = step;
            }
        live.push_back(*slot);
    }
    EXPECT_GT(refused, 0);  // the area did fill up now and then
    for (const auto& s : live) packer.release(s);
    // All given back: the whole area is one free room again.
    EXPECT_EQ(packer.usedHeight(), 0);
    auto whole = packer.allocate(W, H);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->w, W);
    EXPECT_EQ(whole->h, H);
}

TEST(ShelfPacker, RefusesWhatCannotFitAndReusesRoomGivenBack) {
    ShelfPacker packer(64, 32);
    EXPECT_FALSE(packer.allocate(65, 10));
    EXPECT_FALSE(packer.allocate(10, 33));
    EXPECT_FALSE(packer.allocate(0, 10));
    auto a = packer.allocate(30, 20);
    auto b = packer.allocate(30, 20);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(packer.allocate(30, 20));  // the shelf is full and there are 12 rows under it
    auto small = packer.allocate(10, 10);   // a lower text gets a shelf of its own below
    ASSERT_TRUE(small);
    EXPECT_GE(small->y, 20);
    packer.release(*a);
    auto again = packer.allocate(28, 18);  // a text one letter shorter takes the same place
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, a->x);
    EXPECT_EQ(again->y, a->y);
}

}  // namespace
