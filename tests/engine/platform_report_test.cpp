// The runner's JSON summary: nearest-rank statistics in milliseconds (exact below a millisecond,
// within 0.2 % above, from a histogram of fixed size), scene names, and only the frames the director
// ran in the timings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/platform/RunReport.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

struct SummaryCase {
    std::vector<double> seconds;
    double mean, p50, p99, max;  // milliseconds
};

TEST(RunReportSummary, NearestRankPercentilesInMilliseconds) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i / 1000.0);  // 1..100 ms, unsorted
    std::vector<double> twoHundred;
    for (int i = 1; i <= 200; ++i) twoHundred.push_back(i / 1000.0);
    std::vector<double> submillisecond;
    for (int i = 1; i <= 1000; ++i) submillisecond.push_back(i / 1e6);  // 1..1000 us: exact
    std::vector<double> withNegative = {-0.5, 0.002};                  // a clock going back counts 0
    const SummaryCase cases[] = {
        {{}, 0, 0, 0, 0},
        {{0.004}, 4, 4, 4, 4},
        {{0.001, 0.003}, 2, 1, 3, 3},
        {hundred, 50.5, 50, 99, 100},
        {twoHundred, 100.5, 100, 198, 200},
        {submillisecond, 0.5005, 0.5, 0.99, 1.0},
        {{3600.0, 0.001}, 1800000.5, 1, 3600000, 3600000},
        {withNegative, 1, 0, 2, 2},
    };
    for (const SummaryCase& c : cases) {
        qe::TimeSummary s = qe::summarizeMilliseconds(c.seconds);
        auto near = [](double want) { return std::max(1e-9, want * 2e-3); };
        EXPECT_NEAR(s.mean, c.mean, 1e-9) << c.seconds.size();
        EXPECT_NEAR(s.p50, c.p50, near(c.p50)) << c.seconds.size();
        EXPECT_NEAR(s.p99, c.p99, near(c.p99)) << c.seconds.size();
        EXPECT_NEAR(s.max, c.max, 1e-9) << c.seconds.size();
        if (c.seconds.size() == 1000) {
            EXPECT_EQ(s.p99, 0.99);  // every microsecond has its own bucket
        }
    }
}

class RunReportScenes : public ::testing::Test {
protected:
    void TearDown() override { qe::Director::destroyInstance(); }
};

TEST_F(RunReportScenes, NameIsTheScenesOwnElseItsFirstChildsElseScene) {
    qe::Scene* named = qe::Scene::create();
    named->setName("MenuScene");
    named->addChild(qe::Node::create());
    EXPECT_EQ(qe::reportSceneName(named), "MenuScene");

    qe::Scene* wrapper = qe::Scene::create();
    qe::Node* layer = qe::Node::create();
    layer->setName("GameScene");
    wrapper->addChild(layer);
    wrapper->addChild(qe::Node::create());
    EXPECT_EQ(qe::reportSceneName(wrapper), "GameScene");

    qe::Scene* unnamedChild = qe::Scene::create();
    unnamedChild->addChild(qe::Node::create());
    EXPECT_EQ(qe::reportSceneName(unnamedChild), "Scene");
    EXPECT_EQ(qe::reportSceneName(qe::Scene::create()), "Scene");
    EXPECT_EQ(qe::reportSceneName(nullptr), "Scene");
}

TEST(RunReportJson, CountsAllFramesButTimesOnlyTheSteppedOnes) {
    qe::RunReport report;
    report.addScene("EmptyScene");
    report.addScene("MenuScene");
    qe::FrameSample stepped{true, 0.002, 0.001, 12};
    qe::FrameSample slow{true, 0.010, 0.003, 20};
    qe::FrameSample away{false, 0.5, 0.5, 99};  // a background frame: not timed
    report.addFrame(stepped);
    report.addFrame(away);
    report.addFrame(slow);
    auto j = nlohmann::json::parse(report.toJson(3, 2));
    EXPECT_EQ(j["frames"], 3);
    EXPECT_EQ(j["game_frames"], 2);
    EXPECT_EQ(j["scenes"], (std::vector<std::string>{"EmptyScene", "MenuScene"}));
    EXPECT_NEAR(j["update_ms"]["mean"].get<double>(), 6.0, 1e-9);
    EXPECT_NEAR(j["update_ms"]["max"].get<double>(), 10.0, 1e-9);
    EXPECT_NEAR(j["draw_ms"]["p50"].get<double>(), 1.0, 1e-9);
    EXPECT_NEAR(j["draw_ms"]["p99"].get<double>(), 3.0, 1e-9);
    EXPECT_NEAR(j["draw_calls"]["mean"].get<double>(), 16.0, 1e-9);
    EXPECT_EQ(j["draw_calls"]["max"], 20);
    EXPECT_GT(j["peak_rss_mb"].get<double>(), 1.0);
    EXPECT_EQ(j["scenes_entered"], 2);
}

