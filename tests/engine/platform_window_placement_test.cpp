// The remembered desktop window: its one-line file read back, damaged and huge files ignored, the
// window fitted wholly on to the display it opens on, and the file replaced whole.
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

TEST(WindowPlacement, TheWindowIsFittedWhollyOnToTheDisplayItOpensOn) {
    // Two displays side by side: 1920x1080 at the origin and 1280x1024 to its right.
    const std::vector<Rect> two = {Rect(0, 0, 1920, 1080), Rect(1920, 0, 1280, 1024)};
    const std::vector<Rect> small = {Rect(0, 0, 1280, 800)};
    struct Case {
        const char* what;
        const std::vector<Rect>& displays;
        WindowPlacement in, out;
    };
    const Case cases[] = {
        {"as it was", two, {100, 100, 1136, 768, true}, {100, 100, 1136, 768, true}},
        {"too small: raised to the minimum", two, {100, 100, 200, 100, true}, {100, 100, 568, 384, true}},
        {"on the second display, its foot below it", two, {2500, 900, 800, 600, true}, {2400, 424, 800, 600, true}},
        {"right of both: a display unplugged since", two, {3300, 100, 800, 600, true}, {2400, 100, 800, 600, true}},
        {"mostly on the second", two, {1890, 500, 800, 600, true}, {1920, 424, 800, 600, true}},
        {"left of both", two, {-900, 100, 800, 600, true}, {0, 100, 800, 600, true}},
        {"far below both", two, {100, 90000, 800, 600, true}, {100, 480, 800, 600, true}},
        {"no position: centred", two, {0, 0, 800, 600, false}, {560, 240, 800, 600, true}},
        {"saved on a 4K monitor", small, {0, 0, 3840, 2160, true}, {0, 0, 1280, 800, true}},
        {"16384x16384 without a position", small, {0, 0, 16384, 16384, false}, {0, 0, 1280, 800, true}},
        {"wider than the screen, partly off it", small, {-300, 700, 2000, 500, true}, {0, 300, 1280, 500, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowPlacement out = qe::fitToDisplays(c.in, c.displays);
        EXPECT_EQ(out.hasPosition, c.out.hasPosition);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        EXPECT_EQ(out.width, c.out.width);
        EXPECT_EQ(out.height, c.out.height);
    }
    // A window without a position opens on the display it was made on.
    WindowPlacement second = qe::fitToDisplays({0, 0, 1600, 1200, false}, two, 1);
    EXPECT_EQ(second.x, 1920);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.width, 1280);
    EXPECT_EQ(second.height, 1024);
    // A display smaller than the minimum: the minimum wins, at its corner.
    WindowPlacement tiny = qe::fitToDisplays({50, 50, 800, 600, true}, {Rect(0, 0, 500, 300)});
    EXPECT_EQ(tiny.width, qe::kMinWindowWidth);
    EXPECT_EQ(tiny.x, 0);
    WindowPlacement unknown = qe::fitToDisplays({10, 10, 99999, 600, true}, {});
    EXPECT_FALSE(unknown.hasPosition) << "no display known";
    EXPECT_EQ(unknown.width, 16384);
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
    // A gigabyte (sparse: it costs no disk) is refused by its size, before a byte is read.
    std::filesystem::resize_file(dir / "window.txt", 1u << 30);
    EXPECT_FALSE(qe::loadWindowPlacement(d).has_value());
    std::ofstream(dir / "window.txt") << "1 2 " << std::string(2000, ' ') << "800 600\n";
    EXPECT_FALSE(qe::loadWindowPlacement(d).has_value()) << "past the size a placement may have";
    // A folder that cannot take the file refuses, and leaves nothing behind.
    EXPECT_FALSE(qe::saveWindowPlacement(d + "missing/", {0, 0, 800, 600, false}));
    std::filesystem::remove_all(dir);
}

}  // namespace
