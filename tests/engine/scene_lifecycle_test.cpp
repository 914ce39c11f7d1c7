// Entering and leaving the running scene: the order of the lifecycle calls, nodes added to or removed
// from a running tree, and what cleanup stops.
#include <gtest/gtest.h>

#include "engine/action/Move.h"
#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::kDt;
using scenetest::RecNode;
using scenetest::RecScene;

// Builds small trees of recording nodes, moves them on and off the running scene, and checks the
// order of lifecycle calls in the journal and the work done in update counts and positions.
// Entering resumes a node's updates, timers and actions and exiting pauses them; cleanup, a
// separate step, stops them for good. Objects start with a reference held by the autorelease pool,
// which lets go at the end of a frame, so a test that detaches something and goes on using it
// retains it first.
class Lifecycle : public scenetest::SceneTest {};

TEST_F(Lifecycle, RunningASceneEntersItsTreeParentFirstThenFinishes) {
    Journal& j = journal;
    RecScene* scene = RecScene::create("s", &j);
    RecNode* a = RecNode::create("a", &j);
    RecNode* b = RecNode::create("b", &j);
    RecNode* a1 = RecNode::create("a1", &j);
    scene->addChild(b, 1);
    scene->addChild(a, 0);
    a->addChild(a1);
    EXPECT_TRUE(j.empty()) << "nothing enters before the scene runs";
    director->runWithScene(scene);
    // Two full passes over the tree: everything enters before anything gets didFinish. Each pass
    // takes a parent before its children and siblings by z, so a (z 0) comes before b (z 1)
    // although b was added first.
    EXPECT_EQ(j, (Journal{"s:enter", "a:enter", "a1:enter", "b:enter", "s:didFinish", "a:didFinish",
                          "a1:didFinish", "b:didFinish"}));
    EXPECT_TRUE(a1->isRunning());
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(Lifecycle, ANodeAddedToARunningParentEntersAtOnce) {
    Journal& j = journal;
    RecScene* scene = RecScene::create("s", &j);
    director->runWithScene(scene);
    j.clear();
    RecNode* n = RecNode::create("n", &j);
    RecNode* inner = RecNode::create("inner", &j);
    // Attached while n is still off stage, so inner enters as part of n's subtree and not through
    // its own addChild.
    n->addChild(inner);
    scene->addChild(n);
    EXPECT_EQ(j, (Journal{"n:enter", "inner:enter", "n:didFinish", "inner:didFinish"}));
    EXPECT_TRUE(inner->isRunning());
}

TEST_F(Lifecycle, RemovingARunningChildExitsThenCleansUp) {
    struct Case {
        bool cleanup;
        Journal expected;
        bool timerKept;
    };
    // With cleanup the timer is gone after the removal; without it the node exits but its timer
    // stays registered, ready for a return.
    for (const Case& c : {Case{true, {"n:exitStart", "n:exit", "n:cleanup"}, false},
                          Case{false, {"n:exitStart", "n:exit"}, true}}) {
        Journal& j = journal;
        qe::Scene* scene = qe::Scene::create();
        director->runWithScene(scene);
        RecNode* n = RecNode::create("n", &j);
        scene->addChild(n);
        n->schedule([](float) {}, 0.1f, "tick");
        j.clear();
        // Keeps n readable after the parent has given up its reference.
        n->retain();
        scene->removeChild(n, c.cleanup);
        EXPECT_EQ(j, c.expected) << "cleanup=" << c.cleanup;
        EXPECT_FALSE(n->isRunning());
        EXPECT_EQ(n->isScheduled("tick"), c.timerKept) << "cleanup=" << c.cleanup;
        n->release();
        // The next case needs a director with no scene running, so that its runWithScene enters at
        // once.
        qe::Director::destroyInstance();
        director = qe::Director::getInstance();
    }
}

TEST_F(Lifecycle, CleanupStopsActionsAndSchedulesOfTheWholeSubtree) {
    qe::Scene* scene = qe::Scene::create();
    director->runWithScene(scene);
    Journal& j = journal;
    RecNode* top = RecNode::create("top", &j);
    RecNode* leaf = RecNode::create("leaf", &j);
    top->addChild(leaf);
    scene->addChild(top);
    leaf->scheduleUpdate();
    int ticks = 0;
    leaf->schedule([&](float) { ++ticks; }, 0, "tick");
    leaf->runAction(qe::MoveBy::create(1.0f, {100, 0}));
    frames(2);
    ASSERT_EQ(leaf->updates, 2);
    ASSERT_EQ(ticks, 2);
    ASSERT_GT(leaf->getPositionX(), 0);
    float x = leaf->getPositionX();

    // The frames above have drained the pool, so the parent holds the last reference; without this
    // one the removal would destroy top and leaf.
    top->retain();
    top->removeFromParent();
    // The removal was asked of top alone, so these checks show that cleanup goes down to its
    // descendants.
    EXPECT_EQ(leaf->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(leaf->isScheduled("tick"));
    scene->addChild(top);  // back on stage: nothing resumes, it was all stopped
    top->release();
    frames(3);
    EXPECT_EQ(leaf->updates, 2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(leaf->getPositionX(), x);
}

TEST_F(Lifecycle, WorkStartedBeforeEnteringWaitsForTheStage) {
    qe::Scene* scene = qe::Scene::create();
    RecNode* n = RecNode::create("n", nullptr);
    n->scheduleUpdate();
    n->runAction(qe::MoveBy::create(1.0f, {60, 0}));
    scene->addChild(n);
    scene->retain();  // kept off stage across frames
    frames(3);
    EXPECT_EQ(n->updates, 0);
    EXPECT_EQ(n->getPositionX(), 0);
    director->runWithScene(scene);
    scene->release();
    frames(1);
    EXPECT_EQ(n->updates, 1);
    // 60 units in one second is 1 unit a frame. The three frames off stage are not made up for.
    EXPECT_NEAR(n->getPositionX(), 1.0f, 1e-3);
}

TEST_F(Lifecycle, ExitPausesAndEnterResumes) {
    qe::Scene* scene = qe::Scene::create();
    director->runWithScene(scene);
    RecNode* n = RecNode::create("n", nullptr);
    scene->addChild(n);
    n->scheduleUpdate();
    frames(1);
    n->retain();
    // Without cleanup the update stays registered but paused: the count holds at 1 for two frames,
    // then reaches 3 after two more back on stage.
    n->removeFromParentAndCleanup(false);
    EXPECT_TRUE(n->isPaused());
    frames(2);
    EXPECT_EQ(n->updates, 1);
    scene->addChild(n);
    n->release();
    frames(2);
    EXPECT_EQ(n->updates, 3);
}

TEST_F(Lifecycle, PausingANodeHoldsOnlyThatNode) {
    qe::Scene* scene = qe::Scene::create();
    director->runWithScene(scene);
    RecNode* parent = RecNode::create("p", nullptr);
    RecNode* child = RecNode::create("c", nullptr);
    parent->addChild(child);
    scene->addChild(parent);
    parent->scheduleUpdate();
    child->scheduleUpdate();
    parent->pause();
    frames(2);
    EXPECT_EQ(parent->updates, 0);
    // Pausing is not passed down the tree: the child has its two updates while its parent has
    // none.
    EXPECT_EQ(child->updates, 2);
    parent->resume();
    frames(1);
    EXPECT_EQ(parent->updates, 1);
}

}  // namespace
