// Posing without GL: timelines and curves, looping, holding, tracks, time scale, skins, the bone
// hierarchy and refusal of unknown names.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "skeleton/SkeletonState.h"
#include "skeleton_test_support.h"

using qe::SkeletonState;

namespace {

constexpr float kDt = 1.0f / 60;

// This is the angle relative to the parent bone, in degrees, not the world rotation. The bone is
// read unchecked, so the state must use the arm fixture.
float armRotation(const SkeletonState& s) { return s.findBone("arm")->rotation; }

// Many small steps add up rounding errors, which is why tests using this allow 0.01 degrees where
// a single update allows 0.001.
void runFrames(SkeletonState& s, int frames) {
    for (int i = 0; i < frames; ++i) s.update(kDt);
}

// The index comes from the shared data and is also valid for the state's own slot list.
int slotIndex(const SkeletonState& s, const char* name) { return s.data().findSlot(name); }

}  // namespace

TEST(SkeletonStateCurves, BoneRotationFollowsTheCurveOfTheKey) {
    struct Case {
        const char* animation;
        float time;
        float angle;
    };
    // All turns go from 0 to 90 degrees in 1 s. The eased values are quadratic: easeIn at 0.5
    // gives 90 * 0.25 = 22.5, easeOut 90 * 0.75 = 67.5, and easeInOut at 0.25 gives 90 * 2 *
    // 0.0625 = 11.25. A stepped key holds its value until the next key's time is reached.
    const Case cases[] = {
        {"turn_linear", 0.5f, 45.0f},       {"turn_linear", 0.25f, 22.5f},
        {"turn_stepped", 0.5f, 0.0f},       {"turn_stepped", 0.99f, 0.0f},
        {"turn_stepped", 1.0f, 90.0f},      {"turn_easeIn", 0.5f, 22.5f},
        {"turn_easeOut", 0.5f, 67.5f},      {"turn_easeInOut", 0.25f, 11.25f},
        {"turn_easeInOut", 0.75f, 78.75f},  {"turn_easeInOut", 0.5f, 45.0f},
    };
    for (const Case& c : cases) {
        // A new state for each case makes c.time the absolute time in the animation.
        SkeletonState s(sktest::armData());
        ASSERT_TRUE(s.setAnimation(0, c.animation, false));
        s.update(c.time);
        EXPECT_NEAR(armRotation(s), c.angle, 1e-3f) << c.animation << " at " << c.time;
    }
}

TEST(SkeletonStateCurves, FixedFramesReachTheHalfwayAngle) {
    SkeletonState s(sktest::armData());
    s.setAnimation(0, "turn_linear", false);
    runFrames(s, 30);
    EXPECT_NEAR(armRotation(s), 45.0f, 0.01f);
}

TEST(SkeletonStateCurves, TranslateAddsToSetupAndScaleMultipliesIt) {
    struct Case {
        float time;
        float x, y, scaleX, scaleY;
    };
    // The arm's setup is x 16, y 0, scale 1; the last key is at 1 s of a 2 s animation.
    const Case cases[] = {{0.0f, 16, 0, 1, 1}, {0.5f, 21, -2, 1.5f, 2}, {1.5f, 26, -4, 2, 3}};
    // At 0.5 s half of the (10, -4) translation is added, giving 16 + 5 = 21 and 0 - 2 = -2, and
    // the scale is halfway from 1 to (2, 3). At 1.5 s the last key is past and its values hold.
    for (const Case& c : cases) {
        SkeletonState s(sktest::armData());
        s.setAnimation(0, "stretch", false);
        s.update(c.time);
        const qe::BonePose& arm = *s.findBone("arm");
        EXPECT_NEAR(arm.x, c.x, 1e-4f) << c.time;
        EXPECT_NEAR(arm.y, c.y, 1e-4f) << c.time;
        EXPECT_NEAR(arm.scaleX, c.scaleX, 1e-4f) << c.time;
        EXPECT_NEAR(arm.scaleY, c.scaleY, 1e-4f) << c.time;
    }
}

