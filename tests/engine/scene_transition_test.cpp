// Fade and cross-fade transitions: when each scene enters, runs, leaves and is released, and that
// no touches are delivered meanwhile.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/scene/Transition.h"
#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::kDt;
using scenetest::RecNode;
using scenetest::RecordingView;
using scenetest::RecScene;

// Runs scenes through transitions and reads the journal to see the order of their lifecycle calls.
// A transition is itself a scene, handed to the director in place of the incoming one; it is the
// running scene until its duration has passed, and then the incoming scene takes over. A replace,
// push or pop takes effect during the next frame, so the tests run one before looking. The first
// scene is the exception, as runWithScene enters it at once.
class Transitions : public scenetest::SceneTest {};

// Position of the first matching entry, or -1 if there is none, so a result below 0 means the
// event never happened.
int indexOf(const Journal& j, const std::string& entry) {
    auto it = std::find(j.begin(), j.end(), entry);
    return it == j.end() ? -1 : static_cast<int>(it - j.begin());
}

enum class Kind { Fade, CrossFade };

// Returns the common base type, so one test body can serve both kinds.
qe::TransitionScene* make(Kind k, float t, qe::Scene* in) {
    if (k == Kind::Fade) return qe::TransitionFade::create(t, in);
    return qe::TransitionCrossFade::create(t, in);
}

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const Kind& c, std::ostream* os) { *os << (c == Kind::Fade ? "fade" : "cross-fade"); }

class TransitionKinds : public Transitions, public ::testing::WithParamInterface<Kind> {};

TEST_P(TransitionKinds, ReplaceRunsBothScenesUntilTheEndThenHandsOver) {
    Journal& j = journal;
    bool oldGone = false;
    RecScene* oldScene = RecScene::create("old", &j, &oldGone);
    director->runWithScene(oldScene);
    oldScene->scheduleUpdate();
    frames(1);
    RecScene* newScene = RecScene::create("new", &j);
    newScene->scheduleUpdate();  // held until the scene enters

    j.clear();
    director->replaceScene(make(GetParam(), 0.5f, newScene));
    frames(1);  // the change takes effect at step 4 of this frame
    // The old scene still updates in this frame because updates come before the scene change; the
    // new one has entered but not updated yet.
    EXPECT_EQ(j, (Journal{"old:update", "old:exitStart", "new:enter"}));
    EXPECT_TRUE(director->isInTransition());
    // The running scene is now the transition, not either of the two scenes. The check below stops
    // the test before a null pointer is used.
    auto* t = dynamic_cast<qe::TransitionScene*>(director->getRunningScene());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getInScene(), newScene);
    EXPECT_EQ(t->getOutScene(), oldScene);

    int frame = 0;
    // The limit of 100 frames keeps the test from hanging if the transition never ends.
    while (director->isInTransition() && frame < 100) {
        frames(1);
        ++frame;
    }
    // Elapsed sums the frame dt from the frame after the start; 30 steps of 1.0f/60 reach 0.5f.
    EXPECT_EQ(frame, 30);
    // Counted from the journal: the old scene is gone by now.
    EXPECT_EQ(std::count(j.begin(), j.end(), "old:update"), 1 + frame) << "the old scene keeps updating to the end";
    // One fewer than the old scene's count, which includes the frame in which the transition
    // began.
    EXPECT_EQ(newScene->updates, frame) << "the new scene updates from the frame after it entered";
    int finished = indexOf(j, "new:didFinish");
    // Makes sure the entry exists before its position is compared with others.
    ASSERT_GE(finished, 0);
    // The old scene has to leave before the new one is told that the transition is over.
    EXPECT_GT(finished, indexOf(j, "old:exit"));
    EXPECT_GT(indexOf(j, "old:cleanup"), indexOf(j, "old:exit"));
    EXPECT_TRUE(oldGone) << "the old scene is released at the end";
    EXPECT_EQ(director->getRunningScene(), newScene);
    EXPECT_FALSE(director->isInTransition());
}

INSTANTIATE_TEST_SUITE_P(Both, TransitionKinds, ::testing::Values(Kind::Fade, Kind::CrossFade));

