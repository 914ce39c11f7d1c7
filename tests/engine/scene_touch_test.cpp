// Touch dispatch: who is asked first, claiming and swallowing, several fingers, cancellation, paused
// and removed listeners.
#include <gtest/gtest.h>

#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::RecNode;
using scenetest::RecScene;

// Feeds touches straight into the director's event dispatcher and checks which listeners hear each
// phase, and in what order. The answer a listener gives to onTouchBegan decides whether it gets
// the later phases of that touch, which are matched to it by touch id. The listeners built by
// listen write to one shared list, so a single comparison covers both who was called and the
// order. Touches are often left unfinished, which is why a test uses a fresh id for each new one.
class Touches : public scenetest::SceneTest {
protected:
    // The dispatcher is taken from the director that the base SetUp has just made, so this order
    // matters and d is good for one test only.
    void SetUp() override {
        SceneTest::SetUp();
        scene = qe::Scene::create();
        director->runWithScene(scene);
        d = director->getEventDispatcher();
    }
    // A listener on node that notes "who:phase id" and claims when claim says so.
    qe::EventListenerTouchOneByOne* listen(qe::Node* node, const std::string& who, bool claim, bool swallow) {
        auto* l = qe::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // who is copied into the callbacks because they outlive this call. They also hold the
        // fixture, which is still there when TearDown destroys the director.
        l->onTouchBegan = [this, who, claim](qe::Touch* t, qe::Event* e) {
            EXPECT_EQ(e->getPhase(), qe::Event::TouchPhase::Began);
            note(who, "began", t);
            return claim;
        };
        // Called only for touches this listener has claimed, so an entry from here on also proves
        // ownership.
        l->onTouchMoved = [this, who](qe::Touch* t, qe::Event*) { note(who, "moved", t); };
        l->onTouchEnded = [this, who](qe::Touch* t, qe::Event*) { note(who, "ended", t); };
        l->onTouchCancelled = [this, who](qe::Touch* t, qe::Event*) { note(who, "cancelled", t); };
        d->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    void note(const std::string& who, const char* phase, qe::Touch* t) {
        j.push_back(who + ":" + phase + " " + std::to_string(t->getId()));
    }
    qe::Node* child(qe::Node* parent, int z = 0) {
        qe::Node* n = qe::Node::create();
        parent->addChild(n, z);
        return n;
    }
    qe::Scene* scene = nullptr;
    qe::EventDispatcher* d = nullptr;
    Journal j;
};

// Children with a negative z are drawn before their parent, the others after it. The drawing order
// is back, scene, underMid, mid, midChild, front, and touches are offered in the reverse order.
// Nobody claims, so all six are asked.
TEST_F(Touches, TheNodeDrawnLastIsAskedFirst) {
    qe::Node* back = child(scene, -1);
    qe::Node* mid = child(scene, 0);
    qe::Node* midChild = child(mid, 0);
    qe::Node* underMid = child(mid, -5);
    qe::Node* front = child(scene, 3);
    // Registered in a jumbled order: only the drawing order counts.
    listen(mid, "mid", false, false);
    listen(front, "front", false, false);
    listen(underMid, "underMid", false, false);
    listen(scene, "scene", false, false);
    listen(back, "back", false, false);
    listen(midChild, "midChild", false, false);
    d->touchBegan(0, {1, 1});
    EXPECT_EQ(j, (Journal{"front:began 0", "midChild:began 0", "mid:began 0", "underMid:began 0",
                          "scene:began 0", "back:began 0"}));

    // Re-ordering a node re-orders its listeners at the next touch.
    back->setLocalZOrder(10);
    j.clear();
    // A new id, since touch 0 was never ended.
    d->touchBegan(1, {1, 1});
    EXPECT_EQ(j.front(), "back:began 1");
}

TEST_F(Touches, SwallowingAndNonSwallowingClaims) {
    // How the top listener behaves, and what both listeners together should note for one began,
    // moved, ended sequence.
    struct Case {
        const char* what;
        bool topClaims, topSwallows;
        Journal expected;
    };
    const Case cases[] = {
        {"a swallowing claim hides the touch from lower listeners", true, true,
         {"top:began 0", "top:moved 0", "top:ended 0"}},
        {"a non-swallowing claim lets lower listeners be offered it too", true, false,
         {"top:began 0", "low:began 0", "top:moved 0", "low:moved 0", "top:ended 0", "low:ended 0"}},
        {"no claim: swallowing does not matter, the next one is asked", false, true,
         {"top:began 0", "low:began 0", "low:moved 0", "low:ended 0"}},
    };
    for (const Case& c : cases) {
        qe::Node* low = child(scene, 0);
        qe::Node* top = child(scene, 1);
        listen(top, "top", c.topClaims, c.topSwallows);
        // The lower listener claims whatever it is offered, so its entries show whether the touch
        // got past the top one.
        listen(low, "low", true, true);
        j.clear();
        d->touchBegan(0, {5, 5});
        d->touchMoved(0, {6, 6});
        d->touchEnded(0, {6, 6});
        EXPECT_EQ(j, c.expected) << c.what;
        // Both nodes go, and their listeners with them; otherwise they would also answer the
        // touches of the next case.
        top->removeFromParent();
        low->removeFromParent();
    }
}

TEST_F(Touches, TwoFingersAreClaimedSeparately) {
    qe::Node* left = child(scene, 0);
    qe::Node* right = child(scene, 1);
    auto* rightListener = listen(right, "right", false, true);
    // Replaces only the began callback, and with it the false passed to listen; the moved and
    // ended callbacks from listen stay in place.
    rightListener->onTouchBegan = [this](qe::Touch* t, qe::Event*) {
        note("right", "began", t);
        return t->getLocation().x > 100;  // claims only the right half
    };
    listen(left, "left", true, true);
    // x = 200 is over 100, so right claims the touch and swallows it, and left is not asked. For
    // touch 2, x = 50 makes right refuse, and it goes on to left.
    d->touchBegan(1, {200, 5});
    d->touchBegan(2, {50, 5});
    // The fingers move in the opposite order to their landing, so an owner picked by order and not
    // by id would show up here.
    d->touchMoved(2, {60, 5});
    d->touchMoved(1, {210, 5});
    d->touchEnded(1, {210, 5});
    d->touchEnded(2, {60, 5});
    EXPECT_EQ(j, (Journal{"right:began 1", "right:began 2", "left:began 2", "left:moved 2", "right:moved 1",
                          "right:ended 1", "left:ended 2"}));
}

TEST_F(Touches, TouchCarriesItsLocationsInDesignPoints) {
    auto* l = listen(scene, "s", true, true);
    qe::Vec2 start, previous, now;
    l->onTouchMoved = [&](qe::Touch* t, qe::Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        now = t->getLocation();
    };
    d->touchBegan(4, {10, 20});
    d->touchMoved(4, {15, 25});
    d->touchMoved(4, {30, 45});
    // The values are those of the second move: the start stays at the began point, while previous
    // is the point of the first move, not the start.
    EXPECT_EQ(start, qe::Vec2(10, 20));
    EXPECT_EQ(previous, qe::Vec2(15, 25));
    EXPECT_EQ(now, qe::Vec2(30, 45));
}

TEST_F(Touches, CancelGoesToTheOwnerAndEndsTheTouch) {
    qe::Node* a = child(scene, 0);
    qe::Node* b = child(scene, 1);
    listen(a, "a", true, true);
    listen(b, "b", false, true);
    d->touchBegan(1, {1, 1});
    // b lies on top and is asked about both fingers but refuses, so it must hear nothing of the
    // cancels.
    d->touchBegan(2, {1, 1});
    d->touchCancelled(1, {1, 1});
    d->touchMoved(1, {2, 2});  // no longer tracked
    d->touchCancelled(-1, {0, 0});  // every finger left
    d->touchEnded(2, {2, 2});
    // Neither the move after the first cancel nor the end after the general one leaves an entry.
    EXPECT_EQ(j, (Journal{"b:began 1", "a:began 1", "b:began 2", "a:began 2", "a:cancelled 1",
                          "a:cancelled 2"}));
}

TEST_F(Touches, PausedHiddenAwayOrDisabledListenersGetNothing) {
    qe::Node* paused = child(scene, 0);
    qe::Node* offStage = qe::Node::create();  // never added to the running scene
    qe::Node* disabled = child(scene, 0);
    listen(paused, "paused", true, true);
    listen(offStage, "offStage", true, true);
    listen(disabled, "disabled", true, true)->setEnabled(false);
    paused->pause();
    // All three listeners are out for different reasons: a paused node, a node outside the running
    // scene, and the listener's own switch.
    d->touchBegan(0, {1, 1});
    d->setEnabled(false);
    // With the node running again, only the dispatcher's switch can hold back the next touch.
    paused->resume();
    d->touchBegan(1, {1, 1});
    EXPECT_TRUE(j.empty());
    d->setEnabled(true);
    d->touchBegan(2, {1, 1});
    // The other two listeners stay silent even with the dispatcher back on.
    EXPECT_EQ(j, (Journal{"paused:began 2"}));
}

TEST_F(Touches, ASceneUnderAPushedOneHearsNothing) {
    listen(scene, "under", true, true);
    qe::Scene* top = qe::Scene::create();
    // This one does not claim, so the touch would go on to the lower scene's listener if that one
    // could still hear.
    listen(top, "top", false, false);
    director->pushScene(top);
    // The push takes effect during a frame, so one has to run before touching; the same holds for
    // the pop below.
    frames(1);
    d->touchBegan(0, {1, 1});
    EXPECT_EQ(j, (Journal{"top:began 0"}));
    director->popScene();
    frames(1);
    d->touchBegan(1, {1, 1});
    EXPECT_EQ(j.back(), "under:began 1");
}

TEST_F(Touches, RemovingListenersAndNodesDuringDispatchIsSafe) {
    bool victimGone = false;
    RecNode* victim = RecNode::create("victim", nullptr, &victimGone);
    scene->addChild(victim, 0);
    qe::Node* killer = child(scene, 1);
    // The victim is below the killer and would be asked next, because the killer refuses the
    // touch.
    listen(victim, "victim", true, true);
    auto* k = listen(killer, "killer", false, false);
    frames(1);  // the pool lets go: the scene holds the victim's only reference
    k->onTouchBegan = [&](qe::Touch* t, qe::Event*) {
        note("killer", "began", t);
        victim->removeFromParent();  // its cleanup drops its listener while the touch is offered
        d->removeEventListener(k);   // and this one removes itself
        return false;
    };
    // The killer's callback frees the next listener's node and drops its own listener while this
    // call is still going through the list.
    d->touchBegan(0, {1, 1});
    EXPECT_TRUE(victimGone);
    d->touchBegan(1, {1, 1});
    // The second touch finds no listener left, and the first never reached the victim.
    EXPECT_EQ(j, (Journal{"killer:began 0"}));
}

TEST_F(Touches, AnOwnerRemovedMidTouchHearsNoMore) {
    qe::Node* n = child(scene, 0);
    auto* l = listen(n, "n", true, true);
    d->touchBegan(0, {1, 1});
    d->removeEventListener(l);
    d->touchMoved(0, {2, 2});
    d->touchEnded(0, {2, 2});
    // Removing the owner does not send it a cancel either; the later phases of the touch simply
    // reach nobody.
    EXPECT_EQ(j, (Journal{"n:began 0"}));
}

}  // namespace
