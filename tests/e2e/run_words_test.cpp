// What a first run says and shows, through the real binary with the UI tree: the goal beside the
// tutorial, the one-time fox hint, the +1, the fox's blast, the splash and word of the fall, and the
// result's new best and nuts, each whole inside the visible screen on every shape players have. A
// relaunch on the same save shows neither the goal nor the fox hint again.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "runner_process.h"
#include "screen_shape.h"

namespace {

using e2e::TempDir;
using nlohmann::json;

using e2e::Shape;
using e2e::sizeText;

// One tree every few frames of an autoplayed launch: its first run, the result, and on.
const int kFrames = 6000, kEvery = 5;

std::vector<json> autoplayTrees(const TempDir& dir, Shape shape, const std::string& tag) {
    std::ostringstream s;
    for (int f = 60; f < kFrames; f += kEvery) s << f << " ui " << dir.file(tag + std::to_string(f) + ".json") << "\n";
    e2e::writeFile(dir.file(tag + ".txt"), s.str());
    auto r = e2e::runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                           "--frame-size", sizeText(shape), "--frames", std::to_string(kFrames), "--seed", "11",
                           "--autoplay", "--script", dir.file(tag + ".txt")},
                          dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<json> trees;
    for (int f = 60; f < kFrames; f += kEvery) {
        json t = json::parse(e2e::readFile(dir.file(tag + std::to_string(f) + ".json")), nullptr, false);
        if (t.is_object()) trees.push_back(t);
    }
    return trees;
}

// The words and effects of a run, with the scene each belongs to.
const std::map<std::string, std::string> kShown = {
    {"tutorialGoal", "GameScene"}, {"tutorialPointer", "GameScene"}, {"foxHint", "GameScene"},
    {"plusOne", "GameScene"},      {"foxBlast", "GameScene"},        {"splash", "GameScene"},
    {"missed", "GameScene"},       {"newBest", "DeathScene"},        {"runNuts", "DeathScene"},
};

// Each name: the trees (by index) it shows in, and its text there.
std::map<std::string, std::vector<std::pair<size_t, std::string>>> shownIn(const std::vector<json>& trees) {
    std::map<std::string, std::vector<std::pair<size_t, std::string>>> seen;
    for (size_t i = 0; i < trees.size(); ++i) {
        for (const json& n : trees[i]["nodes"]) {
            std::string name = n["name"];
            if (!kShown.count(name)) continue;
            seen[name].push_back({i, n["text"]});
            EXPECT_EQ(trees[i]["scene"], kShown.at(name)) << name;
            EXPECT_TRUE(n["inside"].get<bool>()) << "frame " << trees[i]["frame"] << ": " << n.dump() << " outside "
                                                 << trees[i]["visible"].dump();
        }
    }
    return seen;
}

size_t firstResult(const std::vector<json>& trees) {
    for (size_t i = 0; i < trees.size(); ++i)
        if (trees[i]["scene"] == "DeathScene") return i;
    return trees.size();
}

// The last score and nut counters of the run before tree i.
std::pair<std::string, std::string> countersBefore(const std::vector<json>& trees, size_t i) {
    std::pair<std::string, std::string> last;
    for (size_t k = 0; k < i; ++k)
        for (const json& n : trees[k]["nodes"]) {
            if (n["name"] == "scoreCounter") last.first = n["text"];
            if (n["name"] == "nutCounter") last.second = n["text"];
        }
    return last;
}

class RunWords : public ::testing::TestWithParam<Shape> {};

TEST_P(RunWords, AFirstRunSaysItsGoalFoxFallAndBestWithEveryEffectOnScreen) {
    TempDir dir("words");
    std::vector<json> trees = autoplayTrees(dir, GetParam(), "first");
    ASSERT_FALSE(trees.empty());
    auto seen = shownIn(trees);
    for (const auto& [name, scene] : kShown) EXPECT_TRUE(seen.count(name)) << name << " never showed";
    if (!seen.count("foxHint") || !seen.count("newBest") || !seen.count("missed")) return;

    const size_t result = firstResult(trees);
    ASSERT_LT(result, trees.size());
    // The goal and the hint belong to the first run; the fall's word comes at its end.
    EXPECT_EQ(seen["tutorialGoal"].front().second, "Bounce the zumbits into their burrow");
    EXPECT_EQ(seen["foxHint"].front().second, "Foxes: let them fall!");
    EXPECT_LT(seen["foxHint"].back().first, result) << "the fox hint showed again in a later run";
    EXPECT_EQ(seen["missed"].front().second, "Missed!");
    EXPECT_EQ(seen["missed"].back().first + 1, result) << "Missed! shows until the result replaces the run";
    // The result: the best is the run's score, the nuts the run's counter.
    auto [score, nuts] = countersBefore(trees, result);
    EXPECT_EQ(seen["newBest"].front().second, "New best! " + score);
    EXPECT_EQ(seen["runNuts"].front().second, "Nuts caught: " + nuts);
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "foxhint"), 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RunWords,
                         ::testing::Values(Shape{2048, 1536}, Shape{2304, 1536}, Shape{1920, 1080}, Shape{2400, 1080},
                                           Shape{2560, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return sizeText(i.param); });

TEST(RunWordsRelaunch, TheGoalAndTheFoxHintDoNotShowAgainAfterARelaunch) {
    TempDir dir("words-again");
    autoplayTrees(dir, Shape{2272, 1536}, "first");
    ASSERT_EQ(e2e::storedValue(dir.file("data/save.db"), "foxhint"), 1);
    ASSERT_GT(e2e::storedValue(dir.file("data/save.db"), "rescue"), 2);
    std::vector<json> trees = autoplayTrees(dir, Shape{2272, 1536}, "again");
    auto seen = shownIn(trees);
    EXPECT_FALSE(seen.count("tutorialGoal"));
    EXPECT_FALSE(seen.count("foxHint"));
    EXPECT_TRUE(seen.count("plusOne")) << "the relaunched run must play for its silence to mean anything";
}

}  // namespace
