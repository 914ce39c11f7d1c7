// The tutorial: when it shows, the order of its taps, the end-location rule, and what it holds back.
#include <utility>
#include <vector>

#include "engine/nodes/Sprite.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using TutorialTest = GameSceneTest;

// The counts sit on both sides of the limit: 2 is the last that shows the hints, 3 the first that
// does not. After 60 frames, shots exist only in the runs without a tutorial.
TEST_F(TutorialTest, ShowsOnlyWhileTheLifetimeRescueCountIsAtMostTwo) {
    for (int rescues : {0, 2, 3, 10}) {
        SCOPED_TRACE(rescues);
        startGame(1, rescues);
        bool shown = rescues <= 2;
        EXPECT_EQ(game->tutorialActive, shown);
        EXPECT_EQ(game->tutorialStep, shown ? 1 : 0);
        EXPECT_EQ(game->tutorialLeft != nullptr, shown);
        EXPECT_EQ(game->tutorialRight != nullptr, shown);
        if (shown) {
            EXPECT_EQ(game->tutorialLeft->getOpacity(), 50);
            EXPECT_EQ(game->tutorialLeft->getAnchorPoint(), qe::Vec2(0, 0));
            EXPECT_EQ(game->tutorialRight->getAnchorPoint(), qe::Vec2(1, 0));
            EXPECT_EQ(game->tutorialRight->getPosition(), qe::Vec2(kW, 0));
            // Step 1 waits for a right tap, so the right hint is the animated one while the left
            // stands still at opacity 50.
            EXPECT_EQ(game->tutorialRight->getNumberOfRunningActions(), 1u);
            EXPECT_EQ(game->tutorialLeft->getNumberOfRunningActions(), 0u);
        }
        frames(60);
        EXPECT_EQ(game->shotCount > 0, !shown);
    }
}

TEST_F(TutorialTest, StepsAdvanceOnlyOnRightThenLeftByWhereTheFingerLifts) {
    using Tap = std::pair<float, float>;  // x where the finger goes down, x where it lifts
    struct Case {
        const char* name;
        std::vector<Tap> taps;
        int step;
    };
    const float L = 300, R = kW - 300, M = kW / 2;
    const std::vector<Case> cases = {
        {"left first does nothing", {{L, L}}, 1},
        {"right", {{R, R}}, 2},
        {"right then left", {{R, R}, {L, L}}, 3},
        {"left, right, right, left", {{L, L}, {R, R}, {R, R}, {L, L}}, 3},
        {"down right, lift left counts as left", {{R, R}, {R, L}}, 3},
        {"down left, lift right counts as right", {{L, R}}, 2},
        {"middle line is neither side at step 1", {{M, M}}, 1},
        {"middle line is neither side at step 2", {{R, R}, {M, M}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startGame(1, 0);
        int id = 1;
        // Each tap gets a fresh touch id and a frame of its own, so a later tap meets the step the
        // earlier one left. The side is read at the lift: {R, R} moves step 1 to 2, then {R, L}
        // moves it to 3.
        for (const Tap& t : c.taps) {
            touches()->touchBegan(id, qe::Vec2(t.first, 400));
            touches()->touchEnded(id, qe::Vec2(t.second, 400));
            ++id;
            frame();
        }
        EXPECT_EQ(game->tutorialStep, c.step);
        if (c.step == 2) {
            EXPECT_EQ(game->tutorialRight->getOpacity(), 50);
            EXPECT_EQ(game->tutorialRight->getNumberOfRunningActions(), 0u);
            EXPECT_EQ(game->tutorialLeft->getNumberOfRunningActions(), 1u);
        }
    }
}

TEST_F(TutorialTest, NothingIsFiredOrDroppedUntilTheHintsHaveFadedThenTheCannonWaitsOneInterval) {
    startGame(1, 0);
    frames(600);
    EXPECT_EQ(game->shotCount, 0);
    EXPECT_TRUE(game->nutNodes.empty());
    EXPECT_FLOAT_EQ(game->shotTimer, 0);
    EXPECT_FLOAT_EQ(game->nutTimer, 0);
    EXPECT_NEAR(game->elapsedTime, 10, 0.001f) << "the ramp's clock runs during the tutorial";

    // No frame runs between these two taps, so the step goes from 1 to 3 at once and the loop
    // below counts the fade from its first frame.
    touches()->touchBegan(1, qe::Vec2(kW - 300, 400));
    touches()->touchEnded(1, qe::Vec2(kW - 300, 400));
    touches()->touchBegan(2, qe::Vec2(300, 400));
    touches()->touchEnded(2, qe::Vec2(300, 400));
    ASSERT_EQ(game->tutorialStep, 3);
    int fadeFrames = 0;
    // The cap of 100 ends the loop if the tutorial never finishes. The expected fade is about 30
    // frames, half a second at the rate implied above, where 600 frames take 10 seconds.
    while (game->tutorialActive && fadeFrames < 100) {
        // Taps during the fade-out change nothing.
        touches()->touchBegan(3, qe::Vec2(kW - 300, 400));
        touches()->touchEnded(3, qe::Vec2(kW - 300, 400));
        frame();
        ++fadeFrames;
        EXPECT_EQ(game->shotCount, 0);
    }
    EXPECT_EQ(game->tutorialStep, 3);
    EXPECT_NEAR(fadeFrames, 30, 1);
    EXPECT_EQ(game->tutorialLeft->getOpacity(), 0);
    EXPECT_EQ(game->tutorialRight->getOpacity(), 0);

    // The frame that ended the tutorial already counted towards the shot timer.
    float scaled = game->shotTimer;
    EXPECT_GT(scaled, 0);
    float seen = 0, step = 0;
    while (game->shotCount == 0 && scaled < 10) {
        // Interval and step are read before the frame, as the values in force when the shot falls
        // due. scaled keeps counting through the firing frame, so it must pass the interval by no
        // more than that one step.
        seen = game->shotInterval;
        step = game->timeScale * kDt;
        frame();
        scaled += step;
    }
    ASSERT_EQ(game->shotCount, 1);
    EXPECT_GT(scaled, seen);
    EXPECT_LE(scaled - seen, step + 1e-5f);
}

}  // namespace
}  // namespace gametest
