// The real binary, headless, driven by scripts of keys and pad buttons: back in the shop, on the
// result panel and in a run; the pause freezing the run and resuming the same one; the background
// pausing before the loop stops; leaving a paused run for the menu without a death.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::storedValue;
using e2e::TempDir;

// The session seed whose first draw, the run's own seed, is 6: the run the script was written for.
const char* const kSeed = "2345440240";
const std::string kTutorialRun = QM_SOURCE_DIR "/tests/e2e/scripts/gameplay_tutorial_rescue.txt";

// The checked-in first launch (menu tap at 92, tutorial, steering) up to frame `before`.
std::string firstLaunchUntil(unsigned before) {
    std::istringstream in(readFile(kTutorialRun));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (std::stoul(line) < before) out += line + "\n";
    }
    return out;
}

std::vector<std::string> headless(const TempDir& dir, const std::string& script, bool render) {
    std::vector<std::string> args = {"--headless", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                                     "--log", dir.file("log.txt"), "--report", dir.file("report.json"), "--seed", kSeed,
                                     "--script", dir.file("script.txt"), "--frames", "3000"};
    if (render) {
        // A small screen keeps drawing cheap; the design area is the same.
        args.insert(args.end(), {"--frame-size", "568x384"});
    } else {
        args.push_back("--no-render");
    }
    e2e::writeFile(dir.file("script.txt"), script);
    return args;
}

// Every log line of the run's pause state ("GAME: paused: ..." or "GAME: resumed: ..."), without
// the prefix, in order.
std::vector<std::string> pauseLines(const std::string& log, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find(what + ": ");
        if (at != std::string::npos) out.push_back(line.substr(at + what.size() + 2));
    }
    return out;
}

// The node named name in a UI tree file written by "FRAME ui", or null.
nlohmann::json uiNode(const std::string& file, const std::string& name) {
    nlohmann::json tree = nlohmann::json::parse(readFile(file), nullptr, false);
    if (tree.is_object())
        for (const auto& n : tree["nodes"])
            if (n["name"] == name) return n;
    return nullptr;
}

// "X Y" of a UI node's centre, for a tap line.
std::string centreOf(const nlohmann::json& node) {
    double x = node["rect"][0], y = node["rect"][1], w = node["rect"][2], h = node["rect"][3];
    return std::to_string(int(x + w / 2)) + " " + std::to_string(int(y + h / 2));
}

using Scenes = std::vector<std::string>;
const Scenes kToResult = {"StartUpScene", "MenuScene", "GameScene", "DeathScene"};

struct Row {
    const char* name;
    std::string script;
    Scenes scenes;
    long killed;  // in the store at the end; -1 absent
};

