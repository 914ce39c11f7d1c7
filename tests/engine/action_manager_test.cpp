// The action manager's bookkeeping: when actions wait, who holds them, and what happens when callbacks
// change the tree or the action lists in the middle of the action step.
#include <functional>
#include <string>
#include <vector>

#include "action_test_support.h"
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/ActionManager.h"

namespace {

using namespace qe;
using actiontest::ActionFixture;
using actiontest::kDt;

// A delay that reports its own destruction, to see when the manager lets go of it.
class Probe : public ActionInterval {
public:
    // The probe writes through destroyed when it dies, so the flag must outlive it. The creator's
    // reference is autoreleased, and once the pool drains the probe lives just as long as somebody
    // else holds it.
    static Probe* create(float duration, bool* destroyed) {
        auto* p = new Probe;
        p->initWithDuration(duration);
        p->destroyed_ = destroyed;
        p->autorelease();
        return p;
    }
    ~Probe() override { *destroyed_ = true; }
    // A clone shares the flag, so the first of the two to die sets it.
    Probe* clone() const override { return create(duration_, destroyed_); }
    void update(float t) override {}

private:
    bool* destroyed_ = nullptr;
};

class ActionManagerTest : public ActionFixture {};

// The frames spent waiting are not made up later: after ten idle frames the node enters and moves
// 60 points * 1/60 s = 1 point in its first frame, not 11.
TEST_F(ActionManagerTest, ActionOnANodeOutsideTheSceneWaitsUntilItEnters) {
    Node* n = Node::create();
    n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(1);  // the pool lets go of the creator's reference; the manager keeps the node
    n->retain();
    frames(9);
    EXPECT_EQ(n->getPositionX(), 0) << "no steps before the node is in the running scene";
    scene->addChild(n);
    // The scene holds the node from here on, so the test's own reference can go.
    n->release();
    frames(1);
    EXPECT_NEAR(n->getPositionX(), 1.0f, 1e-4f) << "the first step after entering is one frame";
}

// 30 frames give 30 points, 30 frames outside the scene give none, and 30 more finish the move at
// exactly 60. The node is retained across the gap because leaving the parent gives up the parent's
// reference.
TEST_F(ActionManagerTest, NodeTakenOutWithoutCleanupPausesAndResumesWhereItWas) {
    node->retain();
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(30);
    node->removeFromParentAndCleanup(false);
    frames(30);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    scene->addChild(node);
    node->release();
    frames(30);
    EXPECT_EQ(node->getPositionX(), 60.0f);
}

TEST_F(ActionManagerTest, PausedNodeGetsNoStepsAndNewActionsWaitToo) {
    node->pause();
    node->runAction(RotateBy::create(0.5f, 90));
    frames(10);
    EXPECT_EQ(node->getRotation(), 0);
    node->resume();
    frames(30);
    EXPECT_EQ(node->getRotation(), 90);
}

TEST_F(ActionManagerTest, ManagerHoldsActionsUntilTheyEndOrAreRemoved) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas below captures anything;
        // the fixture and the node come in as arguments.
        void (*end)(ActionFixture&, Node*);
    };
    const Case cases[] = {
        {"runs to its end", [](ActionFixture& f, Node*) { f.director->mainLoop(1.0f); }},
        {"stopAllActions", [](ActionFixture&, Node* n) { n->stopAllActions(); }},
        {"stopActionByTag", [](ActionFixture&, Node* n) { n->stopActionByTag(7); }},
        {"removed with cleanup", [](ActionFixture&, Node* n) { n->removeFromParentAndCleanup(true); }},
        {"parent removed with cleanup",
         [](ActionFixture&, Node* n) { n->getParent()->removeFromParentAndCleanup(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        Node* child = Node::create();
        scene->addChild(parent);
        parent->addChild(child);
        // Some cases take the parent out of the scene, and it is still used at the end of the loop
        // body.
        parent->retain();
        bool destroyed = false;
        Action* probe = child->runAction(Probe::create(1.0f, &destroyed));
        probe->setTag(7);
        frames(1);
        EXPECT_EQ(probe->getReferenceCount(), 1) << "only the manager holds it once the pool has drained";
        EXPECT_EQ(child->getActionByTag(7), probe);
        c.end(*this, child);
        frames(1);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(child), 0u);
        parent->removeFromParent();
        parent->release();
    }
}

TEST_F(ActionManagerTest, RemovingWithoutCleanupKeepsTheActions) {
    bool destroyed = false;
    node->retain();
    node->runAction(Probe::create(1.0f, &destroyed));
    node->removeFromParentAndCleanup(false);
    // 100 frames are well past the probe's 60, so a probe still alive shows that its time stood
    // still outside the scene. The stopAllActions below then destroys it at once, with no frame in
    // between.
    frames(100);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_TRUE(destroyed);
    node->release();
}

TEST_F(ActionManagerTest, CleanupStopsTheWholeSubtree) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    for (Node* n : {parent, child, grandchild}) n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    // Removing the parent can destroy it, and with it the references that keep these two alive,
    // yet both are read afterwards.
    child->retain();
    grandchild->retain();
    frames(10);
    parent->removeFromParentAndCleanup(true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(grandchild->getNumberOfRunningActions(), 0u);
    float x = grandchild->getPositionX();
    frames(10);
    EXPECT_EQ(grandchild->getPositionX(), x);
    grandchild->release();
    child->release();
}

TEST_F(ActionManagerTest, CallbackThatRemovesItsOwnNodeWithCleanup) {
    struct Case {
        const char* name;
        // A factory rather than an action, so that the removing action is made inside the loop,
        // when its case runs.
        std::function<FiniteTimeAction*()> remover;
    };
    const Case cases[] = {
        {"CallFuncN", [] { return CallFuncN::create([](Node* n) { n->removeFromParentAndCleanup(true); }); }},
        {"RemoveSelf", [] { return RemoveSelf::create(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* doomed = Node::create();
        scene->addChild(doomed);
        bool after = false;
        // The removal sits inside nested composites that must all notice that they were stopped.
        doomed->runAction(Spawn::create(
            Sequence::create(DelayTime::create(0.25f), c.remover(), CallFunc::create([&after] { after = true; }),
                             MoveBy::create(1.0f, Vec2(60, 0))),
            RotateBy::create(1.0f, 90)));
        // A second action on the same node, which has to stop too although it is not the one that
        // removes the node.
        doomed->runAction(RepeatForever::create(ScaleBy::create(0.5f, 2)));
        node->runAction(MoveBy::create(0.5f, Vec2(60, 0)));  // a later target in the same step
        frames(60);
        EXPECT_FALSE(after) << "nothing after the removal runs";
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        EXPECT_EQ(node->getPositionX(), 60.0f) << "other targets keep stepping";
        // Back to the start, so that the next case again ends its move at 60.
        node->setPosition(0, 0);
    }
}

TEST_F(ActionManagerTest, CallbackChangesLaterTargetsDuringTheStep) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    for (Node* n : {a, b, c}) scene->addChild(n);
    // a runs first, so b and c have not stepped yet in the frame of the callback.
    a->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
        b->stopAllActions();
        b->runAction(MoveBy::create(1.0f, Vec2(0, 60)));
        // Nothing may touch c after this, since the test holds no reference to it.
        c->removeFromParentAndCleanup(true);
        Node* d = Node::create();
        scene->addChild(d);
        d->setName("d");
        d->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    })));
    b->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    c->runAction(RotateBy::create(1.0f, 60));
    // The delay of 0.5 s is 30 frames, so the callback fires in the last of these and the checks
    // see the state right after it.
    frames(30);
    EXPECT_NEAR(b->getPositionX(), 29.0f, 1e-3f) << "the old move was stopped before its 30th step";
    EXPECT_EQ(b->getPositionY(), 0) << "the new move waits for the next frame";
    Node* d = scene->getChildByName("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getPositionX(), 0);
    frames(1);
    EXPECT_NEAR(b->getPositionY(), 1.0f, 1e-4f);
    EXPECT_NEAR(d->getPositionX(), 1.0f, 1e-4f);
}

