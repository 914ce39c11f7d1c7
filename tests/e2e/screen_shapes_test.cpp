// Every scene on the screen shapes players have, through the real binary: the UI tree of the menu,
// the shop scrolled to both ends, a run with its tutorial, and the result scene once its panel shows
// has every node inside the visible screen, and the arena of the run has the same size in metres as on
// the design shape. A resize in the middle of a run changes nothing of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner_process.h"
#include "screen_shape.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;
using nlohmann::json;

using e2e::Shape;
using e2e::sizeText;
using e2e::Visible;
using e2e::visibleOf;

json readTree(const TempDir& dir, const std::string& name) {
    json j = json::parse(readFile(dir.file(name)), nullptr, false);
    EXPECT_TRUE(j.is_object()) << name << " was not written";
    return j;
}

// Every node of the tree inside, and the named ones present.
void expectAllInside(const json& tree, const std::set<std::string>& needed, const std::string& what) {
    ASSERT_TRUE(tree.is_object()) << what;
    std::set<std::string> seen;
    for (const json& n : tree["nodes"]) {
        seen.insert(n["name"].get<std::string>());
        EXPECT_TRUE(n["inside"].get<bool>()) << what << ": " << n.dump() << " outside " << tree["visible"].dump();
    }
    for (const std::string& name : needed) EXPECT_TRUE(seen.count(name)) << what << " lacks " << name;
}

const json* node(const json& tree, const std::string& name) {
    for (const json& n : tree["nodes"])
        if (n["name"] == name) return &n;
    return nullptr;
}

// The arena of the design shape (2272 points wide at 500 points to the metre).
void expectDesignArena(const json& arena, const std::string& what) {
    ASSERT_TRUE(arena.is_object()) << what << ": no arena";
    const std::pair<const char*, double> lines[] = {{"rescueLine", 4.144}, {"exitLine", 5.144}, {"foxBlast", 4.544},
                                                    {"fallLine", 0.0},     {"pillowLine", 0.525}};
    for (const auto& [key, value] : lines) EXPECT_NEAR(arena[key].get<double>(), value, 1e-4) << what << " " << key;
    EXPECT_NEAR(arena["pillowRange"][0].get<double>(), 0.9, 1e-4) << what;
    EXPECT_NEAR(arena["pillowRange"][1].get<double>(), 3.794, 1e-4) << what;
    EXPECT_NEAR(arena["throwBackStart"][0].get<double>(), 4.944, 1e-4) << what;
    EXPECT_NEAR(arena["throwBackStart"][1].get<double>(), 0.675, 1e-4) << what;
    EXPECT_NEAR(arena["leftLedge"]["from"].get<double>(), 0, 1e-4) << what;
    EXPECT_NEAR(arena["leftLedge"]["to"].get<double>(), 0.5, 1e-4) << what;
    EXPECT_NEAR(arena["rightLedge"]["from"].get<double>(), 4.03775, 1e-4) << what;
    EXPECT_NEAR(arena["leftLedge"]["top"].get<double>(), 0.5625, 1e-4) << what;
    EXPECT_NEAR(arena["rightLedge"]["top"].get<double>(), 0.5625, 1e-4) << what;
}

class ScreenShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ScreenShapes, EverySceneHasEveryNodeInsideAndTheArenaOfTheDesignShape) {
    const Shape shape = GetParam();
    const Visible v = visibleOf(shape);
    TempDir dir("shape");
    // Menu; the shop at the top of its list, then dragged to its bottom, and back; a run with its
    // tutorial (tap right, tap left), lost at the first zumbit; the result scene after its panel shows.
    std::ostringstream s;
    s << "70 ui " << dir.file("menu.json") << "\n"
      << "75 tap 1106 468\n"
      << "90 ui " << dir.file("shop-top.json") << "\n"
      << "92 down 1 1666 400\n93 move 1 1666 600\n94 move 1 1666 900\n95 move 1 1666 1200\n96 up 1 1666 1200\n"
      << "100 ui " << dir.file("shop-bottom.json") << "\n"
      << "105 tap " << v.x + 110 << " " << v.y + v.h - 110 << "\n"
      << "130 tap 1136 768\n"
      << "200 ui " << dir.file("tutorial.json") << "\n"
      << "220 tap 1800 700\n240 tap 400 700\n"
      << "400 ui " << dir.file("run.json") << "\n"
      << "1100 ui " << dir.file("result.json") << "\n";
    e2e::writeFile(dir.file("s.txt"), s.str());
    auto r = runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                      "--frame-size", sizeText(shape), "--frames", "1101", "--seed", "7", "--script", dir.file("s.txt")},
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;

    json menu = readTree(dir, "menu.json");
    EXPECT_EQ(menu["scene"], "MenuScene");
    EXPECT_EQ(menu["screen"], json({shape.w, shape.h}));
    EXPECT_NEAR(menu["visible"][0].get<double>(), v.x, 0.01);
    EXPECT_NEAR(menu["visible"][3].get<double>(), v.h, 0.01);
    expectAllInside(menu, {"playButton", "shopButton", "scoreButton", "musicButton", "highScore", "nuts"}, "menu");

    json top = readTree(dir, "shop-top.json"), bottom = readTree(dir, "shop-bottom.json");
    EXPECT_EQ(top["scene"], "ShopScene");
    const std::set<std::string> shop = {"ScrollView_1", "Acorn_amount", "backButton", "nutToggle"};
    expectAllInside(top, shop, "shop at the top");
    expectAllInside(bottom, shop, "shop at the bottom");
    // The list moved: the first row is whole at the top and cut (or gone) at the bottom, the last the other way.
    const json* firstTop = node(top, "BTN_pillow_normal");
    ASSERT_NE(firstTop, nullptr);
    EXPECT_FALSE((*firstTop)["clipped"].get<bool>());
    const json* firstBottom = node(bottom, "BTN_pillow_normal");
    EXPECT_TRUE(!firstBottom || (*firstBottom)["clipped"].get<bool>());
    const json* lastBottom = node(bottom, "BTN_push_proto");
    ASSERT_NE(lastBottom, nullptr);
    EXPECT_FALSE((*lastBottom)["clipped"].get<bool>());

    json tutorial = readTree(dir, "tutorial.json"), run = readTree(dir, "run.json");
    EXPECT_EQ(tutorial["scene"], "GameScene");
    expectAllInside(tutorial, {"pillow", "cannon", "scoreCounter", "nutCounter", "tutorialLeft", "tutorialRight"},
                    "tutorial");
    expectAllInside(run, {"pillow", "cannon", "scoreCounter", "nutCounter"}, "run");
    for (const json* t : {&tutorial, &run}) expectDesignArena((*t)["arena"], sizeText(shape));
    // The pillow's whole travel with its motor, and the ledge tops from the cannon to the rescue line.
    const json* pillow = node(run, "pillow");
    ASSERT_NE(pillow, nullptr);
    double halfWidth = (*pillow)["rect"][2].get<double>() / 2;
    EXPECT_GE(0.9 * 500 - halfWidth, v.x - 0.5);
    EXPECT_LE(3.794 * 500 + halfWidth, v.x + v.w + 0.5);
    EXPECT_LE(v.x, 0.0f);
    EXPECT_GE(v.x + v.w, 4.144f * 500);

    json result = readTree(dir, "result.json");
    EXPECT_EQ(result["scene"], "DeathScene");
    expectAllInside(result, {"continueButton", "shareButton", "retryButton", "score"}, "result");
}

