// How each action moves its node over time, driven frame by frame through the real director.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "action_test_support.h"
#include "engine/action/Actions.h"

namespace {

using namespace qe;
using actiontest::ActionFixture;
using actiontest::kDt;

// A point on the expected curve. Frames count from the start of the action, not from the previous
// sample, so they must rise within a case.
struct Sample {
    int frame;  // frames of 1.0f/60 after the action was run
    float value;
};

// One row of the table: setUp gives a new node its starting state, make builds the action once
// that state is set, and read picks the one property to compare. The last sample must not come
// before the action's end, because the test also checks that nothing is still running then.
struct TimedCase {
    std::string name;
    std::function<void(Node*)> setUp;
    std::function<Action*()> make;
    std::function<float(const Node*)> read;
    std::vector<Sample> samples;  // the last one is the end state, which must be exact
};

float posX(const Node* n) { return n->getPositionX(); }
float posY(const Node* n) { return n->getPositionY(); }
float rotation(const Node* n) { return n->getRotation(); }
float scaleX(const Node* n) { return n->getScaleX(); }
float scaleY(const Node* n) { return n->getScaleY(); }
// Converted to float so that it fits the same reader signature as the others.
float opacity(const Node* n) { return float(n->getOpacity()); }
// For cases that start from the state of a new node.
void nothing(Node*) {}

// Expected values follow from the share of the duration that has passed. At frame 15 of 60 that is
// 0.25: EaseIn at rate 2 gives 0.25^2 * 100 = 6.25, EaseOut gives 0.25^(1/2) * 100 = 50, and
// EaseInOut gives 0.5 * (2 * 0.25)^2 * 100 = 12.5. ScaleBy multiplies the start, so 2 * 0.25 ends
// at 0.5 and is at 1.25 halfway. Repeat at frame 45 has one full round of 90 and half of the next,
// 135.
std::vector<TimedCase> timedCases() {
    return {
        {"MoveByIsRelativeToTheStart", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(1.0f, Vec2(100, 0)); }, posX, {{15, 35}, {30, 60}, {60, 110}}},
        {"MoveByLeavesTheOtherAxis", [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(1.0f, Vec2(100, 0)); }, posY, {{30, 20}, {60, 20}}},
        {"MoveToEndsAtItsPoint", [](Node* n) { n->setPosition(0, 50); },
         [] { return MoveTo::create(1.0f, Vec2(200, -50)); }, posY, {{30, 0}, {60, -50}}},
        {"RotateByTurnsClockwiseFromTheStart", [](Node* n) { n->setRotation(30); },
         [] { return RotateBy::create(1.0f, 90); }, rotation, {{15, 52.5f}, {30, 75}, {60, 120}}},
        {"RotateToGoesStraightWithoutWrapping", [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1.0f, -8); }, rotation, {{30, 171}, {60, -8}}},
        {"ScaleByMultipliesTheCurrentScale", [](Node* n) { n->setScale(2); },
         [] { return ScaleBy::create(1.0f, 0.25f); }, scaleX, {{30, 1.25f}, {60, 0.5f}}},
        {"ScaleByTwoFactors", [](Node* n) { n->setScale(2, 4); },
         [] { return ScaleBy::create(1.0f, 3.0f, 0.5f); }, scaleY, {{30, 3}, {60, 2}}},
        {"ScaleToEndsAtItsScale", [](Node* n) { n->setScale(1); },
         [] { return ScaleTo::create(0.5f, 3); }, scaleX, {{15, 2}, {30, 3}}},
        {"FadeToEndsAtItsOpacity", [](Node* n) { n->setOpacity(255); },
         [] { return FadeTo::create(1.0f, 55); }, opacity, {{15, 205}, {30, 155}, {60, 55}}},
        {"FadeInFromTheCurrentOpacity", [](Node* n) { n->setOpacity(55); },
         [] { return FadeIn::create(0.5f); }, opacity, {{15, 155}, {30, 255}}},
        {"FadeOutToNothing", nothing, [] { return FadeOut::create(1.0f); }, opacity, {{15, 191}, {60, 0}}},
        {"EaseInRate2", nothing, [] { return EaseIn::create(MoveBy::create(1.0f, Vec2(100, 0)), 2); }, posX,
         {{15, 6.25f}, {30, 25}, {45, 56.25f}, {60, 100}}},
        {"EaseOutRate2", nothing, [] { return EaseOut::create(MoveBy::create(1.0f, Vec2(100, 0)), 2); }, posX,
         {{15, 50}, {30, 70.7107f}, {45, 86.6025f}, {60, 100}}},
        {"EaseInOutRate2", nothing, [] { return EaseInOut::create(MoveBy::create(1.0f, Vec2(100, 0)), 2); },
         posX, {{15, 12.5f}, {30, 50}, {45, 87.5f}, {60, 100}}},
        {"RepeatRestartsFromTheCurrentState", nothing, [] { return Repeat::create(RotateBy::create(0.5f, 90), 3); },
         rotation, {{15, 45}, {45, 135}, {75, 225}, {90, 270}}},
        {"SpawnRunsItsActionsTogether", nothing,
         [] { return Spawn::create({MoveBy::create(1.0f, Vec2(0, 100)), RotateBy::create(0.5f, 60)}); },
         rotation, {{15, 30}, {30, 60}, {60, 60}}},
    };
}

