// The records screen through the real binary, driven by a script: the menu's leaderboard button opens
// it with the best runs and the totals of the save; a run with a kept replay has a watch button and
// one without has none; watching plays the run and comes back (by its back button, or at the run's
// end, without a result scene), and nothing of the save or the replay folder changes, not even when
// the mute key saves the settings while the run is watched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gfx/ImageIO.h"
#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;
using nlohmann::json;

namespace fs = std::filesystem;
using Scenes = std::vector<std::string>;

// A save with two records, the best one with its replay kept (the golden run: 19 at frame 3271), the
// other whose replay is gone; five runs in all.
void prepareSave(const TempDir& dir) {
    fs::create_directories(dir.file("data/replays"));
    fs::copy_file(QM_TEST_DATA "/replay_golden.qmr", dir.file("data/replays/run-1.qmr"));
    e2e::writeStoredValues(dir.file("data/save.db"),
                           {{"hiscore", 19}, {"rescue", 23}, {"killed", 2}, {"nut", 7}, {"runs", 5}, {"recs", 2},
                            {"rec0.score", 19}, {"rec0.nuts", 3}, {"rec0.death", 1}, {"rec0.at", 1798160400},
                            {"rec0.replay", 1}, {"rec1.score", 4}, {"rec1.nuts", 1}, {"rec1.death", 3},
                            {"rec1.at", 1795564800}, {"rec1.replay", 7}});
}

// Dates are the player's local ones: the zone is fixed so that the days are known.
e2e::RunResult run(const TempDir& dir, const std::string& script, unsigned frames, const std::string& zone = "UTC0") {
    e2e::writeFile(dir.file("s.txt"), script);
    return runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                    "--frames", std::to_string(frames), "--script", dir.file("s.txt"), "--report", dir.file("r.json")},
                   dir, {{"TZ", zone}}, dir.path().string());
}

const json* node(const json& tree, const std::string& name) {
    for (const json& n : tree["nodes"])
        if (n["name"] == name) return &n;
    return nullptr;
}

std::string textOf(const json& tree, const std::string& name) {
    const json* n = node(tree, name);
    return n && n->contains("text") ? (*n)["text"].get<std::string>() : "";
}

std::string centreOf(const json& n) {
    return std::to_string(n["rect"][0].get<double>() + n["rect"][2].get<double>() / 2) + " " +
           std::to_string(n["rect"][1].get<double>() + n["rect"][3].get<double>() / 2);
}

// The values of the save that a run or a watched one could change.
std::vector<long> progress(const TempDir& dir) {
    std::vector<long> values;
    for (const char* key : {"hiscore", "rescue", "killed", "nut", "runs", "recs", "rec0.score", "rec0.replay",
                            "rec1.score", "rec2.score"})
        values.push_back(e2e::storedValue(dir.file("data/save.db"), key));
    return values;
}

json tree(const TempDir& dir, const char* name) { return json::parse(readFile(dir.file(name)), nullptr, false); }

// The menu's leaderboard button (W/2 - 750, H/2 - 185), then the screen once it is up.
const std::string kOpen = "70 tap 386 583\n100 ui records.json\n";

TEST(RecordsScreen, ShowsTheBestRunsAndTotalsWithAWatchButtonOnlyWhereAReplayIsKept) {
    TempDir dir("records-show");
    prepareSave(dir);
    auto r = run(dir, kOpen, 101);
    ASSERT_EQ(r.status, 0) << r.err;
    json t = tree(dir, "records.json");
    ASSERT_EQ(t["scene"], "RecordsScene") << t.dump();
    EXPECT_EQ(textOf(t, "score1"), "19");
    EXPECT_EQ(textOf(t, "nuts1"), "3 nuts");
    EXPECT_EQ(textOf(t, "nuts2"), "1 nut");
    EXPECT_EQ(textOf(t, "date1"), "2026-12-25");
    const std::pair<const char*, const char*> headings[] = {
        {"headScore", "Score"}, {"headNuts", "Nuts"}, {"headDate", "Date"}, {"headEnd", "Ended by"}};
    for (const auto& [name, text] : headings) EXPECT_EQ(textOf(t, name), text);
    EXPECT_EQ(textOf(t, "kind1"), "zumbit");
    EXPECT_EQ(textOf(t, "score2"), "4");
    EXPECT_EQ(textOf(t, "kind2"), "thrown back");
    EXPECT_EQ(textOf(t, "totals"), "Runs 5    Rescued 23    Dead 2");
    EXPECT_NE(node(t, "watch1"), nullptr);
    EXPECT_EQ(node(t, "watch2"), nullptr) << "the second run's replay is gone";
    EXPECT_EQ(node(t, "score3"), nullptr);
}

