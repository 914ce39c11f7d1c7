// The frame loop against the real director: script commands act before the director's frame of
// the same index, taps lift the next frame, the background freezes the game while frames still
// count, and a quit ends the run where the script says.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

#include "engine/platform/FrameLoop.h"
#include "engine/platform/NullView.h"
#include "engine/platform/QuitSignal.h"
#include "engine/platform/RunReport.h"
#include "engine/platform/Script.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

namespace {

struct TouchSeen {
    char phase;         // 'b', 'm', 'e'
    unsigned director;  // director frames completed when it arrived
    int id;
    float x, y;
};

// A view that counts the frames handed to it and takes a little while to present each.
class PresentingView : public qe::NullView {
public:
    PresentingView() : qe::NullView("test", 1136, 768) { autorelease(); }
    void present() override {
        ++presents;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int presents = 0;
};

// A small app: a scene that records touches and the dt of every frame it runs.
class RecordingApp : public qe::Application {
public:
    void initGLContextAttrs() override { attrsAsked = true; }
    bool applicationDidFinishLaunching() override {
        qe::Director* d = qe::Director::getInstance();
        view = new PresentingView();
        d->setOpenGLView(view);
        qe::Scene* scene = qe::Scene::create();
        auto* listener = qe::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](qe::Touch* t, qe::Event*) { return record('b', t); };
        listener->onTouchMoved = [this](qe::Touch* t, qe::Event*) { record('m', t); };
        listener->onTouchEnded = [this](qe::Touch* t, qe::Event*) { record('e', t); };
        d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
        scene->schedule([this](float dt) { dts.push_back(dt); }, 0, "record-dt");
        d->runWithScene(scene);
        return launchResult;
    }
    void applicationDidEnterBackground() override {
        ++backgrounds;
        qe::Director::getInstance()->stopAnimation();
    }
    void applicationWillEnterForeground() override {
        ++foregrounds;
        qe::Director::getInstance()->startAnimation();
    }
    void applicationWillTerminate() override { ++terminations; }
    bool record(char phase, qe::Touch* t) {
        touches.push_back({phase, qe::Director::getInstance()->getTotalFrames(), t->getId(), t->getLocation().x,
                           t->getLocation().y});
        return true;
    }

    PresentingView* view = nullptr;  // the director's
    bool launchResult = true;
    bool attrsAsked = false;
    int backgrounds = 0, foregrounds = 0, terminations = 0;
    std::vector<TouchSeen> touches;
    std::vector<float> dts;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void TearDown() override { qe::Director::destroyInstance(); }

    std::vector<qe::ScriptCommand> script(const char* text) {
        auto r = qe::parseScript(text, "test.txt");
        EXPECT_TRUE(r.ok) << r.error;
        return r.commands;
    }
    RecordingApp app;
};

TEST_F(FrameLoopTest, LaunchAsksForSurfaceAttributesThenLaunches) {
    qe::FrameLoop loop(app);
    EXPECT_TRUE(loop.launch());
    EXPECT_TRUE(app.attrsAsked);
    EXPECT_NE(qe::Director::getInstance()->getRunningScene(), nullptr);
}

TEST_F(FrameLoopTest, ScriptTouchesActBeforeTheDirectorFrameOfTheirIndex) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    loop.setScript(script("0 tap 100 200\n3 down 7 10 20\n4 move 7 15 25\n6 up 7 30 40\n"));
    EXPECT_EQ(loop.runFixed(10, 1.0f / 60), 10u);
    ASSERT_EQ(app.touches.size(), 5u);
    // Frame 0's commands arrive before the first mainLoop; the tap lifts in frame 1.
    EXPECT_EQ(app.touches[0].phase, 'b');
    EXPECT_EQ(app.touches[0].director, 0u);
    EXPECT_FLOAT_EQ(app.touches[0].x, 100);
    EXPECT_FLOAT_EQ(app.touches[0].y, 200);
    EXPECT_EQ(app.touches[1].phase, 'e');
    EXPECT_EQ(app.touches[1].director, 1u);
    EXPECT_EQ(app.touches[1].id, app.touches[0].id);
    const char phases[] = {'b', 'm', 'e'};
    const unsigned frames[] = {3, 4, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(app.touches[2 + i].phase, phases[i]);
        EXPECT_EQ(app.touches[2 + i].director, frames[i]);
        EXPECT_EQ(app.touches[2 + i].id, 7);
    }
    EXPECT_FLOAT_EQ(app.touches[4].x, 30);
    EXPECT_FLOAT_EQ(app.touches[4].y, 40);
}

TEST_F(FrameLoopTest, FixedDtIsFedUnchangedEveryFrame) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    loop.runFixed(30, 1.0f / 60);
    ASSERT_FALSE(app.dts.empty());
    for (float dt : app.dts) EXPECT_EQ(dt, 1.0f / 60);
}