class TimedActionTest : public ActionFixture {};

TEST_F(TimedActionTest, EachActionIsAtItsStateAtChosenTimesAndEndsExactly) {
    for (const TimedCase& c : timedCases()) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so no state carries over from the one before.
        Node* n = Node::create();
        scene->addChild(n);
        c.setUp(n);
        n->runAction(c.make());
        int done = 0;
        for (const Sample& s : c.samples) {
            // Turns the absolute frame into the steps still to run: samples at 15, 30 and 60 run
            // 15, 15 and 30 frames.
            frames(s.frame - done);
            done = s.frame;
            // The last sample is recognised by its address, which works only while the loop takes
            // the samples by reference.
            if (&s == &c.samples.back()) {
                EXPECT_EQ(c.read(n), s.value) << "at frame " << s.frame;
            } else {
                // The tolerance grows with the value to cover float error and opacity being a
                // whole number: a fade at 191.25 reads 191, and the allowance there is about 0.2.
                EXPECT_NEAR(c.read(n), s.value, 0.01f + 1e-3f * std::abs(s.value)) << "at frame " << s.frame;
            }
        }
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << "still running after its last sample";
        n->removeFromParent();
    }
}

TEST_F(TimedActionTest, FirstStepIsAFullFrameAndTheLastLandsOnTheEnd) {
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    EXPECT_EQ(node->getPositionX(), 0) << "running an action changes nothing before the next frame";
    frames(1);
    EXPECT_NEAR(node->getPositionX(), 1.0f, 1e-4f);
    // Now 59 frames have run. One frame fewer than the duration must leave the action unfinished,
    // and the next must finish it in spite of the rounding in sixty added steps.
    frames(58);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_LT(node->getPositionX(), 60.0f);
    frames(1);
    EXPECT_EQ(node->getPositionX(), 60.0f) << "sixty frames of 1.0f/60 finish a one-second action";
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimedActionTest, ActionStartedInsideAFrameFirstAdvancesInTheNext) {
    Node* other = Node::create();
    scene->addChild(other);
    // The callback runs within the action step of frame 1, so the move it starts belongs to frame
    // 2.
    node->runAction(CallFunc::create([other] { other->runAction(MoveBy::create(1.0f, Vec2(60, 0))); }));
    frames(1);
    EXPECT_EQ(other->getPositionX(), 0) << "started during this frame's action step";
    frames(1);
    EXPECT_NEAR(other->getPositionX(), 1.0f, 1e-4f);
}

