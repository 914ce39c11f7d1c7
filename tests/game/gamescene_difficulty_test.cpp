// The difficulty ramp over elapsed time, and the clock that drives it.
#include "gamescene_harness.h"

namespace gametest {
namespace {

using DifficultyTest = GameSceneTest;

// The table follows two straight lines. The speed is 0.5 + t / 360 up to 1 at 180 seconds; the
// interval is 1.7 - t / 60 down to 0.9 at 48 seconds, so at 30 seconds they give 0.58333 and 1.2.
TEST_F(DifficultyTest, SpeedAndShotIntervalFollowElapsedTime) {
    struct Case {
        float t, timeScale, shotInterval;
    };
    const Case cases[] = {
        {0, 0.5f, 1.7f},     {30, 0.58333f, 1.2f}, {48, 0.63333f, 0.9f},
        {60, 0.66667f, 0.9f}, {180, 1.0f, 0.9f},   {1000, 1.0f, 0.9f},
    };
    startGame(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        game->elapsedTime = c.t;
        game->updateDifficultParams(0);
        EXPECT_NEAR(game->timeScale, c.timeScale, 1e-5);
        EXPECT_NEAR(game->shotInterval, c.shotInterval, 1e-5);
        EXPECT_FALSE(game->volleyDone);
    }
}

TEST_F(DifficultyTest, ClockSumsFloatFrameTimesAlsoInTheTutorialAndAfterTheEnd) {
    startGame(1, 0);
    float sum = 0;
    for (int i = 0; i < 90; ++i) {
        frame();
        sum += kDt;
    }
    // Compared exactly on purpose: the same float additions in the same order give the same
    // rounding, while a clock kept in double would drift from this sum.
    EXPECT_EQ(game->elapsedTime, sum);
    EXPECT_TRUE(game->tutorialActive);
    game->gameOver = true;
    game->resultShown = true;  // keep the scene on stage
    frame();
    EXPECT_EQ(game->elapsedTime, sum + kDt);
    EXPECT_GT(game->timeScale, 0.5f);
}

}  // namespace
}  // namespace gametest
