// The director: the order of one frame, run / replace / push / pop, the frame loop's stop and start,
// and functions handed over from other threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>

#include "engine/action/Move.h"
#include "base_test_support.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scheduler.h"
#include "scene_test_support.h"

namespace {

using scenetest::CountingAction;
using scenetest::Journal;
using scenetest::kDt;
using scenetest::RecNode;
using scenetest::RecordingView;
using scenetest::RecScene;

// Drives the director frame by frame and reads back what happened from a journal of strings that
// recording scenes and nodes append to, or from counters and flags they set. Where setup has
// logged entries of its own, a test clears the journal, makes its request and then runs frames,
// because a replace, push or pop takes effect inside the next frame and not in the call. A scene
// or node given a null journal stays out of the expected lists. A test that destroys the director
// fetches the instance again, since the fixture's pointer would otherwise dangle.
class DirectorFrames : public scenetest::SceneTest {};

TEST_F(DirectorFrames, OneFrameRunsActionsUpdatesTimersSceneChangeThenDraw) {
    Journal& j = journal;
    director->setOpenGLView(new RecordingView(&j));
    director->getOpenGLView()->release();  // the director holds the only reference
    // No journal here, so the expected list shows only the child n leaving and nothing of the
    // first scene's own exit.
    RecScene* first = RecScene::create("first", nullptr);
    director->runWithScene(first);
    RecNode* n = RecNode::create("n", &j);
    first->addChild(n);
    n->scheduleUpdate();
    n->runAction(CountingAction::create(10.0f, &j));
    n->schedule([&](float) { j.push_back("timer"); }, 0, "t");
    RecScene* second = RecScene::create("second", &j);
    // The replacement is asked for in the middle of the frame, from an update. The timer still
    // fires after it, which shows that the change waits until the timers are done.
    n->onUpdate = [&](float) { director->replaceScene(second); };
    director->runOnMainThread([&] { j.push_back("queued"); });
    // Adding n to a running scene has already logged its entering; only the frame below should
    // count.
    j.clear();
    director->mainLoop(kDt);
    EXPECT_EQ(j, (Journal{"queued", "action", "n:update", "timer", "n:exitStart", "n:exit", "n:cleanup",
                          "second:enter", "second:didFinish", "draw:second"}));
}

// With no scene running there is nothing to leave, so runWithScene enters the new scene within the
// call. replaceScene only notes the request: the old scene stays current and the journal stays
// empty until the frame.
TEST_F(DirectorFrames, RunWithSceneEntersAtOnceAndReplaceWaitsForStepFour) {
    Journal& j = journal;
    bool oldGone = false;
    RecScene* a = RecScene::create("a", &j, &oldGone);
    director->runWithScene(a);
    EXPECT_EQ(j, (Journal{"a:enter", "a:didFinish"}));
    EXPECT_EQ(director->getRunningScene(), a);
    frames(1);

    RecScene* b = RecScene::create("b", &j);
    j.clear();
    director->replaceScene(b);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(j.empty());
    frames(1);
    EXPECT_EQ(j, (Journal{"a:exitStart", "a:exit", "a:cleanup", "b:enter", "b:didFinish"}));
    EXPECT_EQ(director->getRunningScene(), b);
    // Two references have to go: the director's at the change and the autorelease pool's at the
    // end of a frame.
    EXPECT_TRUE(oldGone) << "the replaced scene is released";
}

TEST_F(DirectorFrames, PushPausesTheSceneUnderneathAndPopResumesItWithoutRebuilding) {
    Journal& j = journal;
    RecScene* menu = RecScene::create("menu", &j);
    RecNode* walker = RecNode::create("walker", nullptr);
    menu->addChild(walker);
    director->runWithScene(menu);
    menu->scheduleUpdate();
    // At 60 units a second for 100 seconds, the move is still far from finished when the last
    // check runs, so a standstill can only come from the pause.
    walker->runAction(qe::MoveBy::create(100.0f, {6000, 0}));
    frames(1);
    ASSERT_EQ(menu->updates, 1);
    ASSERT_GT(walker->getPositionX(), 0);

    bool shopGone = false;
    RecScene* shop = RecScene::create("shop", &j, &shopGone);
    j.clear();
    director->pushScene(shop);
    frames(1);
    // The menu gets its update first because the push is carried out later in the same frame. It
    // exits without a cleanup entry, and that is what keeps its schedules and actions for the
    // return.
    EXPECT_EQ(j, (Journal{"menu:update", "menu:exitStart", "menu:exit", "shop:enter", "shop:didFinish"}));
    EXPECT_EQ(director->getRunningScene(), shop);
    // Taken after the push frame, not before it, since the menu still ran its actions and updates
    // in that frame.
    float x = walker->getPositionX();
    int updates = menu->updates;
    frames(5);
    EXPECT_EQ(menu->updates, updates) << "no updates underneath";
    EXPECT_EQ(walker->getPositionX(), x) << "no actions underneath";

    j.clear();
    director->popScene();
    frames(1);
    // The popped scene is cleaned up, unlike the pushed-over one. No menu:update appears because
    // the menu comes back after this frame's updates have already run.
    EXPECT_EQ(j, (Journal{"shop:exitStart", "shop:exit", "shop:cleanup", "menu:enter", "menu:didFinish"}));
    EXPECT_TRUE(shopGone);
    EXPECT_EQ(director->getRunningScene(), menu);
    EXPECT_EQ(menu->getChildByName("walker"), walker) << "the same tree, not rebuilt";
    frames(1);
    EXPECT_GT(walker->getPositionX(), x) << "its actions carry on";
    EXPECT_EQ(menu->updates, updates + 1);
}

TEST_F(DirectorFrames, PopWithNothingUnderneathIsIgnored) {
    RecScene* only = RecScene::create("only", nullptr);
    director->runWithScene(only);
    // The request is dropped rather than leaving the director without a scene: the only scene
    // neither exits nor is released.
    director->popScene();
    frames(1);
    EXPECT_EQ(director->getRunningScene(), only);
    EXPECT_TRUE(only->isRunning());
}

TEST_F(DirectorFrames, TheLastRequestOfAFrameWins) {
    Journal& j = journal;
    director->runWithScene(RecScene::create("a", nullptr));
    bool loserGone = false;
    RecScene* loser = RecScene::create("loser", &j, &loserGone);
    RecScene* winner = RecScene::create("winner", &j);
    director->replaceScene(loser);
    // Overwrites the pending request. The loser never enters, so it logs nothing, and it is freed
    // by the end of the frame.
    director->replaceScene(winner);
    frames(1);
    EXPECT_EQ(director->getRunningScene(), winner);
    EXPECT_TRUE(loserGone);
    EXPECT_EQ(j, (Journal{"winner:enter", "winner:didFinish"}));
}

TEST_F(DirectorFrames, StoppedAnimationFreezesEverythingAndResumesWithOneFrameInterval) {
    RecScene* s = RecScene::create("s", nullptr);
    director->runWithScene(s);
    s->scheduleUpdate();
    frames(1);
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    unsigned framesBefore = director->getTotalFrames();
    bool queuedRan = false;
    director->runOnMainThread([&] { queuedRan = true; });
    // While stopped, a frame call runs no updates, leaves the queued function waiting and does not
    // add to the frame count.
    frames(5);
    EXPECT_EQ(s->updates, 1);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);
    EXPECT_EQ(director->takeResumeDt(30.0f), 30.0f) << "still stopped: the measured time passes through";