// Drawn for real at a quarter of the design size: down the gap between the last column and the watch
// buttons, over all ten rows, the plate is one colour (the menu's picture has panels there).
TEST(RecordsScreen, NothingOfTheMenuShowsThroughTheList) {
    TempDir dir("records-plate");
    fs::create_directories(dir.file("data/replays"));
    std::vector<std::pair<std::string, long>> save = {{"runs", 10}, {"recs", 10}};
    for (int i = 0; i < 10; ++i) save.push_back({"rec" + std::to_string(i) + ".score", 10 - i});
    e2e::writeStoredValues(dir.file("data/save.db"), save);
    e2e::writeFile(dir.file("s.txt"), "70 tap 386 583\n100 shot " + dir.file("records.png") + "\n");
    auto r = runGame({"--headless", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"), "--frame-size",
                      "568x384", "--frames", "101", "--script", dir.file("s.txt")},
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string data = readFile(dir.file("records.png"));
    std::vector<uint8_t> bytes(data.begin(), data.end()), rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(qe::decodeImage(bytes, rgba, w, h) && w == 568 && h == 384);
    auto at = [&](int px, int py) { return &rgba[(py * w + px) * 4]; };
    const uint8_t* plate = at(1900 / 4, (1536 - 1100) / 4);
    EXPECT_LT(plate[0] + plate[1] + plate[2], 120) << "the plate is dark";
    for (int py = (1536 - 1100) / 4; py < (1536 - 300) / 4; ++py)
        for (int px = 1880 / 4; px < 1940 / 4; ++px)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(at(px, py)[k], plate[k], 6) << "at design point " << px * 4 << ", " << 1536 - py * 4;
}

// The best run was played at 01:00 UTC on the 25th: the day before five hours west of Greenwich.
TEST(RecordsScreen, DatesAreInTheLocalZone) {
    const std::pair<const char*, const char*> zones[] = {{"UTC0", "2026-12-25"}, {"EST5", "2026-12-24"},
                                                         {"JST-9", "2026-12-25"}, {"HST10", "2026-12-24"}};
    for (const auto& [zone, day] : zones) {
        TempDir dir("records-zone");
        prepareSave(dir);
        ASSERT_EQ(run(dir, kOpen, 101, zone).status, 0);
        EXPECT_EQ(textOf(tree(dir, "records.json"), "date1"), day) << zone;
    }
}

TEST(RecordsScreen, OpenWatchAndBackChangesNothing) {
    TempDir look("records-look");
    prepareSave(look);
    ASSERT_EQ(run(look, kOpen, 101).status, 0);
    json shown = tree(look, "records.json");
    ASSERT_NE(node(shown, "watch1"), nullptr) << shown.dump();

    TempDir dir("records-watch");
    prepareSave(dir);
    // Watch the best run, look at it, then its back button.
    std::string script = kOpen + "110 tap " + centreOf(*node(shown, "watch1")) + "\n300 ui watch.json\n";
    ASSERT_EQ(run(dir, script + "301 quit\n", 400).status, 0);
    json watching = tree(dir, "watch.json");
    ASSERT_EQ(watching["scene"], "GameScene");
    const json* back = node(watching, "backButton");
    ASSERT_NE(back, nullptr) << watching.dump();
    EXPECT_EQ(node(watching, "pauseButton"), nullptr) << "a watched run cannot be paused";
    // The golden run was played on 2026-12-26 (UTC): the badge says it is a replay, and of when.
    EXPECT_EQ(textOf(watching, "replayBadge"), "Replay  2026-12-26");

    TempDir again("records-back");
    prepareSave(again);
    const std::vector<long> before = progress(again);
    auto r = run(again, script + "320 tap " + centreOf(*back) + "\n360 ui back.json\n361 quit\n", 400);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::reportedScenes(again.file("r.json")),
              (Scenes{"StartUpScene", "MenuScene", "RecordsScene", "GameScene", "RecordsScene"}));
    json after = tree(again, "back.json");
    EXPECT_EQ(after["scene"], "RecordsScene");
    EXPECT_EQ(textOf(after, "totals"), "Runs 5    Rescued 23    Dead 2");
    EXPECT_EQ(progress(again), before) << "watching counted nothing";
    EXPECT_EQ(std::distance(fs::directory_iterator(again.file("data/replays")), fs::directory_iterator()), 1)
        << "a watched run is not recorded";
}

TEST(RecordsScreen, AReplayWatchedToItsEndComesBackWithoutAResultScene) {
    TempDir dir("records-end");
    prepareSave(dir);
    const std::vector<long> before = progress(dir);
    // The golden run lasts 3272 frames from the frame after the tap.
    // The first row's watch button is at (2000, 1100).
    auto r = run(dir, kOpen + "110 tap 2000 1100\n3480 ui end.json\n3481 quit\n", 3500);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::reportedScenes(dir.file("r.json")),
              (Scenes{"StartUpScene", "MenuScene", "RecordsScene", "GameScene", "RecordsScene"}));
    json report = json::parse(readFile(dir.file("r.json")), nullptr, false);
    EXPECT_EQ(report["replay"]["score"], 19);
    EXPECT_EQ(report["replay"]["end_frame"], 3271);
    EXPECT_EQ(report["replay"]["diverged_at"], -1);
    EXPECT_EQ(tree(dir, "end.json")["scene"], "RecordsScene");
    EXPECT_EQ(progress(dir), before);
    EXPECT_EQ(readFile(dir.file("data/replays/run-1.qmr")), readFile(QM_TEST_DATA "/replay_golden.qmr"));
}

TEST(RecordsScreen, MutingWhileWatchingKeepsTheSettingAndLeavesTheProgressAlone) {
    TempDir dir("records-mute");
    prepareSave(dir);
    const std::vector<long> before = progress(dir);
    // The mute key well into the watched run (rescues counted by then), then the run to its end and
    // back on the records screen, where quitting saves again.
    auto r = run(dir, kOpen + "110 tap 2000 1150\n1600 key m down\n1601 key m up\n3480 ui end.json\n3481 quit\n",
              3500);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(tree(dir, "end.json")["scene"], "RecordsScene");
    EXPECT_EQ(progress(dir), before) << "the watched run's totals were saved over the player's";
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "musicon"), 0) << "the mute was not kept";
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "sfxon"), 0) << "the mute was not kept";
}

}  // namespace