TEST_F(TimedActionTest, SequenceCarriesOvershootIntoTheNextAction) {
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(50, 0)), MoveBy::create(0.5f, Vec2(50, 0))));
    const float expected[] = {40, 80, 100};
    for (float x : expected) {
        frames(1, 0.4f);
        EXPECT_NEAR(node->getPositionX(), x, 1e-3f);
    }
    EXPECT_EQ(node->getPositionX(), 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(TimedActionTest, SequenceCallbacksFireInOrderInTheFrameThatReachesThem) {
    std::vector<std::pair<std::string, unsigned>> calls;
    auto mark = [&](const char* name) {
        return CallFunc::create([&calls, name, this] { calls.push_back({name, director->getTotalFrames()}); });
    };
    // Read before the sequence runs, as the base for the expected frame numbers.
    unsigned first = director->getTotalFrames();
    node->runAction(Sequence::create({mark("a"), DelayTime::create(0.5f), mark("b"), mark("c"),
                                      MoveBy::create(0.25f, Vec2(10, 0)), mark("d")}));
    // The callbacks are due at 0, 0.5 and 0.75 s, which are frames 1, 30 and 45. b and c share a
    // frame because an instant takes no time.
    frames(60);
    // getTotalFrames counts finished frames, so the frame k after the run reads first + k - 1.
    std::vector<std::pair<std::string, unsigned>> want = {
        {"a", first}, {"b", first + 29}, {"c", first + 29}, {"d", first + 44}};
    EXPECT_EQ(calls, want);
}

TEST_F(TimedActionTest, SeveralCallbacksPassedInOneLongStepAllFireInOrder) {
    std::string order;
    auto add = [&order](char c) { return CallFunc::create([&order, c] { order += c; }); };
    node->runAction(Sequence::create(DelayTime::create(0.1f), add('a'), DelayTime::create(0.1f), add('b'),
                                     DelayTime::create(0.5f), add('c')));
    // The step to 0.4 s passes a at 0.1 s and b at 0.2 s. c is due at 0.7 s, so it waits for the
    // step that ends at 0.8 s.
    frames(1, 0.4f);
    EXPECT_EQ(order, "ab");
    frames(1, 0.4f);
    EXPECT_EQ(order, "abc");
}

TEST_F(TimedActionTest, SpawnLastsAsLongAsItsLongestAction) {
    bool after = false;
    node->runAction(Sequence::create(Spawn::create(FadeTo::create(0.5f, 0), MoveBy::create(1.0f, Vec2(60, 0))),
                                     CallFunc::create([&after] { after = true; })));
    frames(30);
    EXPECT_EQ(node->getOpacity(), 0) << "the short action ends on time";
    EXPECT_FALSE(after);
    // Frame 59, the last one in which the longer action still runs and holds back the callback
    // behind the spawn.
    frames(29);
    EXPECT_FALSE(after);
    frames(1);
    EXPECT_TRUE(after);
    EXPECT_EQ(node->getPositionX(), 60.0f);
}

// A round goes out 100 points and back in 1 s, so its net movement is zero and later rounds start
// from 0 again. At 0.8 s the node is 0.3 s into the way back: 100 - 60 = 40.
TEST_F(TimedActionTest, RepeatForeverWrapsCarryingOvershoot) {
    node->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), MoveBy::create(0.5f, Vec2(-100, 0)))));
    // Time 0.4, 0.8, 1.2 (0.2 into the second round), 1.6, 2.0 (a round boundary), 2.4.
    const float expected[] = {80, 40, 40, 80, 0, 80};
    for (float x : expected) {
        frames(1, 0.4f);
        EXPECT_NEAR(node->getPositionX(), x, 1e-3f);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(TimedActionTest, RepeatForeverKeepsTurningForLongRuns) {
    node->runAction(RepeatForever::create(RotateBy::create(1.0f, 180)));
    frames(600);
    // Ten rounds of 180 degrees. One frame is 3 degrees, so the small tolerance allows float error
    // but not a frame lost or gained at a round boundary.
    EXPECT_NEAR(node->getRotation(), 1800.0f, 0.05f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

// An instant has no duration to use up the time of a step, so the repeat must run it once and
// leave the rest to the next frame instead of looping on.
TEST_F(TimedActionTest, RepeatForeverOfAnInstantRunsOnceAFrame) {
    int calls = 0;
    node->runAction(RepeatForever::create(CallFunc::create([&calls] { ++calls; })));
    frames(5);
    EXPECT_EQ(calls, 5);
}

TEST_F(TimedActionTest, EaseInsideSequenceAndSequenceInsideEase) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
        // The x position after 30 of the 60 frames; both cases end at 200.
        float atHalf;
    };
    const Case cases[] = {
        {"eased move then a plain one",
         [] {
             // The ease covers just the first move, which is complete at half time, so the node
             // stands at 100 whatever the curve was.
             return Sequence::create(EaseIn::create(MoveBy::create(0.5f, Vec2(100, 0)), 2),
                                     MoveBy::create(0.5f, Vec2(100, 0)));
         },
         100},
        {"a sequence eased as a whole",
         [] {
             // Here the ease bends the time of the whole sequence: at half time it gives 0.5^2 =
             // 0.25, which is halfway through the first move, 50 points.
             return EaseIn::create(
                 Sequence::create(MoveBy::create(0.5f, Vec2(100, 0)), MoveBy::create(0.5f, Vec2(100, 0))), 2);
         },
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(c.make());
        frames(30);
        EXPECT_NEAR(n->getPositionX(), c.atHalf, 0.05f);
        frames(30);
        EXPECT_EQ(n->getPositionX(), 200.0f);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(TimedActionTest, CloneRunsTheSameWayIndependently) {
    int calls = 0;
    Sequence* original = Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), CallFunc::create([&calls] { ++calls; }),
                                          ScaleTo::create(0.25f, 2));
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(original);
    frames(15);
    // Cloned while the original is 15 frames in. The clone has to start from the beginning and
    // take over none of that progress.
    other->runAction(original->clone());
    // Frame 45: the original has finished its 0.75 s, while the clone has run 30 frames, so its
    // move is done and its scaling has not begun.
    frames(30);
    EXPECT_EQ(node->getPositionX(), 30.0f);
    EXPECT_EQ(node->getScale(), 2.0f);
    EXPECT_EQ(other->getPositionX(), 30.0f);
    EXPECT_NEAR(other->getScale(), 1.0f, 1e-3f) << "the clone started 15 frames later";
    frames(15);
    EXPECT_EQ(other->getScale(), 2.0f);
    // Both callbacks count in the same variable, one call from the original and one from the
    // clone.
    EXPECT_EQ(calls, 2);
}

// MoveBy has to add its share to the current position rather than set start plus offset. With 15
// points moved, 1000 added from outside and 45 points to go, x ends at 1060; a move that wrote
// absolute positions would lose the 1000.
TEST_F(TimedActionTest, MoveByStacksWithOtherMovement) {
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 30)));
    frames(15);
    node->setPositionX(node->getPositionX() + 1000);  // something else moves it meanwhile
    frames(45);
    EXPECT_NEAR(node->getPositionX(), 1060.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 30.0f, 1e-4f);
}