    director->startAnimation();
    director->setAnimationInterval(1.0 / 60);
    // The first call after a start gives one animation interval, here 1/60, in place of the 42
    // seconds measured, so nothing leaps ahead after a long absence. The substitution is used up
    // by that call: the next one returns its 0.02 unchanged.
    EXPECT_EQ(director->takeResumeDt(42.0f), static_cast<float>(1.0 / 60)) << "not the time spent away";
    EXPECT_EQ(director->takeResumeDt(0.02f), 0.02f);
    frames(1);
    EXPECT_EQ(s->updates, 2);
    // The function queued during the stop was kept, not lost, and ran in the first frame after the
    // start.
    EXPECT_TRUE(queuedRan);
}

TEST_F(DirectorFrames, RunOnMainThreadFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
    director->runWithScene(qe::Scene::create());
    std::thread::id ranOn;
    unsigned ranInFrame = 0;
    std::thread worker([&] {
        director->runOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ranInFrame = director->getTotalFrames();
        });
    });
    // Joining before the frame makes sure the function is already queued, and that the worker no
    // longer touches the locals captured by reference.
    worker.join();
    EXPECT_EQ(ranInFrame, 0u);
    frames(1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(ranInFrame, 0u) << "ran before the first frame was counted";

    int nested = 0;
    // A function that queues itself again therefore runs once a frame and cannot keep a frame from
    // ending.
    director->runOnMainThread([&] { director->runOnMainThread([&] { ++nested; }); });
    frames(1);
    EXPECT_EQ(nested, 0) << "queued from the queue: waits one more frame";
    frames(1);
    EXPECT_EQ(nested, 1);
}

