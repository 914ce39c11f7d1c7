// Per-frame updates and timed callbacks: order, timing, pausing, and changes made from inside them.
#include <gtest/gtest.h>

#include "engine/scene/Scheduler.h"
#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::kDt;
using scenetest::RecNode;

// Drives a scene frame by frame through the director and checks which callbacks run, in what order
// and on which frame. The fixture starts a plain scene, addNode hangs recording nodes under it,
// and the tests schedule work on those nodes, run frames and compare a journal or counter. Later
// tests change the schedule or the tree from inside a running callback. Where a node is expected
// to be freed, one frame runs first so that the autorelease pool drops its reference and the
// scene's is the last.
class Scheduling : public scenetest::SceneTest {
protected:
    // The base SetUp has to come first: it makes the director that runWithScene is called on.
    void SetUp() override {
        SceneTest::SetUp();
        scene = qe::Scene::create();
        director->runWithScene(scene);
    }
    // The node is autoreleased, so the scene's reference is what keeps it alive after the first
    // frame. With a null journal it still counts its updates but notes nothing.
    RecNode* addNode(const std::string& name, Journal* j) {
        RecNode* n = RecNode::create(name, j);
        scene->addChild(n);
        return n;
    }
    qe::Scene* scene = nullptr;
};

TEST_F(Scheduling, UpdatesRunInTheOrderTheyWereScheduledNotTreeOrder) {
    Journal& j = journal;
    RecNode* a = addNode("a", &j);
    RecNode* b = addNode("b", &j);
    RecNode* c = addNode("c", &j);
    c->scheduleUpdate();
    a->scheduleUpdate();
    b->scheduleUpdate();
    a->scheduleUpdate();  // a second request changes nothing
    // Drops whatever the nodes noted while being added, so that only updates are compared.
    j.clear();
    frames(2);
    // Each frame gives c, a, b: the repeated request neither moved a to the end nor made it run
    // twice.
    EXPECT_EQ(j, (Journal{"c:update", "a:update", "b:update", "c:update", "a:update", "b:update"}));
}

TEST_F(Scheduling, UpdateGetsTheFrameTimeScaledByTheTimeScale) {
    RecNode* n = addNode("n", nullptr);
    float got = 0;
    n->onUpdate = [&](float dt) { got = dt; };
    n->scheduleUpdate();
    frames(1);
    // Exact comparison works here because the frame time arrives unscaled, and below because
    // halving a float loses no digits.
    EXPECT_EQ(got, kDt);
    director->getScheduler()->setTimeScale(0.5f);
    frames(1);
    EXPECT_EQ(got, kDt * 0.5f);
}

// One timer setup and the frames, counted from 1, on which it must fire. Times are in seconds,
// written as multiples of kDt. repeat counts the firings after the first, so 2 means three calls
// and 0 means one.
struct TimerCase {
    const char* what;
    float interval;
    unsigned repeat;
    float delay;
    int frames;
    std::vector<int> firedOnFrames;
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.what; }

// Scheduling already derives from testing::Test, so the parameter is mixed in through
// WithParamInterface; TestWithParam would add a second Test base.
class Timers : public Scheduling, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(Timers, FireOnTheExpectedFrames) {
    const TimerCase& c = GetParam();
    RecNode* n = addNode("n", nullptr);
    std::vector<int> fired;
    int frame = 0;
    // The callback holds frame by reference and so notes the value the loop below has reached when
    // it fires.
    n->schedule([&](float) { fired.push_back(frame); }, c.interval, c.repeat, c.delay, "k");
    for (frame = 1; frame <= c.frames; ++frame) director->mainLoop(kDt);
    EXPECT_EQ(fired, c.firedOnFrames) << c.what;
}

// A delay stands in for the first interval instead of adding to it. With an interval of 2 frames,
// a delay of 3 and one repeat, the timer fires on frame 3 and then on 3 + 2 = 5; the remaining
// frames up to 10 show that it has stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timers,
    ::testing::Values(TimerCase{"interval 0 fires every frame", 0, qe::Node::kRepeatForever, 0, 3, {1, 2, 3}},
                      TimerCase{"interval 0 with 2 repeats fires 3 times", 0, 2, 0, 5, {1, 2, 3}},
                      TimerCase{"every 3 frames", 3 * kDt, qe::Node::kRepeatForever, 0, 9, {3, 6, 9}},
                      TimerCase{"delay then every frame", 0, qe::Node::kRepeatForever, 2 * kDt, 4, {2, 3, 4}},
                      TimerCase{"delay then every 2 frames, once repeated", 2 * kDt, 1, 3 * kDt, 10, {3, 5}},
                      TimerCase{"once after a delay", 0, 0, 4 * kDt, 8, {4}}));