TEST_F(TimedActionTest, VisibilityAndRemovalInstants) {
    Node* child = Node::create();
    scene->addChild(child);
    // Due times are 0 s for hiding, 0.5 s for showing and 1.0 s for removal, which are frames 1,
    // 30 and 60.
    child->runAction(Sequence::create(Hide::create(), DelayTime::create(0.5f), Show::create(), DelayTime::create(0.5f),
                                      RemoveSelf::create()));
    frames(1);
    EXPECT_FALSE(child->isVisible());
    frames(29);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->getParent(), scene);
    // The child may be gone after these frames, so the check below asks the scene and not the
    // child.
    frames(30);
    EXPECT_EQ(scene->getChildrenCount(), 1u) << "only the fixture's node is left";
}

TEST_F(TimedActionTest, BadDurationsAndMissingActionsAreRefusedSafely) {
    MoveBy* negative = MoveBy::create(-1.0f, Vec2(10, 0));
    EXPECT_EQ(negative->getDuration(), 0.0f);
    // NaN compares false with every number, so a plain test for a duration below zero would let it
    // through.
    FadeTo* nan = FadeTo::create(std::nanf(""), 0);
    EXPECT_EQ(nan->getDuration(), 0.0f);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    // The null entry is skipped: two actions of 0.5 s remain, and the duration is their sum.
    Sequence* seq = Sequence::create({MoveBy::create(0.5f, Vec2(10, 0)), nullptr, FadeTo::create(0.5f, 0)});
    EXPECT_EQ(seq->getActions().size(), 2u);
    EXPECT_EQ(seq->getDuration(), 1.0f);
    node->runAction(seq);
    // Runs beside the sequence on the same node. Its 10 points come in the first frame and add to
    // the sequence's 10, which makes 20.
    node->runAction(negative);
    frames(60);
    EXPECT_EQ(node->getPositionX(), 20.0f) << "a zero-length move jumps to its end on its first step";
    EXPECT_EQ(node->getOpacity(), 0);
}

}  // namespace