TEST(SkeletonStatePlayback, LoopingWrapsAndNonLoopingHoldsItsLastPose) {
    SkeletonState looping(sktest::armData());
    looping.setAnimation(0, "turn_linear", true);
    // The turn lasts 1 s, so 1.25 s wraps to 0.25 s: 90 * 0.25 = 22.5 degrees.
    looping.update(1.25f);
    EXPECT_NEAR(armRotation(looping), 22.5f, 1e-3f);
    runFrames(looping, 30);  // another 0.5 s: 1.75 s in, three quarters into the second turn
    EXPECT_NEAR(armRotation(looping), 67.5f, 0.01f);
    EXPECT_FALSE(looping.isComplete(0));
    // The track stores the wrapped time, so it stays below the duration however long the loop
    // runs.
    EXPECT_LT(looping.track(0)->time, 1.0f);

    SkeletonState once(sktest::armData());
    once.setAnimation(0, "turn_linear", false);
    once.update(1.25f);
    EXPECT_FLOAT_EQ(armRotation(once), 90.0f);
    EXPECT_TRUE(once.isComplete(0));
    // Five more seconds must not move the held pose, and the finished animation stays on its
    // track.
    runFrames(once, 300);
    EXPECT_FLOAT_EQ(armRotation(once), 90.0f);
    EXPECT_EQ(once.currentAnimation(0), "turn_linear");
}

TEST(SkeletonStatePlayback, SettingAnAnimationRestartsItAndPosesAtOnce) {
    SkeletonState s(sktest::armData());
    s.setAnimation(0, "stretch", false);
    s.update(1.0f);
    ASSERT_NEAR(s.findBone("arm")->x, 26, 1e-4f);
    // Setting the animation that is already playing is not ignored: it starts again from 0.
    s.setAnimation(0, "stretch", false);
    EXPECT_FLOAT_EQ(s.track(0)->time, 0.0f);
    // No update() has run since, so setAnimation itself must have posed the bones.
    EXPECT_NEAR(s.findBone("arm")->x, 16, 1e-4f);
}

TEST(SkeletonStatePlayback, TimeScaleThreeRunsThreeTimesAsFast) {
    SkeletonState fast(sktest::armData()), normal(sktest::armData());
    // The scale is set before the animation starts and has to survive that start.
    fast.setTimeScale(3.0f);
    fast.setAnimation(0, "turn_linear", false);
    normal.setAnimation(0, "turn_linear", false);
    runFrames(fast, 10);
    runFrames(normal, 30);
    EXPECT_NEAR(armRotation(fast), armRotation(normal), 1e-3f);
    EXPECT_NEAR(armRotation(fast), 45.0f, 0.01f);
}

TEST(SkeletonStatePlayback, BadFrameTimesDoNotMoveTheTracks) {
    // Looping makes these harder: wrapping an infinite or NaN time gives NaN, which the track
    // could not recover from.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f};
    for (float dt : bad) {
        SkeletonState s(sktest::armData());
        s.setAnimation(0, "turn_linear", true);
        s.update(0.5f);
        s.update(dt);
        EXPECT_FLOAT_EQ(s.track(0)->time, 0.5f) << dt;
        EXPECT_NEAR(armRotation(s), 45.0f, 1e-3f) << dt;
    }
}

TEST(SkeletonStateTracks, LaterTrackOverridesOnlyWhatItsTimelinesTouch) {
    SkeletonState s(sktest::armData());
    s.setAnimation(0, "stretch", false);
    s.setAnimation(1, "wave", true);  // rotates the arm to 30, leaves translation and scale alone
    // At 0.5 s track 0 alone would give x 21 and scale 1.5 with no rotation, so the 30 degrees can
    // only come from track 1.
    s.update(0.5f);
    EXPECT_NEAR(armRotation(s), 30.0f, 1e-4f);
    EXPECT_NEAR(s.findBone("arm")->x, 21.0f, 1e-4f);
    EXPECT_NEAR(s.findBone("arm")->scaleX, 1.5f, 1e-4f);

    // Track 0 is set last here, which shows that the track index decides the order, not the order
    // of the calls.
    s.setAnimation(0, "turn_linear", false);
    s.update(0.5f);
    EXPECT_NEAR(armRotation(s), 30.0f, 1e-4f) << "track 1 is applied after track 0";
    // Track 0 had reached 45 degrees underneath. It shows at once, because clearing a track poses
    // the skeleton again without an update().
    s.clearTrack(1);
    EXPECT_NEAR(armRotation(s), 45.0f, 1e-3f);
    EXPECT_EQ(s.currentAnimation(1), "");
    s.clearTrack(0);
    EXPECT_NEAR(armRotation(s), 0.0f, 1e-4f) << "no track left: the setup pose";
}