TEST_F(Scheduling, ScheduleOnceFiresOnceAndForgetsItsKey) {
    RecNode* n = addNode("n", nullptr);
    int calls = 0;
    n->scheduleOnce([&](float) { ++calls; }, 0.1f, "once");
    EXPECT_TRUE(n->isScheduled("once"));
    // 0.1 s is about 6 frames, so 20 leave ample time for an unwanted second call.
    frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(n->isScheduled("once"));
}

TEST_F(Scheduling, SchedulingAKeyAgainReplacesItAndUnscheduleStopsIt) {
    RecNode* n = addNode("n", nullptr);
    int first = 0, second = 0;
    n->schedule([&](float) { ++first; }, 0, "k");
    n->schedule([&](float) { ++second; }, 0, "k");
    frames(2);
    // The first callback was replaced before any frame ran, so it must never have been called.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    n->unschedule("k");
    frames(2);
    EXPECT_EQ(second, 2);
    EXPECT_FALSE(n->isScheduled("k"));
}

TEST_F(Scheduling, PausedTargetsGetNoUpdatesAndTheirTimersDoNotAdvance) {
    RecNode* n = addNode("n", nullptr);
    int calls = 0;
    n->scheduleUpdate();
    n->schedule([&](float) { ++calls; }, 3 * kDt, "k");
    // Two of the three frames the timer needs have now passed.
    frames(2);
    n->pause();
    // Long enough for three firings if the paused timer kept counting.
    frames(10);
    EXPECT_EQ(n->updates, 2);
    EXPECT_EQ(calls, 0);
    n->resume();
    frames(1);
    EXPECT_EQ(calls, 1) << "the timer continues from where it was paused";
}

TEST_F(Scheduling, ANodeRemovedByAnEarlierUpdateIsNotUpdatedAndMayBeFreed) {
    Journal& j = journal;
    bool victimGone = false;
    RecNode* killer = addNode("killer", &j);
    // Made directly because addNode has no way to pass the destroyed flag.
    RecNode* victim = RecNode::create("victim", &j, &victimGone);
    scene->addChild(victim);
    RecNode* after = addNode("after", &j);
    killer->scheduleUpdate();
    victim->scheduleUpdate();
    after->scheduleUpdate();
    frames(1);  // the pool lets go of the victim: the scene holds the only reference
    // Drops the last reference while the scheduler is in the middle of its pass and the victim is
    // next in line.
    killer->onUpdate = [&](float) { victim->removeFromParent(); };
    j.clear();
    frames(1);
    EXPECT_TRUE(victimGone);
    // The three exit entries come from the removal inside the killer's update. No victim:update
    // follows them, and the node after the victim still gets its turn.
    EXPECT_EQ(j, (Journal{"killer:update", "victim:exitStart", "victim:exit", "victim:cleanup",
                          "after:update"}));
}

TEST_F(Scheduling, AnUpdateThatRemovesItselfFinishesSafely) {
    bool gone = false;
    RecNode* n = RecNode::create("n", nullptr, &gone);
    scene->addChild(n);
    n->scheduleUpdate();
    frames(1);
    // The node gives up its last reference while its own update is still running.
    n->onUpdate = [&](float) { n->removeFromParent(); };
    frames(2);
    EXPECT_TRUE(gone);
}

TEST_F(Scheduling, CallbacksMayScheduleAndUnscheduleDuringTheLoop) {
    RecNode* n = addNode("n", nullptr);
    RecNode* late = addNode("late", nullptr);
    std::vector<std::string> calls;
    n->schedule(
        [&](float) {
            calls.push_back("a");
            // Many new timers force the timer list to grow while this one runs.
            for (int i = 0; i < 64; ++i) n->schedule([](float) {}, 1.0f, "filler" + std::to_string(i));
            // Interval 0 means due on every frame, so b would show up in this same frame if the
            // loop picked up new timers.
            n->schedule([&](float) { calls.push_back("b"); }, 0, "b");
            // Removes the timer whose callback is running at this moment; a is therefore called
            // only once.
            n->unschedule("a");
            late->scheduleUpdate();
        },
        0, "a");
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"})) << "timers added during the loop wait for the next frame";
    EXPECT_EQ(late->updates, 0);
    frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(late->updates, 1);
}

TEST_F(Scheduling, ATimerThatRemovesItsOwnNodeIsSafe) {
    bool gone = false;
    RecNode* n = RecNode::create("n", nullptr, &gone);
    scene->addChild(n);
    frames(1);
    int calls = 0;
    n->schedule(
        [&](float) {
            ++calls;
            n->removeFromParent();
        },
        0, "k");
    // Interval 0 would give three calls in three frames; a count of 1 shows the timer went with
    // its node.
    frames(3);
    EXPECT_TRUE(gone);
    EXPECT_EQ(calls, 1);
}

}  // namespace
