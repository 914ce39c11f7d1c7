// The headless runner's script: commands are read, taps expanded and sorted by frame; a bad line
// is reported as FILE:LINE with the reason, and nothing of the script is kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/platform/Script.h"

namespace {

using qe::parseScript;
using Kind = qe::ScriptCommand::Kind;

TEST(Script, ReadsEveryCommandWithCommentsAndBlankLines) {
    // Besides the commands, the text mixes in leading spaces, a trailing comment and one CR LF
    // line ending, none of which may end up in a parsed value.
    const char* text =
        "# a run\n"
        "\n"
        "0 down 3 100.5 -20\n"
        "  1 move 3 110 -25   # drag\n"
        "2 up 3 120 -30\r\n"
        "5 shot out/frame.png\n"
        "6 background\n"
        "7 foreground\n"
        "9 quit\n";
    auto r = parseScript(text, "run.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.commands.size(), 7u);
    const Kind kinds[] = {Kind::Down, Kind::Move, Kind::Up, Kind::Shot, Kind::Background, Kind::Foreground, Kind::Quit};
    const unsigned frames[] = {0, 1, 2, 5, 6, 7, 9};
    const int lines[] = {3, 4, 5, 6, 7, 8, 9};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(r.commands[i].kind, kinds[i]) << i;
        EXPECT_EQ(r.commands[i].frame, frames[i]) << i;
        EXPECT_EQ(r.commands[i].line, lines[i]) << i;
    }
    EXPECT_EQ(r.commands[0].id, 3);
    EXPECT_FLOAT_EQ(r.commands[0].x, 100.5f);
    EXPECT_FLOAT_EQ(r.commands[0].y, -20.0f);
    EXPECT_EQ(r.commands[3].file, "out/frame.png");
}

TEST(Script, UiTakesAJsonFileAndResizeAFrameSizeInPixels) {
    // The last line uses both ends of the accepted range, 1 and 16384. The table of bad lines
    // refuses the values just outside it, 0 and 16385.
    auto r = parseScript("4 ui out/tree.json\n5 resize 2400x1080\n6 resize 1x16384\n", "u.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0].kind, Kind::Ui);
    EXPECT_EQ(r.commands[0].file, "out/tree.json");
    EXPECT_EQ(r.commands[1].kind, Kind::Resize);
    EXPECT_EQ(r.commands[1].width, 2400);
    EXPECT_EQ(r.commands[1].height, 1080);
    EXPECT_EQ(r.commands[2].width, 1);
    EXPECT_EQ(r.commands[2].height, 16384);
}

TEST(Script, TapGoesDownNowAndUpNextFrameWithItsOwnIdPerTap) {
    auto r = parseScript("0 tap 100 200\n0 down 1 5 5\n1 up 1 5 5\n3 tap 300 400\n", "t.txt");
    ASSERT_TRUE(r.ok) << r.error;
    // Each tap becomes a down and an up, so four lines give six commands: two downs in frame 0,
    // two ups in frame 1, then the second tap in frames 3 and 4.
    ASSERT_EQ(r.commands.size(), 6u);
    // Sorted by frame, file order kept within a frame.
    const auto& c = r.commands;
    EXPECT_EQ(c[0].kind, Kind::Down);
    EXPECT_EQ(c[0].frame, 0u);
    EXPECT_EQ(c[1].kind, Kind::Down);
    EXPECT_EQ(c[1].id, 1);
    // The tap's up comes before the up of touch 1 in the same frame because the tap stands earlier
    // in the file, although its up was only generated from that line.
    EXPECT_EQ(c[2].kind, Kind::Up);
    EXPECT_EQ(c[2].frame, 1u);
    EXPECT_EQ(c[2].id, c[0].id);
    // The up repeats the position of the down, so a tap never turns into a drag.
    EXPECT_FLOAT_EQ(c[2].x, 100.0f);
    EXPECT_FLOAT_EQ(c[2].y, 200.0f);
    EXPECT_EQ(c[4].kind, Kind::Down);
    EXPECT_EQ(c[4].frame, 3u);
    EXPECT_EQ(c[5].kind, Kind::Up);
    EXPECT_EQ(c[5].frame, 4u);
    // The ids differ even though the first tap is long over when the second starts.
    EXPECT_NE(c[4].id, c[0].id);
    EXPECT_GT(c[0].id, qe::kMaxScriptTouchId);  // never one a script can name
}

TEST(Script, LinesOutOfFrameOrderAreSortedStably) {
    // Both commands of frame 2 must keep their file order. A sort that is not stable could swap
    // them and leave the game in the background.
    auto r = parseScript("4 quit\n2 background\n2 foreground\n", "o.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.commands.size(), 3u);
    EXPECT_EQ(r.commands[0].kind, Kind::Background);
    EXPECT_EQ(r.commands[1].kind, Kind::Foreground);
    EXPECT_EQ(r.commands[2].kind, Kind::Quit);
}

TEST(Script, EmptyTextIsAnEmptyScript) {
    auto r = parseScript("# nothing\n\n   \n", "e.txt");
    // A script without commands is a success, so ok has to be checked to tell it from a refused
    // one, whose command list is empty as well.
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.commands.empty());
}

struct BadScript {
    const char* text;
    const char* where;   // "script FILE:LINE"
    const char* reason;  // part of the reason
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const BadScript& c, std::ostream* os) { *os << c.where << ": " << c.reason; }

// Holds no state of its own; it only ties the rows below to the test, so each row runs and is
// reported as a separate test.
class ScriptRefuses : public ::testing::TestWithParam<BadScript> {};

TEST_P(ScriptRefuses, NamingFileLineAndReason) {
    auto r = parseScript(GetParam().text, "bad.txt");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(r.error.rfind(std::string(GetParam().where) + ": ", 0), 0u) << r.error;
    // Found anywhere in the message, so a row may give just a part: "tap takes 2" matches "tap
    // takes 2 argument(s), got 1".
    EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, ScriptRefuses,
    ::testing::Values(
        BadScript{"0 tap 1 1\nx tap 1 1\n", "script bad.txt:2", "bad frame number 'x'"},
        BadScript{"-1 quit\n", "script bad.txt:1", "bad frame number"},
        BadScript{"1.5 quit\n", "script bad.txt:1", "bad frame number"},
        BadScript{"7\n", "script bad.txt:1", "missing command"},
        BadScript{"# c\n3 jump 1 2\n", "script bad.txt:2", "unknown command 'jump'"},
        BadScript{"3 tap 100\n", "script bad.txt:1", "tap takes 2 argument(s), got 1"},
        BadScript{"3 tap 100 200 300\n", "script bad.txt:1", "tap takes 2"},
        BadScript{"3 down 1 2\n", "script bad.txt:1", "down takes 3"},
        BadScript{"3 quit now\n", "script bad.txt:1", "quit takes 0"},
        BadScript{"3 tap 1e99 2\n", "script bad.txt:1", "bad position"},
        BadScript{"3 tap left 2\n", "script bad.txt:1", "bad position"},
        BadScript{"3 down -1 2 2\n", "script bad.txt:1", "bad touch id"},
        BadScript{"3 down 10000 2 2\n", "script bad.txt:1", "bad touch id"},
        BadScript{"3 shot frame.jpg\n", "script bad.txt:1", ".png"},
        BadScript{"3 ui tree.txt\n", "script bad.txt:1", "ui wants a .json file"},
        BadScript{"3 ui .json\n", "script bad.txt:1", "ui wants a .json file"},
        BadScript{"3 ui\n", "script bad.txt:1", "ui takes 1"},
        BadScript{"3 resize 2400\n", "script bad.txt:1", "bad frame size '2400'"},
        BadScript{"3 resize 0x1080\n", "script bad.txt:1", "bad frame size"},
        BadScript{"3 resize 2400x-5\n", "script bad.txt:1", "bad frame size"},
        BadScript{"3 resize 16385x100\n", "script bad.txt:1", "bad frame size"},
        BadScript{"3 resize 24x10x5\n", "script bad.txt:1", "bad frame size"},
        BadScript{"3 resize 2400x1080 2\n", "script bad.txt:1", "resize takes 1"},
        BadScript{"0 down 1 0 0\n\n2 down 1 5 5\n", "script bad.txt:3", "touch 1 is already down"},
        BadScript{"0 move 2 0 0\n", "script bad.txt:1", "touch 2 is not down"},
        // The order that counts is the frames', not the file's.
        BadScript{"5 down 4 0 0\n1 up 4 0 0\n", "script bad.txt:2", "touch 4 is not down"},
        BadScript{"0 down 1 0 0\n1 up 1 0 0\n2 up 1 0 0\n", "script bad.txt:3", "not down"},
        BadScript{"0 key tab down\n", "script bad.txt:1", "unknown key 'tab'"},
        BadScript{"0 key Left down\n", "script bad.txt:1", "unknown key 'Left'"},
        BadScript{"0 key left press\n", "script bad.txt:1", "want down or up"},
        BadScript{"0 key left\n", "script bad.txt:1", "key takes 2"},
        BadScript{"0 key left down\n3 key left down\n", "script bad.txt:2", "key left is already down"},
        BadScript{"# c\n0 key escape up\n", "script bad.txt:2", "key escape is not down"},
        BadScript{"0 pad x down\n", "script bad.txt:1", "unknown pad button 'x'"},
        BadScript{"0 pad start down\n1 pad start down\n", "script bad.txt:2", "pad button start is already down"},
        BadScript{"0 pad a up\n", "script bad.txt:1", "pad button a is not down"},
        BadScript{"0 wheel\n", "script bad.txt:1", "wheel takes 1"},
        BadScript{"0 wheel up\n", "script bad.txt:1", "bad wheel notches"},
        BadScript{"0 wheel nan\n", "script bad.txt:1", "bad wheel notches"}));

TEST(Script, ReadsKeysPadButtonsAndTheWheel) {
    // The lines are out of order on purpose: the up of frame 2 is written before the two downs of
    // frame 1, so it ends up at index 3. F11 is never released, which is allowed: a script may end
    // with a key held.
    auto r = parseScript("0 key left down\n2 key left up\n1 pad dpright down\n1 key a down\n3 wheel -2.5\n"
                         "4 pad dpright up\n5 key f11 down\n5 pad a down\n6 pad a up\n6 key a up\n",
                         "k.txt");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.commands.size(), 10u);
    const auto& c = r.commands;
    EXPECT_EQ(c[0].kind, Kind::Key);
    EXPECT_EQ(c[0].key, qe::Key::Left);
    EXPECT_TRUE(c[0].pressed);
    EXPECT_EQ(c[1].kind, Kind::Pad);
    EXPECT_EQ(c[1].button, qe::PadButton::DpRight);
    EXPECT_EQ(c[2].key, qe::Key::A);
    EXPECT_EQ(c[3].frame, 2u);
    EXPECT_FALSE(c[3].pressed);
    EXPECT_EQ(c[4].kind, Kind::Wheel);
    // Notches may be negative and fractional.
    EXPECT_FLOAT_EQ(c[4].amount, -2.5f);
    EXPECT_EQ(c[6].key, qe::Key::F11);
    EXPECT_EQ(c[7].button, qe::PadButton::A);
    // A key and the pad button of the same name are held apart.
    EXPECT_EQ(c[8].kind, Kind::Pad);
    // Key a is held from frame 1 to 6 while pad button a goes down in 5 and up in 6. Were the two
    // tracked as one, the pad's down would be refused as already down.
    EXPECT_EQ(c[9].kind, Kind::Key);
}

TEST(Script, LoadScriptReadsAFileAndReportsAMissingOne) {
    // The process id keeps test processes that run at the same time from sharing the file.
    std::string path = ::testing::TempDir() + "platform_script_test_" + std::to_string(::getpid()) + ".txt";
    {
        // The inner block closes the stream, so the text is written out before loadScript opens
        // the file.
        std::ofstream f(path);
        f << "0 tap 10 20\n1 bogus\n";
    }
    auto bad = qe::loadScript(path);
    EXPECT_FALSE(bad.ok);
    // The error names the path exactly as it was given to loadScript, folder included.
    EXPECT_EQ(bad.error.rfind("script " + path + ":2: ", 0), 0u) << bad.error;
    std::remove(path.c_str());

    // Uses the path just removed, so the file is known to be missing.
    auto missing = qe::loadScript(path);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos) << missing.error;
}

}  // namespace