TEST_F(FrameLoopTest, BackgroundFreezesTheDirectorButFramesStillCount) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    loop.setScript(script("5 background\n15 foreground\n"));
    std::vector<qe::FrameSample> samples;
    loop.setFrameObserver([&](const qe::FrameSample& s) { samples.push_back(s); });
    const float dt = 0.02f;  // differs from the animation interval, so the resume dt is visible
    EXPECT_EQ(loop.runFixed(20, dt), 20u);
    EXPECT_EQ(loop.frameIndex(), 20u);
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 1);
    // Frames 5 to 14 are in the background: 10 of 20 reach the director.
    EXPECT_EQ(qe::Director::getInstance()->getTotalFrames(), 10u);
    ASSERT_EQ(samples.size(), 20u);
    for (unsigned i = 0; i < 20; ++i) EXPECT_EQ(samples[i].stepped, i < 5 || i >= 15) << i;
    // Each frame the director ran is presented once, and the present is timed apart; nothing is
    // presented in the background.
    EXPECT_EQ(app.view->presents, 10);
    for (unsigned i = 0; i < 20; ++i) {
        if (samples[i].stepped) {
            EXPECT_GE(samples[i].presentSeconds, 0.002) << i;
        } else {
            EXPECT_EQ(samples[i].presentSeconds, 0.0) << i;
        }
    }
    // The first frame back is one animation interval, not the time spent away; then the fixed dt.
    auto interval = static_cast<float>(qe::Director::getInstance()->getAnimationInterval());
    size_t resumed = app.dts.size() - 5;
    ASSERT_GE(app.dts.size(), 6u);
    EXPECT_EQ(app.dts[resumed - 1], dt);
    EXPECT_EQ(app.dts[resumed], interval);
    EXPECT_EQ(app.dts[resumed + 1], dt);
}

TEST_F(FrameLoopTest, ScriptQuitEndsTheRunBeforeItsFrame) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    loop.setScript(script("7 quit\n"));
    EXPECT_EQ(loop.runFixed(100, 1.0f / 60), 7u);
    EXPECT_EQ(qe::Director::getInstance()->getTotalFrames(), 7u);
}

TEST_F(FrameLoopTest, DirectorEndStopsTheRunAfterThatFrame) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    loop.setAutopilot([](unsigned frame) {
        if (frame == 4) qe::Director::getInstance()->end();
    });
    EXPECT_EQ(loop.runFixed(100, 1.0f / 60), 5u);
}

TEST_F(FrameLoopTest, AutopilotRunsFirstInEveryFrameThatBeginsWithTheGameRunning) {
    qe::FrameLoop loop(app);
    ASSERT_TRUE(loop.launch());
    std::vector<unsigned> calls;
    std::vector<size_t> touchesBefore;
    loop.setAutopilot([&](unsigned frame) {
        calls.push_back(frame);
        touchesBefore.push_back(app.touches.size());
    });
    loop.setScript(script("2 tap 1 1\n4 background\n6 foreground\n"));
    loop.runFixed(8, 1.0f / 60);
    EXPECT_EQ(calls, (std::vector<unsigned>{0, 1, 2, 3, 4, 7}));
    // In frame 2 the autopilot runs before the script's tap.
    EXPECT_EQ(touchesBefore[2], 0u);
    EXPECT_EQ(touchesBefore[3], 1u);
}

struct ClampCase {
    float measured, expected;
};

// Ctrl+C or a kill only sets the flag; the loop ends before its next frame, and the entry point's
// finish tells the app once, so it leaves (and saves) as when the window closes.
TEST_F(FrameLoopTest, AQuitSignalEndsTheRunBeforeTheNextFrameAndFinishTellsTheAppOnce) {
    qe::installQuitSignalHandlers();
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        app.terminations = 0;
        qe::FrameLoop loop(app);
        ASSERT_TRUE(loop.launch());
        EXPECT_EQ(loop.runFixed(5, 1.0f / 60), 5u);
        std::raise(sig);
        EXPECT_EQ(loop.runFixed(5, 1.0f / 60), 0u) << "no frame runs after the signal";
        EXPECT_EQ(app.terminations, 0) << "the handler itself does nothing else";
        loop.finish();
        loop.finish();
        EXPECT_EQ(app.terminations, 1);
        qe::clearQuitSignal();
        qe::Director::destroyInstance();
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(FrameDtClamp, KeepsSaneTimesAndCapsStallsAtTheMaximum) {
    const ClampCase cases[] = {
        {1.0f / 60, 1.0f / 60}, {0.0f, 0.0f}, {0.1f, 0.1f}, {0.1001f, qe::kMaxFrameDt},
        {5.0f, qe::kMaxFrameDt}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const ClampCase& c : cases) EXPECT_EQ(qe::clampFrameDt(c.measured), c.expected) << c.measured;
    EXPECT_EQ(qe::kMaxFrameDt, 0.1f);
}

}  // namespace
