// Driving the pillow with touches: direction, speed ramp, braking, limits, fingers and the whistle motor.
#include <algorithm>

#include "SkeletonAnimation.h"
#include "engine/nodes/Sprite.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using PillowTest = GameSceneTest;

// The body's position is in physics units; one unit is 500 pixels of the node's position.
float pillowX(GameScene* g) { return g->pillowBody->GetPosition().x; }

TEST_F(PillowTest, HoldingAHalfDrivesThePillowToItsLimitAndMirrorsTheMotor) {
    struct Case {
        float touchX;
        float limit;
        bool flipped;
    };
    // The right limit is 1897 / 500 = 3.794 units and the left one 0.9 units, or 450 pixels. The
    // third case touches the exact middle, x = 1136, which belongs to the right half.
    const Case cases[] = {{kW - 10, (kW - 375) / 500, false}, {10, 0.9f, true}, {kW / 2, (kW - 375) / 500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touchX);
        startGame(1, 0);  // tutorial: no creature gets in the way
        touches()->touchBegan(1, qe::Vec2(c.touchX, 300));
        frames(120);
        EXPECT_FLOAT_EQ(pillowX(game), c.limit);
        EXPECT_FLOAT_EQ(game->pillowNode->getPositionX(), pillowX(game) * 500);
        EXPECT_FLOAT_EQ(game->pillowNode->getPositionY(), 262.5f);
        EXPECT_EQ(game->motorSprite->isFlippedX(), c.flipped);
        touches()->touchEnded(1, qe::Vec2(c.touchX, 300));
        // Ten frames outlast the braking ramp, so the flip is checked on a pillow at rest.
        frames(10);
        EXPECT_EQ(game->motorSprite->isFlippedX(), c.flipped) << "stays as it last moved";
    }
}

// No touch is made here: a new run already has the pillow moving left. At 8 per second even full
// speed is gone after 7.5 frames, so 8 frames are enough to stop it.
TEST_F(PillowTest, StartsByGlidingLeftThenStops) {
    startGame(1, 0);
    float start = pillowX(game);
    frames(8);
    float stopped = pillowX(game);
    EXPECT_LT(stopped, start);
    EXPECT_FLOAT_EQ(game->pillowSpeed, 0);
    frames(20);
    EXPECT_FLOAT_EQ(pillowX(game), stopped);
}

TEST_F(PillowTest, SpeedRampsAtEightPerSecondAndABriefTapNeverReachesFullSpeed) {
    startGame(1, 0);
    // Lets the opening glide end, so that the ramp measured below starts from zero.
    frames(10);
    touches()->touchBegan(1, qe::Vec2(kW - 100, 300));
    float top = 0;
    for (int i = 0; i < 3; ++i) {
        frame();
        top = std::max(top, game->pillowSpeed);
    }
    // Three frames give 3 * 8 / 60 = 0.4 of full speed.
    EXPECT_NEAR(top, 3 * 8 * kDt, 1e-5);
    touches()->touchEnded(1, qe::Vec2(kW - 100, 300));
    EXPECT_TRUE(game->braking);
    float x = pillowX(game);
    frame();
    EXPECT_GT(pillowX(game), x) << "it glides on while braking";
    // The 0.4 runs down at the same rate it was built up, so these frames and the one before them
    // reach zero.
    frames(3);
    EXPECT_FLOAT_EQ(game->pillowSpeed, 0);
    x = pillowX(game);
    frame();
    EXPECT_FLOAT_EQ(pillowX(game), x);

    // Full speed: 6.25 m/s times timeScale, reached within 0.125 s.
    touches()->touchBegan(2, qe::Vec2(10, 300));
    // Eight frames would add up to 1.067, so the exact 1 also shows that the speed is capped.
    frames(8);
    EXPECT_FLOAT_EQ(game->pillowSpeed, 1);
    x = pillowX(game);
    frame();
    // The pillow now moves left, so the old position minus the new one is the positive distance.
    EXPECT_NEAR(x - pillowX(game), 6.25f * game->timeScale * kDt, 1e-4);
}

