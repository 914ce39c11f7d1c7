// The remembered desktop window: its one-line file read back, damaged files ignored, the minimum
// size enforced, a position off every display dropped, and the file replaced whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/platform/WindowPlacement.h"
#include "base_test_support.h"

namespace {

using qe::Rect;
using qe::WindowPlacement;

TEST(WindowPlacement, ALineReadsBackAsItWasWritten) {
    const WindowPlacement cases[] = {{40, 60, 1136, 768, true}, {-1500, 0, 800, 600, true}, {0, 0, 2400, 1080, false}};
    for (const WindowPlacement& p : cases) {
        auto back = qe::parseWindowPlacement(qe::formatWindowPlacement(p));
        ASSERT_TRUE(back.has_value()) << qe::formatWindowPlacement(p);
        EXPECT_EQ(back->hasPosition, p.hasPosition);
        EXPECT_EQ(back->width, p.width);
        EXPECT_EQ(back->height, p.height);
        if (p.hasPosition) {
            EXPECT_EQ(back->x, p.x);
            EXPECT_EQ(back->y, p.y);
        }
    }
}

TEST(WindowPlacement, TextThatIsNoPlacementIsIgnored) {
    for (const char* text : {"", "10 20 30", "10 20 30 40 50", "a b 800 600", "10 20 0 600", "10 20 800 -600",
                             "10 20 99999 600", "10 20 800 600x", "- 20 800 600", "1e3 20 800 600", "\x01\x02"})
        EXPECT_FALSE(qe::parseWindowPlacement(text).has_value()) << text;
}

TEST(WindowPlacement, TheSizeNeverGoesBelowTheMinimumAndAPositionOffEveryDisplayIsDropped) {
    // Two displays side by side: 1920x1080 at the origin and 1280x1024 to its right.
    const std::vector<Rect> displays = {Rect(0, 0, 1920, 1080), Rect(1920, 0, 1280, 1024)};
    struct Case {
        WindowPlacement in;
        int w, h;
        bool keepsPosition;
    };
    const Case cases[] = {
        {{100, 100, 1136, 768, true}, 1136, 768, true},
        {{100, 100, 200, 100, true}, 568, 384, true},     // too small: raised to the minimum
        {{2500, 900, 800, 600, true}, 800, 600, true},    // on the second display
        {{3300, 100, 800, 600, true}, 800, 600, false},   // right of both: a display unplugged since
        {{1890, 500, 800, 600, true}, 800, 600, false},   // its grab region straddles two displays
        {{-900, 100, 800, 600, true}, 800, 600, false},
        {{2500, 1000, 800, 600, true}, 800, 600, false},  // below the shorter second display
        {{0, 0, 800, 600, false}, 800, 600, false},
    };
    for (const Case& c : cases) {
        WindowPlacement out = qe::fitToDisplays(c.in, displays);
        EXPECT_EQ(out.width, c.w) << c.in.x << "," << c.in.y;
        EXPECT_EQ(out.height, c.h) << c.in.x << "," << c.in.y;
        EXPECT_EQ(out.hasPosition, c.keepsPosition) << c.in.x << "," << c.in.y;
        if (c.keepsPosition) {
            EXPECT_EQ(out.x, c.in.x);
        }
    }
    EXPECT_FALSE(qe::fitToDisplays({10, 10, 800, 600, true}, {}).hasPosition) << "no display known";
}

TEST(WindowPlacement, TheFileInTheWritableDirectoryIsReplacedWholeAndADamagedOneIgnored) {
    basetest::QuietLog quiet;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qm-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string d = dir.string() + "/";
    EXPECT_FALSE(qe::loadWindowPlacement(d).has_value()) << "no file yet";
    ASSERT_TRUE(qe::saveWindowPlacement(d, {30, 40, 1200, 700, true}));
    auto p = qe::loadWindowPlacement(d);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 30);
    EXPECT_EQ(p->width, 1200);
    EXPECT_EQ(basetest::partFilesIn(d), 0);
    std::ofstream(dir / "window.txt") << "garbage";
    EXPECT_FALSE(qe::loadWindowPlacement(d).has_value());
    // A folder that cannot take the file refuses, and leaves nothing behind.
    EXPECT_FALSE(qe::saveWindowPlacement(d + "missing/", {0, 0, 800, 600, false}));
    std::filesystem::remove_all(dir);
}

}  // namespace