TEST(SkeletonStateHierarchy, ChildBoneFollowsItsParent) {
    struct Case {
        const char* animation;
        float time;
        float scale;
        qe::Vec2 hand;
        float handRotation;
    };
    // Hand sits 10 along the arm, which sits 16 along the root.
    const Case cases[] = {
        {nullptr, 0, 1, {26, 0}, 0},
        {"turn_linear", 1.0f, 1, {16, 10}, 90},
        {"turn_linear", 0.5f, 1, {16 + 7.0710678f, 7.0710678f}, 45},
        {"stretch", 1.0f, 1, {46, -4}, 0},  // arm moved to (26, -4) and scaled 2 along x
        {"turn_linear", 1.0f, 0.5f, {8, 5}, 90},
    };
    // With the arm at 90 degrees the hand's offset (10, 0) becomes (0, 10), so it lands at (16,
    // 10). At 45 degrees each part is 10 * 0.7071. In the stretch case the arm's scale doubles the
    // offset: 26 + 20 = 46. The last case halves the positions to (8, 5) but keeps the angle.
    for (const Case& c : cases) {
        SkeletonState s(sktest::armData(), c.scale);
        // Without an animation, update() has no track to apply and must leave the setup pose.
        if (c.animation) s.setAnimation(0, c.animation, false);
        s.update(c.time);
        const qe::BonePose& hand = *s.findBone("hand");
        std::string label = std::string(c.animation ? c.animation : "setup") + " at " + std::to_string(c.time);
        EXPECT_NEAR(hand.worldPosition().x, c.hand.x, 1e-3f) << label;
        EXPECT_NEAR(hand.worldPosition().y, c.hand.y, 1e-3f) << label;
        EXPECT_NEAR(hand.worldRotation(), c.handRotation, 1e-3f) << label;
    }
}

TEST(SkeletonStateSlots, AttachmentTimelineSwitchesAndHides) {
    struct Case {
        float time;
        const char* hand;
        const char* badge;
    };
    // Before a timeline's first key the slot keeps its setup attachment (badge: none).
    const Case cases[] = {{0.1f, "fist", ""}, {0.3f, "open", ""}, {0.6f, "", "star"}, {0.8f, "fist", "star"}};
    for (const Case& c : cases) {
        SkeletonState s(sktest::armData());
        s.setAnimation(0, "wave", false);
        s.update(c.time);
        int hand = slotIndex(s, "hand"), badge = slotIndex(s, "badge");
        EXPECT_EQ(s.slotAttachmentName(hand), c.hand) << c.time;
        EXPECT_EQ(s.slotAttachmentName(badge), c.badge) << c.time;
        // A hidden slot has an empty name and a null attachment, and the two must agree.
        EXPECT_EQ(s.slotAttachment(hand) != nullptr, *c.hand != 0) << c.time;
        if (*c.hand) {
            EXPECT_EQ(s.slotAttachment(hand)->name, c.hand);
        }
    }
}

TEST(SkeletonStateSlots, ColourAndAlphaTimelinesInterpolate) {
    SkeletonState s(sktest::armData());
    // This reference is read again after update(), so the state has to change its slots in place
    // and not rebuild the list.
    const qe::Color4F& hand = s.slots()[slotIndex(s, "hand")].color;
    // 128 / 255 is about 0.502, and the tolerance is tight enough to tell it from the 0.5 the
    // timeline sets later.
    EXPECT_NEAR(hand.a, 128 / 255.0f, 1e-4f) << "setup colour";
    s.setAnimation(0, "fade", false);
    s.update(0.5f);
    const qe::Color4F& body = s.slots()[slotIndex(s, "body")].color;
    EXPECT_NEAR(body.r, 0.5f, 1e-4f);
    EXPECT_NEAR(body.g, 1.0f, 1e-4f);
    EXPECT_NEAR(body.b, 0.5f, 1e-4f);
    EXPECT_NEAR(body.a, 0.5f, 1e-4f);
    // Multiplying by the setup alpha would give about 0.25 instead.
    EXPECT_NEAR(hand.a, 0.5f, 1e-4f) << "alpha replaces the setup alpha";
    EXPECT_FLOAT_EQ(hand.r, 1.0f) << "an alpha timeline leaves the colour";
}