// Memory taken while a scene runs shows in that scene's peak, and in what the next one starts with.
TEST(RunReportJson, GivesThePeakReachedInEachSceneAndTheMemoryEachStartsWith) {
    qe::RunReport report;
    report.addScene("MenuScene");
    std::vector<char> held(64 << 20);
    for (size_t i = 0; i < held.size(); i += 4096) held[i] = 1;
    report.addScene("GameScene");
    auto j = nlohmann::json::parse(report.toJson(0, 0));
    ASSERT_EQ(j["peak_rss_mb_by_scene"].size(), 2u);
    ASSERT_EQ(j["rss_mb_at_scene_entry"].size(), 2u);
    double startMenu = j["rss_mb_at_scene_entry"][0], startGame = j["rss_mb_at_scene_entry"][1];
    EXPECT_GT(startGame - startMenu, 60.0);
    EXPECT_GE(j["peak_rss_mb_by_scene"][0].get<double>(), startGame);
    EXPECT_GE(j["peak_rss_mb_by_scene"][1].get<double>(), j["peak_rss_mb_by_scene"][0].get<double>());
    EXPECT_EQ(held[4096], 1);  // the pages were touched, so they were resident
}

TEST(RunReportJson, KeepsTheFirstSceneNamesAndCountsTheRest) {
    qe::RunReport report;
    const size_t entered = qe::RunReport::kMaxSceneNames + 500;
    for (size_t i = 0; i < entered; ++i) report.addScene(i % 2 ? "GameScene" : "MenuScene");
    auto j = nlohmann::json::parse(report.toJson(0, 0));
    EXPECT_EQ(j["scenes"].size(), qe::RunReport::kMaxSceneNames);
    EXPECT_EQ(j["scenes"][1], "GameScene");
    EXPECT_EQ(j["scenes_entered"], entered);
}

TEST(RunReportJson, TheLongestFrameIsUpdatePlusDrawPlusPresentWithPresentApart) {
    qe::RunReport report;
    // The first frame carries start-up; the third is the stall: short to update and draw, long to present.
    const qe::FrameSample frames[] = {
        {true, 0.050, 0.020, 3, 0.001},
        {true, 0.002, 0.001, 9, 0.001},
        {false, 0.9, 0.9, 9, 0.9},  // in the background: not timed
        {true, 0.004, 0.002, 9, 0.030},
        {true, 0.010, 0.008, 9, 0.002},
    };
    report.addScene("MenuScene");
    report.addFrame(frames[0]);
    report.addFrame(frames[1]);
    report.addScene("ShopScene");
    for (size_t i = 2; i < std::size(frames); ++i) report.addFrame(frames[i]);
    report.addScene("GameScene");
    auto j = nlohmann::json::parse(report.toJson(5, 4));
    EXPECT_NEAR(j["present_ms"]["max"].get<double>(), 30.0, 1e-9);
    EXPECT_NEAR(j["present_ms"]["p50"].get<double>(), 1.0, 1e-9);
    EXPECT_NEAR(j["draw_ms"]["max"].get<double>(), 20.0, 1e-9);  // the draw submission alone
    EXPECT_NEAR(j["frame_ms"]["max"].get<double>(), 71.0, 1e-9);
    EXPECT_EQ(j["longest_frame"]["index"], 0);
    EXPECT_NEAR(j["longest_frame"]["ms"].get<double>(), 71.0, 1e-9);
    EXPECT_NEAR(j["longest_frame"]["after_first_ms"].get<double>(), 36.0, 1e-9);
    EXPECT_EQ(j["longest_frame"]["after_first_index"], 2) << "counted over the timed frames";
    // Its parts and the scene it was drawn in, so a stall can be told from a slow present.
    EXPECT_EQ(j["longest_frame"]["after_first_scene"], "ShopScene");
    EXPECT_NEAR(j["longest_frame"]["after_first_update_ms"].get<double>(), 4.0, 1e-9);
    EXPECT_NEAR(j["longest_frame"]["after_first_draw_ms"].get<double>(), 2.0, 1e-9);
    EXPECT_NEAR(j["longest_frame"]["after_first_present_ms"].get<double>(), 30.0, 1e-9);
}

// The end of the frames on the machine's monotonic clock, for a parent that started the run; a run
// that never got to its frames says nothing rather than a time.
TEST(RunReportJson, TheEndOfTheFramesIsOnTheMonotonicClock) {
    qe::RunReport report;
    EXPECT_FALSE(nlohmann::json::parse(report.toJson(0, 0)).contains("frames_end_clock_ms"));
    auto clockMs = [] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    double before = clockMs();
    report.markFramesEnded();
    double after = clockMs();
    double at = nlohmann::json::parse(report.toJson(0, 0))["frames_end_clock_ms"].get<double>();
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
}

}  // namespace