// The records screen with a full list of ten runs, each with its replay: the first five rows in
// sight, the rest scrolled below the list.
TEST_P(ScreenShapes, RecordsScreenHasEveryNodeInside) {
    const Shape shape = GetParam();
    TempDir dir("shape-records");
    std::filesystem::create_directories(dir.file("data/replays"));
    std::vector<std::pair<std::string, long>> save = {{"runs", 12}, {"recs", 10}, {"rescue", 150}, {"killed", 11}};
    for (int i = 0; i < 10; ++i) {
        std::string n = "rec" + std::to_string(i) + ".";
        save.insert(save.end(), {{n + "score", 40 - i}, {n + "nuts", 12 - i}, {n + "death", i % 2 ? 3 : 1},
                                 {n + "at", 1798160400 - 86400 * i}, {n + "replay", i + 1}});
        std::filesystem::copy_file(QM_TEST_DATA "/replay_golden.qmr",
                                   dir.file("data/replays/run-" + std::to_string(i + 1) + ".qmr"));
    }
    e2e::writeStoredValues(dir.file("data/save.db"), save);
    e2e::writeFile(dir.file("s.txt"), "70 tap 386 583\n100 ui " + dir.file("records.json") + "\n");
    auto r = runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                      "--frame-size", sizeText(shape), "--frames", "101", "--script", dir.file("s.txt")},
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    json records = readTree(dir, "records.json");
    EXPECT_EQ(records["scene"], "RecordsScene");
    expectAllInside(records, {"title", "backButton", "headScore", "headEnd", "list", "score1", "date1", "kind1",
                              "watch1", "score4", "watch4", "totals"},
                    "records");
    // No two texts or buttons meet (touching edges is allowed); the list holds the rows.
    const json& nodes = records["nodes"];
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t k = i + 1; k < nodes.size(); ++k) {
            if (nodes[i]["name"] == "list" || nodes[k]["name"] == "list") continue;
            const json &a = nodes[i]["rect"], &b = nodes[k]["rect"];
            bool apart = a[0].get<double>() + a[2].get<double>() <= b[0].get<double>() + 0.5 ||
                         b[0].get<double>() + b[2].get<double>() <= a[0].get<double>() + 0.5 ||
                         a[1].get<double>() + a[3].get<double>() <= b[1].get<double>() + 0.5 ||
                         b[1].get<double>() + b[3].get<double>() <= a[1].get<double>() + 0.5;
            EXPECT_TRUE(apart) << nodes[i]["name"] << " meets " << nodes[k]["name"];
        }
}

INSTANTIATE_TEST_SUITE_P(Phones, ScreenShapes,
                         ::testing::Values(Shape{2048, 1536}, Shape{2272, 1536}, Shape{1920, 1080}, Shape{2400, 1080},
                                           Shape{2532, 1170}, Shape{2560, 1080}, Shape{3200, 1440},
                                           Shape{1280, 720}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return sizeText(i.param); });

// Runs the autoplayed game and returns the tree at frame at, resizing at frame resizeAt to size.
json runTreeAt(const TempDir& dir, int at, int resizeAt, const std::string& size) {
    std::ostringstream s;
    if (resizeAt >= 0) s << resizeAt << " resize " << size << "\n";
    s << at << " ui " << dir.file("tree.json") << "\n";
    e2e::writeFile(dir.file("s.txt"), s.str());
    auto r = runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                      "--frames", std::to_string(at + 1), "--seed", "11", "--autoplay", "--script", dir.file("s.txt")},
                     dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return readTree(dir, "tree.json");
}

TEST(ScreenResize, AResizeInTheMiddleOfARunKeepsTheRunAndTheTreeInside) {
    // The autoplayer rescues zumbits; the window turns to 20:9, then to 4:3, while creatures fly.
    const int at = 1500;
    TempDir still("still"), turned("turned"), again("again");
    json plain = runTreeAt(still, at, -1, "");
    json wide = runTreeAt(turned, at, 900, "2400x1080");
    json tall = runTreeAt(again, at, 1200, "2048x1536");
    ASSERT_EQ(plain["scene"], "GameScene") << plain.dump();
    ASSERT_GT(plain["run"]["score"].get<int>(), 0) << "the run must have scored to show it keeps its score";
    ASSERT_FALSE(plain["run"]["creatures"].empty());
    // The same run: score, shots and every creature where it would have been without the resize.
    EXPECT_EQ(wide["run"], plain["run"]);
    EXPECT_EQ(tall["run"], plain["run"]);
    EXPECT_EQ(wide["screen"], json({2400, 1080}));
    EXPECT_EQ(tall["screen"], json({2048, 1536}));
    expectAllInside(wide, {"pillow", "scoreCounter", "nutCounter"}, "after the resize to 20:9");
    expectAllInside(tall, {"pillow", "scoreCounter", "nutCounter"}, "after the resize to 4:3");
    expectDesignArena(wide["arena"], "20:9");
}

}  // namespace