TEST(SkeletonStateSkins, NamedSkinFirstThenDefault) {
    SkeletonState s(sktest::armData());
    int body = slotIndex(s, "body"), hand = slotIndex(s, "hand");
    EXPECT_EQ(s.slotAttachment(body)->region, "body");
    ASSERT_TRUE(s.setSkin("green"));
    EXPECT_EQ(s.skinName(), "green");
    // The new skin applies at once, with no update() in between.
    EXPECT_EQ(s.slotAttachment(body)->region, "body_green");
    EXPECT_EQ(s.slotAttachment(hand)->region, "hand_fist") << "not in the green skin: the default one";
    s.setAnimation(0, "wave", false);
    s.update(0.3f);
    EXPECT_EQ(s.slotAttachment(hand)->region, "hand_open") << "timeline names resolve through the skins too";
    ASSERT_TRUE(s.setSkin("default"));
    EXPECT_EQ(s.slotAttachment(body)->region, "body");
}

TEST(SkeletonStateRefusals, UnknownNamesAreLoggedAndChangeNothing) {
    SkeletonState s(sktest::armData());
    s.setSkin("green");
    s.setAnimation(0, "turn_linear", true);
    s.update(0.5f);
    // Capturing starts after the valid calls, so only the refused ones are counted.
    sktest::LogCapture log;
    EXPECT_FALSE(s.setAnimation(0, "nope", false));
    // Track 2 has never been used, and a refused name must not create it: track(2) stays null
    // below.
    EXPECT_FALSE(s.setAnimation(2, "nope", false));
    EXPECT_FALSE(s.setSkin("purple"));
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "'nope'"), 2);
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "'purple'"), 1);
    EXPECT_EQ(s.currentAnimation(0), "turn_linear");
    EXPECT_EQ(s.track(2), nullptr);
    EXPECT_FLOAT_EQ(s.track(0)->time, 0.5f);
    // The refused call asked for no looping, so this shows that its flag was not taken over
    // either.
    EXPECT_TRUE(s.track(0)->loop);
    EXPECT_NEAR(armRotation(s), 45.0f, 1e-3f);
    EXPECT_EQ(s.skinName(), "green");
}

TEST(SkeletonStateRefusals, EmptySkeletonAnimatesNothingWithoutCrashing) {
    SkeletonState s;
    sktest::LogCapture log;
    EXPECT_FALSE(s.setAnimation(0, "fly", true));
    // The default skin exists even without any data, so choosing it succeeds where other names
    // would be refused.
    EXPECT_TRUE(s.setSkin("default"));
    s.update(kDt);
    s.setToSetupPose();
    EXPECT_TRUE(s.bones().empty());
    EXPECT_TRUE(s.slots().empty());
    // There are no slots, so index 0 is already out of range; the answer is null and an empty
    // name, not a read past the end.
    EXPECT_EQ(s.slotAttachment(0), nullptr);
    EXPECT_EQ(s.slotAttachmentName(0), "");
    EXPECT_EQ(log.countContaining("WARNING: SKELETON:", "'fly'"), 1);
}

TEST(SkeletonStateSetup, SetupPoseRestoresBonesAndSlots) {
    SkeletonState s(sktest::armData());
    s.setAnimation(0, "wave", false);
    // At this time the hand is hidden, the badge shows and the arm is turned, so bones and slots
    // both have something to restore.
    s.update(0.6f);
    ASSERT_EQ(s.slotAttachmentName(slotIndex(s, "hand")), "");
    s.setToSetupPose();
    EXPECT_FLOAT_EQ(armRotation(s), 0.0f);
    EXPECT_EQ(s.slotAttachmentName(slotIndex(s, "hand")), "fist");
    EXPECT_EQ(s.slotAttachmentName(slotIndex(s, "badge")), "");
    // World positions are recomputed too, not just the local values: 16 + 10 = 26.
    EXPECT_NEAR(s.findBone("hand")->worldPosition().x, 26.0f, 1e-4f);
}