TEST_F(Transitions, ThePictureShowsTheTransitionWhileItRuns) {
    Journal& j = journal;
    director->setOpenGLView(new RecordingView(&j));
    // The view starts with the reference from new, and the director takes its own. Giving ours up
    // leaves the director as the only owner; it has to happen after the view is set, or the view
    // would be gone already.
    director->getOpenGLView()->release();
    director->runWithScene(RecScene::create("old", nullptr));
    qe::TransitionScene* t = qe::TransitionFade::create(0.1f, RecScene::create("new", nullptr));
    // The view notes the name of the root it draws, so the transition needs one to be recognised.
    t->setName("fade");
    director->replaceScene(t);
    j.clear();
    frames(1);
    // One draw for the frame, and its root is the transition instead of either scene.
    EXPECT_EQ(j, (Journal{"draw:fade"}));
    // 0.1 s takes 6 frames, so 10 go well past the end.
    frames(10);
    EXPECT_EQ(j.back(), "draw:new");
}

TEST_F(Transitions, PushThroughATransitionKeepsTheOldScenePaused) {
    Journal& j = journal;
    bool oldGone = false;
    RecScene* oldScene = RecScene::create("old", &j, &oldGone);
    director->runWithScene(oldScene);
    RecScene* top = RecScene::create("top", &j);
    director->pushScene(qe::TransitionCrossFade::create(0.1f, top));
    // One frame to start the transition and 6 for its 0.1 s, with some to spare.
    frames(12);
    ASSERT_FALSE(director->isInTransition());
    EXPECT_FALSE(oldGone);
    EXPECT_LT(indexOf(j, "old:cleanup"), 0) << "a pushed-over scene keeps its state";
    EXPECT_TRUE(oldScene->isPaused());
    // The pop uses no transition, so a single frame is enough to bring the old scene back.
    director->popScene();
    frames(1);
    EXPECT_EQ(director->getRunningScene(), oldScene);
    EXPECT_TRUE(oldScene->isRunning());
}

TEST_F(Transitions, TheFirstSceneMayArriveThroughATransition) {
    Journal& j = journal;
    RecScene* first = RecScene::create("first", &j);
    director->runWithScene(qe::TransitionFade::create(0.1f, first));
    // There is no outgoing scene, and the entry is there before any frame has run.
    EXPECT_EQ(j, (Journal{"first:enter"}));
    EXPECT_TRUE(director->isInTransition());
    // Six steps of 1/60 s make up the 0.1 s; as no frame is spent on starting, the sixth one ends
    // it.
    frames(6);
    EXPECT_EQ(j, (Journal{"first:enter", "first:didFinish"}));
    EXPECT_EQ(director->getRunningScene(), first);
}

TEST_F(Transitions, NoTouchesDuringATransitionAndFingersDownAreCancelled) {
    qe::Scene* oldScene = qe::Scene::create();
    director->runWithScene(oldScene);
    Journal& j = journal;
    // Each listener claims every touch it is offered, so an ended or cancelled entry can follow.
    // who is copied because the callbacks outlive the call.
    auto listen = [&](qe::Node* node, const std::string& who) {
        auto* l = qe::EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&j, who](qe::Touch*, qe::Event*) {
            j.push_back(who + ":began");
            return true;
        };
        l->onTouchEnded = [&j, who](qe::Touch*, qe::Event*) { j.push_back(who + ":ended"); };
        l->onTouchCancelled = [&j, who](qe::Touch*, qe::Event*) { j.push_back(who + ":cancelled"); };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    };
    listen(oldScene, "old");
    qe::EventDispatcher* d = director->getEventDispatcher();
    // This finger stays down when the transition starts.
    d->touchBegan(1, {10, 10});
    RecScene* newScene = RecScene::create("new", nullptr);
    listen(newScene, "new");
    director->replaceScene(qe::TransitionFade::create(0.2f, newScene));
    frames(1);
    // The cancel comes with the start of the transition, without the finger being lifted.
    EXPECT_EQ(j, (Journal{"old:began", "old:cancelled"}));
    // The lifted finger has no owner any more, so its end must not reach the old scene.
    d->touchEnded(1, {10, 10});
    d->touchBegan(2, {20, 20});
    d->touchEnded(2, {20, 20});
    EXPECT_EQ(j.size(), 2u) << "nothing reaches either scene during the transition";
    // 0.2 s is 12 frames; 20 leave a margin.
    frames(20);
    ASSERT_FALSE(director->isInTransition());
    d->touchBegan(3, {20, 20});
    d->touchEnded(3, {20, 20});
    EXPECT_EQ(j, (Journal{"old:began", "old:cancelled", "new:began", "new:ended"}));
}

}  // namespace