TEST(ControlsBinary, BackDoesWhatTheScreensBackButtonDoes) {
    const Row rows[] = {
        {"escape in the shop goes back to the menu",
         "70 tap 1106 468\n100 key escape down\n101 key escape up\n130 quit\n",
         {"StartUpScene", "MenuScene", "ShopScene", "MenuScene"}, 0},
        {"the pad's b in the shop too", "70 tap 1106 468\n100 pad b down\n101 pad b up\n130 quit\n",
         {"StartUpScene", "MenuScene", "ShopScene", "MenuScene"}, 0},
        {"escape on the result panel continues to the menu",
         firstLaunchUntil(1400) + "2000 key escape down\n2001 key escape up\n2050 quit\n",
         {"StartUpScene", "MenuScene", "GameScene", "DeathScene", "MenuScene"}, 1},
        {"escape in the menu of the desktop build only shows the hint, a second one quits",
         "100 key escape down\n101 key escape up\n300 key escape down\n301 key escape up\n400 quit\n",
         {"StartUpScene", "MenuScene"}, 0},
        {"the pad's a presses play", "92 pad a down\n93 pad a up\n300 quit\n",
         {"StartUpScene", "MenuScene", "GameScene"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir("controls-back");
        auto r = runGame(headless(dir, row.script, false), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")), row.scenes);
        EXPECT_EQ(storedValue(dir.file("data/save.db"), "killed"), row.killed);
    }
}

TEST(ControlsBinary, OneBackInTheMenuShowsTheQuitHintForTwoSeconds) {
    TempDir dir("controls-hint");
    auto r = runGame(headless(dir, "100 key escape down\n101 key escape up\n102 ui " + dir.file("on.json") +
                                       "\n230 ui " + dir.file("off.json") + "\n240 quit\n",
                              false),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json on = nlohmann::json::parse(readFile(dir.file("on.json")), nullptr, false);
    nlohmann::json off = nlohmann::json::parse(readFile(dir.file("off.json")), nullptr, false);
    ASSERT_TRUE(on.is_object() && off.is_object());
    bool shown = false, gone = true;
    for (const auto& n : on["nodes"]) shown = shown || n["text"] == "Press back again to quit";
    for (const auto& n : off["nodes"]) gone = gone && n["text"] != "Press back again to quit";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(uiNode(dir.file("on.json"), "sfxButton").is_null()) << "the effects toggle beside the music";
}

TEST(ControlsBinary, TwoBacksInTheMenuWithinTwoSecondsSaveAndQuit) {
    TempDir dir("controls-quit");
    auto r = runGame(headless(dir, "100 key escape down\n101 key escape up\n200 key escape down\n201 key escape up\n",
                              false),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string report = readFile(dir.file("report.json"));
    EXPECT_NE(report.find("\"frames\": 201"), std::string::npos) << report;
}

// Escape in play pauses; 300 frames later nothing of the run has changed, on screen or inside;
// escape resumes the same run, which goes on to its end.
TEST(ControlsBinary, APausedRunStandsStillAndResumesWhereItWas) {
    TempDir dir("controls-pause");
    std::string script = firstLaunchUntil(450) + "450 key escape down\n451 key escape up\n" +
                         "460 shot " + dir.file("a.png") + "\n760 shot " + dir.file("b.png") + "\n" +
                         "761 key escape down\n762 key escape up\n2400 quit\n";
    auto r = runGame(headless(dir, script, true), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = readFile(dir.file("log.txt"));
    auto paused = pauseLines(log, "paused"), resumed = pauseLines(log, "resumed");
    ASSERT_EQ(paused.size(), 1u) << log;
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_EQ(paused[0], resumed[0]) << "score, creatures and the cannon's timer stood still";
    EXPECT_NE(paused[0].find("creatures 1"), std::string::npos) << paused[0] << ": paused in play, with a creature out";
    std::string a = readFile(dir.file("a.png")), b = readFile(dir.file("b.png"));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b) << "nothing on screen moved while paused";
    EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")), kToResult) << "the same run went on to its end";
    EXPECT_EQ(storedValue(dir.file("data/save.db"), "killed"), 1);
}

// Going away pauses before the loop stops: the first frame back is the overlay, the same picture as
// a pause by escape at the same moment, and only the player resumes.
TEST(ControlsBinary, TheBackgroundPausesTheRunAndTheFirstFrameBackShowsTheOverlay) {
    TempDir byKey("controls-bg-key"), byAway("controls-bg-away");
    std::string start = firstLaunchUntil(300);
    auto k = runGame(headless(byKey, start + "300 key escape down\n301 key escape up\n332 shot " +
                                         byKey.file("back.png") + "\n400 quit\n",
                              true),
                     byKey);
    auto w = runGame(headless(byAway, start + "300 background\n331 foreground\n332 shot " + byAway.file("back.png") +
                                          "\n332 ui " + byAway.file("back.json") + "\n400 quit\n",
                              true),
                     byAway);
    ASSERT_EQ(k.status, 0) << k.err;
    ASSERT_EQ(w.status, 0) << w.err;
    std::string log = readFile(byAway.file("log.txt"));
    EXPECT_EQ(pauseLines(log, "paused").size(), 1u) << log;
    EXPECT_TRUE(pauseLines(log, "resumed").empty()) << "coming back does not resume by itself";
    std::string shown = readFile(byAway.file("back.png"));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, readFile(byKey.file("back.png")));
    for (const char* name : {"resumeButton", "settingsButton", "quitRunButton"})
        EXPECT_FALSE(uiNode(byAway.file("back.json"), name).is_null()) << name << " on the overlay";
}

// Leaving a paused run for the menu is asked once: "keep playing" goes back to the overlay with the
// run as it was; confirmed, the run ends with no death, no best score and no result scene, and the
// rescues of the run stay counted.
TEST(ControlsBinary, QuittingAPausedRunAsksOnceAndRecordsNoDeath) {
    std::string pause = firstLaunchUntil(640) + "640 pad start down\n641 pad start up\n";
    TempDir look("controls-menu-look");
    auto seen = runGame(headless(look, pause + "645 ui " + look.file("pause.json") + "\n646 quit\n", false), look);
    ASSERT_EQ(seen.status, 0) << seen.err;
    nlohmann::json quit = uiNode(look.file("pause.json"), "quitRunButton");
    ASSERT_FALSE(quit.is_null()) << readFile(look.file("pause.json"));
    EXPECT_EQ(quit["text"], "Quit run");

    TempDir ask("controls-menu-ask");
    std::string asked = pause + "650 tap " + centreOf(quit) + "\n";
    seen = runGame(headless(ask, asked + "655 ui " + ask.file("ask.json") + "\n656 quit\n", false), ask);
    ASSERT_EQ(seen.status, 0) << seen.err;
    nlohmann::json yes = uiNode(ask.file("ask.json"), "quitRunYes"), no = uiNode(ask.file("ask.json"), "quitRunNo");
    ASSERT_FALSE(yes.is_null() || no.is_null()) << readFile(ask.file("ask.json"));
    EXPECT_EQ(uiNode(ask.file("ask.json"), "quitRunQuestion")["text"], "Quit this run? Its score is lost.");
    EXPECT_TRUE(uiNode(ask.file("ask.json"), "resumeButton").is_null()) << "the overlay's buttons give way";

    TempDir dir("controls-menu");
    std::string script = asked + "660 tap " + centreOf(no) + "\n665 ui " + dir.file("back.json") + "\n670 tap " +
                         centreOf(quit) + "\n680 tap " + centreOf(yes) + "\n800 quit\n";
    auto r = runGame(headless(dir, script, false), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(uiNode(dir.file("back.json"), "resumeButton").is_null()) << "keep playing: the overlay again";
    EXPECT_TRUE(uiNode(dir.file("back.json"), "quitRunYes").is_null());
    EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")), (Scenes{"StartUpScene", "MenuScene", "GameScene", "MenuScene"}));
    std::string db = dir.file("data/save.db");
    EXPECT_EQ(storedValue(db, "killed"), 0);
    EXPECT_EQ(storedValue(db, "hiscore"), 0);
    EXPECT_GE(storedValue(db, "rescue"), 1);
}

// The pad through the whole path: a to play, the d-pad through the tutorial and to the right limit.
TEST(ControlsBinary, APadPlaysPassesTheTutorialAndDrivesThePillow) {
    TempDir dir("controls-pad");
    std::string script =
        "92 pad a down\n93 pad a up\n153 pad dpright down\n154 pad dpright up\n161 pad dpleft down\n"
        "162 pad dpleft up\n180 pad rightshoulder down\n260 pad start down\n261 pad start up\n300 quit\n";
    auto r = runGame(headless(dir, script, false), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto paused = pauseLines(readFile(dir.file("log.txt")), "paused");
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_NE(paused[0].find("tutorial 3"), std::string::npos) << paused[0];
    EXPECT_NE(paused[0].find("pillow 3.794"), std::string::npos) << paused[0] << ": held at the right limit";
}

}  // namespace
