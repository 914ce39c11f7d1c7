// The settings screen through the real binary: opened from the menu on every screen shape, its
// buttons and words are inside the screen, apart from each other and large enough for a finger on
// the smallest phones; what the player sets is stored and shown again after a relaunch, and the
// pause overlay opens the same screen in a run.
#include <gtest/gtest.h>

#include <algorithm>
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
using e2e::storedValue;
using e2e::TempDir;
using nlohmann::json;

using e2e::Shape;
using e2e::sizeText;
using e2e::Visible;
using e2e::visibleOf;

// Taps at the centres of the menu's settings button (top right) and the panel's back (top left).
std::string settingsTap(const Visible& v) {
    return std::to_string(int(v.x + v.w - 300)) + " " + std::to_string(int(v.y + v.h - 135));
}
std::string backTap(const Visible& v) {
    return std::to_string(int(v.x + 150)) + " " + std::to_string(int(v.y + v.h - 150));
}

std::vector<std::string> headless(const TempDir& dir, Shape shape, const std::string& script, int frames) {
    e2e::writeFile(dir.file("s.txt"), script);
    return {"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
            "--frame-size", sizeText(shape), "--frames", std::to_string(frames), "--seed", "7",
            "--script", dir.file("s.txt")};
}

json readTree(const std::string& path) {
    json j = json::parse(readFile(path), nullptr, false);
    EXPECT_TRUE(j.is_object()) << path << " was not written";
    return j;
}

const json* node(const json& tree, const std::string& name) {
    for (const json& n : tree["nodes"])
        if (n["name"] == name) return &n;
    return nullptr;
}

// The nodes of tree that the earlier one did not have: what the panel added over its scene.
std::vector<json> added(const json& before, const json& tree) {
    std::set<std::string> old;
    for (const json& n : before["nodes"]) old.insert(n["name"].get<std::string>());
    std::vector<json> out;
    for (const json& n : tree["nodes"])
        if (!old.count(n["name"].get<std::string>())) out.push_back(n);
    return out;
}

bool overlap(const json& a, const json& b) {
    auto r = [](const json& n, int i) { return n["rect"][i].get<double>(); };
    return r(a, 0) < r(b, 0) + r(b, 2) - 0.5 && r(b, 0) < r(a, 0) + r(a, 2) - 0.5 && r(a, 1) < r(b, 1) + r(b, 3) - 0.5 &&
           r(b, 1) < r(a, 1) + r(a, 3) - 0.5;
}

// Every node inside and whole, none over another, each button at least 44 pixels square and each
// text at least 11 pixels tall on this screen.
void expectReadable(const std::vector<json>& nodes, const Visible& v, const std::string& what) {
    ASSERT_FALSE(nodes.empty()) << what;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const json& n = nodes[i];
        EXPECT_TRUE(n["inside"].get<bool>() && !n["clipped"].get<bool>()) << what << ": " << n.dump();
        double w = n["rect"][2].get<double>() * v.pixelsPerPoint, h = n["rect"][3].get<double>() * v.pixelsPerPoint;
        if (n["kind"] == "button") {
            EXPECT_GE(std::min(w, h), 44.0) << what << ": " << n.dump();
        } else {
            EXPECT_GE(h, 11.0) << what << ": " << n.dump();
        }
        for (size_t j = i + 1; j < nodes.size(); ++j)
            EXPECT_FALSE(overlap(n, nodes[j])) << what << ": " << n.dump() << " over " << nodes[j].dump();
    }
}

class SettingsShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SettingsShapes, EveryRowAndRuleIsInsideApartAndLargeEnough) {
    const Shape shape = GetParam();
    const Visible v = visibleOf(shape);
    TempDir dir("settings-shape");
    std::ostringstream s;
    s << "70 ui " << dir.file("menu.json") << "\n75 tap " << settingsTap(v) << "\n90 ui " << dir.file("settings.json")
      << "\n95 tap 626 258\n110 ui " << dir.file("rules.json") << "\n";
    auto r = runGame(headless(dir, shape, s.str(), 111), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    json menu = readTree(dir.file("menu.json")), settings = readTree(dir.file("settings.json"));
    json rules = readTree(dir.file("rules.json"));
    const json* open = node(menu, "settingsButton");
    ASSERT_NE(open, nullptr);
    expectReadable({*open}, v, "the menu's settings button");
    std::vector<json> panel = added(menu, settings);
    for (const char* name : {"settingsTitle", "musicVolumeDown", "musicVolumeUp", "musicVolumeValue", "effectsVolumeUp",
                             "reducedMotion", "fallingNuts", "languageText", "howToPlayButton", "settingsBack"})
        EXPECT_NE(node(settings, name), nullptr) << name;
    expectReadable(panel, v, sizeText(shape) + " settings");
    std::vector<json> page = added(menu, rules);
    EXPECT_NE(node(rules, "ruleText2"), nullptr) << "the rules page opened";
    EXPECT_EQ(node(rules, "musicVolumeUp"), nullptr) << "the settings gave way to the rules";
    expectReadable(page, v, sizeText(shape) + " rules");
}

// The pause overlay of a run paused by escape, and its question before a quit run.
TEST_P(SettingsShapes, ThePauseOverlayAndItsQuestionAreInsideApartAndLargeEnough) {
    const Shape shape = GetParam();
    const Visible v = visibleOf(shape);
    TempDir dir("pause-shape");
    std::ostringstream s;
    s << "70 tap 1136 768\n240 ui " << dir.file("run.json") << "\n250 key escape down\n251 key escape up\n260 ui "
      << dir.file("pause.json") << "\n265 tap 1136 418\n270 ui " << dir.file("ask.json") << "\n";
    auto r = runGame(headless(dir, shape, s.str(), 271), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    json run = readTree(dir.file("run.json")), pause = readTree(dir.file("pause.json")), ask = readTree(dir.file("ask.json"));
    const std::pair<const char*, const char*> labels[] = {
        {"resumeButton", "Resume"}, {"settingsButton", "Settings"}, {"quitRunButton", "Quit run"}};
    for (const auto& [name, text] : labels) {
        const json* n = node(pause, name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_EQ((*n)["text"], text);
    }
    expectReadable(added(run, pause), v, sizeText(shape) + " pause");
    EXPECT_NE(node(ask, "quitRunYes"), nullptr);
    expectReadable(added(run, ask), v, sizeText(shape) + " quit question");
}

// The five shapes players have, and the three smallest phone screens in CSS pixels.
INSTANTIATE_TEST_SUITE_P(Shapes, SettingsShapes,
                         ::testing::Values(Shape{1024, 768}, Shape{1536, 1024}, Shape{1920, 1080}, Shape{2400, 1080},
                                           Shape{2520, 1080}, Shape{667, 375}, Shape{844, 390}, Shape{800, 360}));

TEST(SettingsScreen, WhatThePlayerSetsIsStoredAndShownAfterARelaunchAndFromThePause) {
    const Shape shape{2272, 1536};
    const Visible v = visibleOf(shape);
    TempDir dir("settings-stored");
    // Music down two steps, effects down five, reduced motion on, falling nuts off.
    std::ostringstream first;
    first << "75 tap " << settingsTap(v) << "\n90 tap 271 1068\n92 tap 271 1068\n";
    for (int i = 0; i < 5; ++i) first << 94 + 2 * i << " tap 271 728\n";
    first << "110 tap 1646 1098\n112 tap 1646 818\n120 ui " << dir.file("set.json") << "\n";
    auto r = runGame(headless(dir, shape, first.str(), 121), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    json set = readTree(dir.file("set.json"));
    ASSERT_NE(node(set, "musicVolumeValue"), nullptr);
    EXPECT_EQ((*node(set, "musicVolumeValue"))["text"], "80%");
    std::string db = dir.file("data/save.db");
    EXPECT_EQ(storedValue(db, "musicvol"), 80);
    EXPECT_EQ(storedValue(db, "sfxvol"), 50);
    EXPECT_EQ(storedValue(db, "reducedmotion"), 1);
    EXPECT_EQ(storedValue(db, "nuton"), 0);

    // Relaunched: the menu's settings, then a run paused and its settings.
    std::ostringstream second;
    second << "75 tap " << settingsTap(v) << "\n90 ui " << dir.file("again.json") << "\n95 tap " << backTap(v)
           << "\n110 tap 1136 768\n250 key escape down\n251 key escape up\n260 tap 1136 658\n280 ui "
           << dir.file("paused.json") << "\n";
    r = runGame(headless(dir, shape, second.str(), 281), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"again.json", "paused.json"}) {
        SCOPED_TRACE(file);
        json tree = readTree(dir.file(file));
        const std::pair<const char*, const char*> shown[] = {{"musicVolumeValue", "80%"},
                                                             {"effectsVolumeValue", "50%"},
                                                             {"reducedMotion", "Reduced motion: On"},
                                                             {"fallingNuts", "Falling nuts: Off"}};
        for (const auto& [name, text] : shown) {
            const json* n = node(tree, name);
            ASSERT_NE(n, nullptr) << name;
            EXPECT_EQ((*n)["text"], text) << name;
        }
    }
    EXPECT_EQ(readTree(dir.file("paused.json"))["scene"], "GameScene");
}

}  // namespace
