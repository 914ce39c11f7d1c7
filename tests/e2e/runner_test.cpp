// The real game binary run headless: exit statuses, the tier log line, the JSON report, scripts
// (bad lines, quit, shots, UI trees, resizes, background and foreground) and the save the background makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <nlohmann/json.hpp>

#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::storedValue;
using e2e::TempDir;
namespace fs = std::filesystem;

const std::string kScripts = QM_SOURCE_DIR "/tests/e2e/scripts/";

// The common flags of a logic-only run in dir.
std::vector<std::string> headless(const TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--no-render", "--resources", QM_RESOURCES,
                                     "--writable-dir", dir.file("data"), "--log", dir.file("log.txt")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

nlohmann::json readReport(const std::string& path) {
    std::string text = readFile(path);
    EXPECT_FALSE(text.empty()) << path;
    return nlohmann::json::parse(text, nullptr, false);
}

TEST(HeadlessRunner, LogicOnlyRunExitsZeroAndLogsTheTier) {
    TempDir dir("run");
    auto r = runGame(headless(dir, {"--frames", "120", "--frame-size", "1136x768"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = readFile(dir.file("log.txt"));
    EXPECT_NE(log.find("INFO: APP: Using HD\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ran 120 frames"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(dir.file("data/save.db")));
    // Every log line also reaches standard error.
    EXPECT_NE(r.err.find("INFO: APP: Using HD"), std::string::npos);
}

TEST(HeadlessRunner, FrameHeightPicksTheTier) {
    struct Case {
        const char* size;
        const char* line;
    };
    const Case cases[] = {{"2272x1536", "Using HDR"}, {"1138x769", "Using HDR"}, {"1136x768", "Using HD"},
                          {"570x385", "Using HD"},    {"568x384", "Using SD"}};
    for (const Case& c : cases) {
        TempDir dir("tier");
        auto r = runGame(headless(dir, {"--frames", "1", "--frame-size", c.size}), dir);
        EXPECT_EQ(r.status, 0) << c.size << r.err;
        std::string log = readFile(dir.file("log.txt"));
        EXPECT_NE(log.find(std::string("INFO: APP: ") + c.line + "\n"), std::string::npos) << c.size << "\n" << log;
    }
}

TEST(HeadlessRunner, BadFlagsExitTwoWithTheMessageAndUsage) {
    const std::vector<std::vector<std::string>> lines = {
        {"--headless", "--frmes", "10"},
        {"--headless", "--frame-size", "1136by768"},
        {"--headless", "--frames", "many"},
        {"--headless", "--dt"},
    };
    for (const auto& args : lines) {
        TempDir dir("flags");
        auto r = runGame(args, dir);
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_EQ(r.err.rfind("quillmoor: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(args[1]), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: quillmoor"), std::string::npos) << r.err;
    }
}

TEST(HeadlessRunner, BadScriptLineStopsBeforeAnyFrameNamingTheLine) {
    TempDir dir("badscript");
    const std::string script = kScripts + "bad_line.txt";
    auto r = runGame(headless(dir, {"--frames", "30", "--script", script, "--report", dir.file("r.json")}), dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("quillmoor: script " + script + ":4: tap takes 2 argument(s), got 1"), std::string::npos)
        << r.err;
    // Nothing launched and nothing was reported.
    EXPECT_EQ(r.err.find("Using"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("r.json")));

    TempDir missing("noscript");
    auto m = runGame(headless(missing, {"--script", missing.file("absent.txt")}), missing);
    EXPECT_EQ(m.status, 2);
    EXPECT_NE(m.err.find("absent.txt"), std::string::npos) << m.err;
}

TEST(HeadlessRunner, ReportIsJsonWithFramesScenesTimesAndMemory) {
    TempDir dir("report");
    auto r = runGame(headless(dir, {"--frames", "90", "--seed", "7", "--report", dir.file("r.json")}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = readReport(dir.file("r.json"));
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["frames"], 90);
    EXPECT_EQ(j["game_frames"], 90);
    ASSERT_TRUE(j["scenes"].is_array());
    ASSERT_FALSE(j["scenes"].empty());
    EXPECT_EQ(j["scenes"][0], "StartUpScene");
    for (const char* key : {"update_ms", "draw_ms"})
        for (const char* stat : {"mean", "p50", "p99", "max"}) {
            ASSERT_TRUE(j[key][stat].is_number()) << key << "." << stat;
            EXPECT_GE(j[key][stat].get<double>(), 0.0);
        }
    EXPECT_LE(j["update_ms"]["p50"].get<double>(), j["update_ms"]["max"].get<double>());
    EXPECT_EQ(j["draw_calls"]["max"], 0);  // nothing draws without a renderer
    EXPECT_GT(j["peak_rss_mb"].get<double>(), 1.0);
}

// The reported peak is the game's own: a parent that has grown large (a benchmark that decoded every
// picture, this test) must not show through in the peak of the game it starts.
TEST(HeadlessRunner, ReportedPeakMemoryIsTheGamesOwnNotItsParents) {
    constexpr size_t kParentBytes = size_t(512) << 20;
    std::vector<char> ballast(kParentBytes, 1);  // touched: resident in this process
    TempDir dir("peak");
    auto r = runGame(headless(dir, {"--frames", "30", "--report", dir.file("r.json")}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = readReport(dir.file("r.json"));
    ASSERT_FALSE(j.is_discarded());
    // A logic-only run needs a few tens of MB; the parent holds 512.
    EXPECT_LT(j["peak_rss_mb"].get<double>(), 256.0);
    EXPECT_GT(j["peak_rss_mb"].get<double>(), 1.0);
    EXPECT_EQ(ballast[kParentBytes / 2], 1);
}

TEST(HeadlessRunner, ScriptQuitEndsTheRunEarlyWithStatusZero) {
    TempDir dir("quit");
    e2e::writeFile(dir.file("s.txt"), "0 tap 1136 768\n25 quit\n");
    auto r = runGame(headless(dir, {"--frames", "600", "--script", dir.file("s.txt"), "--report", dir.file("r.json")}),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readReport(dir.file("r.json"))["frames"], 25);
}

TEST(HeadlessRunner, BackgroundFreezesTheGameAndSavesTheStore) {
    TempDir dir("background");
    auto r = runGame(headless(dir, {"--frames", "60", "--script", kScripts + "background.txt", "--report",
                                    dir.file("r.json")}),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = readReport(dir.file("r.json"));
    EXPECT_EQ(j["frames"], 60);
    EXPECT_EQ(j["game_frames"], 30);  // frames 10 to 39 were spent in the background
    // Loading reads the store; only the save on going to the background writes the game state.
    EXPECT_EQ(storedValue(dir.file("data/save.db"), "nut"), 0);
    EXPECT_EQ(storedValue(dir.file("data/save.db"), "musicon"), 1);

    TempDir plain("nobackground");
    ASSERT_EQ(runGame(headless(plain, {"--frames", "60"}), plain).status, 0);
    EXPECT_EQ(storedValue(plain.file("data/save.db"), "nut"), -1);
}

TEST(HeadlessRunner, ShotWritesThePngWithARendererAndIsSkippedWithout) {
    TempDir dir("shot");
    e2e::writeFile(dir.file("s.txt"), "3 shot " + dir.file("frame.png") + "\n");
    std::vector<std::string> args = {"--headless", "--frames", "5", "--frame-size", "568x384", "--resources",
                                     QM_RESOURCES, "--writable-dir", dir.file("data"), "--script", dir.file("s.txt")};
    auto r = runGame(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string png = readFile(dir.file("frame.png"));
    ASSERT_GE(png.size(), 8u) << r.err;
    EXPECT_EQ(png.substr(1, 3), "PNG");

    TempDir logic("shotless");
    e2e::writeFile(logic.file("s.txt"), "3 shot " + logic.file("frame.png") + "\n");
    auto n = runGame(headless(logic, {"--frames", "5", "--script", logic.file("s.txt")}), logic);
    EXPECT_EQ(n.status, 0) << n.err;
    EXPECT_FALSE(fs::exists(logic.file("frame.png")));
    EXPECT_NE(n.err.find("WARNING: RUNNER: frame 3: shot"), std::string::npos) << n.err;
}

// The splash is one picture for about a second: a drawn run sends it once, the report counts the
// frames it did not draw again, and a shot taken after them holds the same picture as one taken
// just after the splash was drawn.
TEST(HeadlessRunner, UnchangedFramesAreCountedAndAShotAfterThemShowsTheScreen) {
    TempDir dir("unchanged");
    e2e::writeFile(dir.file("s.txt"), "3 shot " + dir.file("early.png") + "\n40 shot " + dir.file("late.png") + "\n");
    std::vector<std::string> args = {"--headless", "--frames", "45", "--frame-size", "568x384", "--resources",
                                     QM_RESOURCES, "--writable-dir", dir.file("data"), "--script", dir.file("s.txt"),
                                     "--report", dir.file("r.json")};
    auto r = runGame(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json j = readReport(dir.file("r.json"));
    EXPECT_GE(j["frames_not_redrawn"].get<int>(), 40);
    EXPECT_LT(j["frames_not_redrawn"].get<int>(), 45) << "the first frames are drawn";
    std::string early = readFile(dir.file("early.png")), late = readFile(dir.file("late.png"));
    ASSERT_GE(early.size(), 1000u) << r.err;
    EXPECT_EQ(early, late);

    TempDir logic("unchangedless");
    ASSERT_EQ(runGame(headless(logic, {"--frames", "45", "--report", logic.file("r.json")}), logic).status, 0);
    EXPECT_EQ(readReport(logic.file("r.json"))["frames_not_redrawn"], 0) << "nothing is drawn, nothing skipped";
}

TEST(HeadlessRunner, UiWritesTheTreeOfTheFrameAndResizeGivesTheViewANewShape) {
    TempDir dir("ui");
    e2e::writeFile(dir.file("s.txt"), "70 ui " + dir.file("a.json") + "\n71 resize 2400x1080\n72 ui " +
                                          dir.file("b.json") + "\n");
    auto r = runGame(headless(dir, {"--frames", "80", "--script", dir.file("s.txt")}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json a = nlohmann::json::parse(readFile(dir.file("a.json")), nullptr, false);
    nlohmann::json b = nlohmann::json::parse(readFile(dir.file("b.json")), nullptr, false);
    ASSERT_TRUE(a.is_object() && b.is_object()) << r.err;
    EXPECT_EQ(a["frame"], 70);
    EXPECT_EQ(a["scene"], "MenuScene");
    EXPECT_EQ(a["screen"], nlohmann::json({2272, 1536}));
    EXPECT_EQ(a["visible"], nlohmann::json({0.0, 0.0, 2272.0, 1536.0}));
    bool play = false;
    for (const auto& n : a["nodes"]) {
        for (const char* key : {"name", "kind", "text", "rect", "enabled", "inside", "clipped"})
            EXPECT_TRUE(n.contains(key)) << key << " in " << n.dump();
        if (n["name"] == "playButton") play = n["kind"] == "button" && n["inside"] == true;
    }
    EXPECT_TRUE(play) << a.dump();
    // The same menu on a 20:9 screen: the visible rectangle takes the screen's shape.
    EXPECT_EQ(b["screen"], nlohmann::json({2400, 1080}));
    double w = b["visible"][2], h = b["visible"][3];
    EXPECT_NEAR(w / h, 2400.0 / 1080.0, 1e-3);
}

// Loop after loop of a long session (the pile full from the start: 160 deaths saved), the game keeps
// the same textures and about the same nodes; the run ends after the loops asked for.
TEST(HeadlessRunner, LoopsEndTheRunAndNothingGrowsFromLoopToLoop) {
    TempDir dir("loops");
    fs::create_directories(dir.file("data"));
    e2e::writeStoredValues(dir.file("data/save.db"), {{"killed", 160}, {"rescue", 3}});
    const int loops = 12;
    auto r = runGame(headless(dir, {"--autoplay", "--seed", "3", "--frames", "2000000", "--loop-scene", "DeathScene",
                                    "--loops", std::to_string(loops)}),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string log = readFile(dir.file("log.txt"));
    std::vector<long> nodes, textures;
    for (size_t at = log.find("RUNNER: loop "); at != std::string::npos; at = log.find("RUNNER: loop ", at + 1)) {
        unsigned n = 0;
        long nodeCount = 0, textureCount = 0;
        double resident = 0, peak = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "RUNNER: loop %u: resident %lf MB, peak %lf MB, %ld nodes, %ld textures",
                              &n, &resident, &peak, &nodeCount, &textureCount),
                  5)
            << log.substr(at, 120);
        ASSERT_EQ(n, nodes.size() + 1);
        nodes.push_back(nodeCount);
        textures.push_back(textureCount);
    }
    ASSERT_EQ(nodes.size(), size_t(loops)) << "the run ends after the last loop";
    EXPECT_NE(log.find("RUNNER: ran "), std::string::npos);
    // The first loops fill the caches; from then on a run leaves nothing behind. The scene that ends
    // each loop still holds what was in flight, so node counts vary by a handful.
    for (int i = 3; i < loops; ++i) {
        EXPECT_EQ(textures[i], textures[2]) << "loop " << i + 1;
        EXPECT_LT(std::abs(nodes[i] - nodes[2]), 40) << "loop " << i + 1;
    }
}

}  // namespace