// A finger picks the direction when it lands, not when it moves or lifts. Lifting lowers
// touchCount, and braking starts when the count reaches zero, so finger 1 keeps the pillow going
// right although it lies on the left half.
TEST_F(PillowTest, LatestFingerSetsDirectionAndBrakingWaitsForTheLastOne) {
    startGame(1, 0);
    touches()->touchBegan(1, qe::Vec2(100, 300));
    EXPECT_FALSE(game->movingRight);
    touches()->touchBegan(2, qe::Vec2(kW - 100, 300));
    EXPECT_TRUE(game->movingRight);
    EXPECT_EQ(game->touchCount, 2);
    touches()->touchMoved(2, qe::Vec2(100, 300));
    EXPECT_TRUE(game->movingRight) << "sliding across the middle changes nothing";
    touches()->touchEnded(2, qe::Vec2(100, 300));
    EXPECT_FALSE(game->braking);
    EXPECT_TRUE(game->movingRight);
    touches()->touchEnded(1, qe::Vec2(100, 300));
    EXPECT_TRUE(game->braking);
    EXPECT_EQ(game->touchCount, 0);
}

TEST_F(PillowTest, CancelledTouchCountsAsLiftedButIsNoTutorialTap) {
    startGame(1, 0);
    ASSERT_EQ(game->tutorialStep, 1);
    touches()->touchBegan(1, qe::Vec2(kW - 100, 300));
    // With a second finger down, the first cancel must lower the count without braking; the second
    // cancel then has to brake.
    touches()->touchBegan(2, qe::Vec2(kW - 50, 300));
    touches()->touchCancelled(1, qe::Vec2(kW - 100, 300));
    EXPECT_EQ(game->touchCount, 1);
    EXPECT_FALSE(game->braking);
    touches()->touchCancelled(2, qe::Vec2(kW - 50, 300));
    EXPECT_EQ(game->touchCount, 0);
    EXPECT_TRUE(game->braking);
    EXPECT_EQ(game->tutorialStep, 1);
}

TEST_F(PillowTest, PillowStaysWhereItWasAfterTheRunEnds) {
    startGame(1, 0);
    touches()->touchBegan(1, qe::Vec2(kW - 100, 300));
    frames(5);
    // The finger is still down, so without the end of the run the pillow would go on moving right.
    game->gameOver = true;
    float x = pillowX(game);
    frames(5);
    EXPECT_FLOAT_EQ(pillowX(game), x);
}

TEST_F(PillowTest, WhistleMotorPlaysItsDirectionOnEveryTouchOthersHaveNone) {
    for (int push : {0, 3, 5}) {
        SCOPED_TRACE(push);
        startGame(1, 0, [push](GlobalManager* gm) { gm->selectedPush = push; });
        // The cast gives null both for a missing child and for one of another type, so the null
        // check below covers either case.
        auto* whistle = dynamic_cast<qe::SkeletonAnimation*>(game->motorSprite->getChildByName("whistle"));
        if (push != 3) {
            EXPECT_EQ(whistle, nullptr);
            EXPECT_EQ(game->motorSprite->getOpacity(), 255);
            continue;
        }
        ASSERT_NE(whistle, nullptr);
        // The sprite itself is fully transparent when the whistle skeleton stands in for it.
        EXPECT_EQ(game->motorSprite->getOpacity(), 0);
        touches()->touchBegan(1, qe::Vec2(10, 300));
        // No frame runs between touch and check: the touch handler itself must switch the
        // animation.
        EXPECT_EQ(whistle->getCurrentAnimation(0), "left");
        touches()->touchEnded(1, qe::Vec2(10, 300));
        touches()->touchBegan(2, qe::Vec2(kW - 10, 300));
        EXPECT_EQ(whistle->getCurrentAnimation(0), "right");
    }
}

}  // namespace
}  // namespace gametest