TEST_F(ActionManagerTest, ActionThatStopsItselfAndStartsAnotherOnTheSameNode) {
    int rounds = 0;
    // Declared before it is assigned so that the lambda can capture it by reference and start
    // itself again.
    std::function<void()> again;
    again = [&] {
        ++rounds;
        // This stops the very sequence that is calling the lambda, so the action step has to cope
        // with losing its current action.
        node->stopAllActions();
        if (rounds < 3) node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create(again)));
    };
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create(again)));
    // A round takes about 6 frames (0.1 s), so three rounds end near frame 18 and the remaining
    // frames would show a fourth.
    frames(60);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionManagerTest, ReplacingTheSceneStopsItsActions) {
    bool destroyed = false;
    node->runAction(Probe::create(10.0f, &destroyed));
    // The probe would last 10 s, so within two frames it can only end through the change of scene.
    director->replaceScene(Scene::create());
    frames(2);
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionManagerTest, MissingActionIsRefusedWithALogLine) {
    std::vector<std::string> lines;
    setLogSink([&lines](LogLevel, const std::string& line) { lines.push_back(line); });
    node->runAction(nullptr);
    // The sink refers to the local lines, so it is taken off before the test ends.
    setLogSink(nullptr);
    frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // An assertion that ends the test on failure, because the next line reads lines[0].
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WARNING: ACTION:"), std::string::npos) << lines[0];
}

}  // namespace