TEST_F(DirectorFrames, DestroyInstanceReleasesEveryScene) {
    bool bottomGone = false, topGone = false;
    director->runWithScene(RecScene::create("bottom", nullptr, &bottomGone));
    director->pushScene(RecScene::create("top", nullptr, &topGone));
    // Carries out the push, so that the bottom scene is off stage and held only by the director's
    // stack when the director goes.
    frames(1);
    qe::Director::destroyInstance();
    EXPECT_TRUE(bottomGone);
    EXPECT_TRUE(topGone);
    director = qe::Director::getInstance();
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(DirectorFrames, SceneEnteredHookListsScenesAsTheyEnter) {
    std::vector<std::string> entered;
    director->setSceneEnteredHook([&](qe::Scene* s) { entered.push_back(s->getName()); });
    qe::Scene* a = qe::Scene::create();
    a->setName("a");
    qe::Scene* b = qe::Scene::create();
    b->setName("b");
    director->runWithScene(a);
    director->pushScene(b);
    frames(1);
    director->popScene();
    frames(1);
    // The scene named a is listed twice: coming back through a pop counts as entering, just like a
    // first run.
    EXPECT_EQ(entered, (std::vector<std::string>{"a", "b", "a"}));
}

// A frame time that is NaN, infinite or negative reaches the director from a broken clock; it counts
// as no time for actions, updates and timers, and is logged once, and good frames go on as before.
TEST_F(DirectorFrames, AFrameTimeThatIsNotATimeCountsAsZeroAndIsLoggedOnce) {
    const float bad[] = {std::nanf(""), -0.25f, std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float dt : bad) {
        SCOPED_TRACE(dt);
        // A new director and a new log capture for each value start the count afresh, so three bad
        // frames in a row must give exactly one warning per value.
        qe::Director::destroyInstance();
        director = qe::Director::getInstance();
        basetest::LogCapture log;
        RecScene* scene = RecScene::create("s", nullptr);
        director->runWithScene(scene);
        RecNode* n = RecNode::create("n", nullptr);
        scene->addChild(n);
        n->runAction(qe::MoveBy::create(1.0f, qe::Vec2(60, 0)));
        float updated = 0, timed = 0;
        n->onUpdate = [&](float t) { updated += t; };
        n->scheduleUpdate();
        n->schedule([&](float t) { timed += t; }, 0, "t");
        frames(1);  // the action starts
        for (int i = 0; i < 3; ++i) director->mainLoop(dt);
        EXPECT_NEAR(n->getPositionX(), 60 * scenetest::kDt, 1e-5) << "no further than after the good frame";
        EXPECT_EQ(n->getPositionY(), 0);
        EXPECT_EQ(log.countContaining("WARNING: DIRECTOR: frame time"), 1);
        // With the one good frame above this makes 60, a full second: the move covers its 60 units
        // and both sums reach 1.0 only if the bad frames added nothing.
        frames(59);
        EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
        // A NaN or an infinity that once got into a running sum would never leave it.
        EXPECT_TRUE(std::isfinite(updated) && std::isfinite(timed));
        EXPECT_NEAR(updated, 1.0f, 1e-4);
        EXPECT_NEAR(timed, 1.0f, 1e-4);
        EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(n), 0u) << "the move ended";
    }
}

// Each owns its state alone: a copy would free it twice.
static_assert(!std::is_copy_constructible_v<qe::ActionManager> && !std::is_copy_assignable_v<qe::ActionManager>);
static_assert(!std::is_copy_constructible_v<qe::Scheduler> && !std::is_copy_assignable_v<qe::Scheduler>);
static_assert(!std::is_copy_constructible_v<qe::EventDispatcher> && !std::is_copy_assignable_v<qe::EventDispatcher>);

}  // namespace
