// Nuts in a run: their rhythm, the setting, the catch by the pillow and their removal.
#include "NutNode.h"
#include "SkeletonAnimation.h"
#include "engine/nodes/Label.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using NutTest = GameSceneTest;

// Nothing steps the nut between createNewNut and the checks, so its height is still exactly the
// starting one. One nut could land in the range by luck, so thirty are sampled.
TEST_F(NutTest, NewNutStartsAboveTheTopOverTheMiddleHalf) {
    startGame(1);
    for (int i = 0; i < 30; ++i) {
        game->createNewNut();
        qe::Vec2 p = game->nutNodes.back()->rootNode->getPosition();
        EXPECT_GE(p.x, 0.25f * kW);
        EXPECT_LE(p.x, 0.75f * kW);
        EXPECT_EQ(p.y, kH + 200);
        EXPECT_EQ(game->nutNodes.back()->rootNode->getParent(), game->gameLayer);
    }
}

// A catch needs both limits at once, and a miss must leave the counters, the sound and the roll
// animation untouched.
TEST_F(NutTest, CatchNeedsDistanceBelow200AndHeightDifferenceBelow50) {
    struct Case {
        float dx, dy;
        bool caught;
    };
    // The first offset is about 117 points away but 60 high, so height alone rejects it; the third
    // is level enough but over 200 away. The last sits exactly on 50, which already counts as a
    // miss.
    const Case cases[] = {{100, 60, false}, {100, 40, true}, {210, 10, false}, {-150, -45, true}, {0, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        startGame(1);
        holdCannon();
        frames(10);  // the pillow has glided to a stop
        game->createNewNut();
        NutNode* nut = game->nutNodes.back();
        qe::Vec2 pillow = game->pillowNode->getPosition();
        // updateNuts moves the nut before it tests the distance, so the start is raised by one
        // step, about 8.3 points at a timeScale of 1. Without this the nut would be tested lower
        // than the case says.
        float fall = kDt * 500 * game->timeScale;
        nut->rootNode->setPosition(pillow.x + c.dx, pillow.y + c.dy + fall);
        int nutsBefore = GlobalManager::getInstance()->nuts;
        game->updateNuts(kDt);
        EXPECT_EQ(game->nutNodes.empty(), c.caught);
        EXPECT_EQ(game->nutsCollected, c.caught ? 1 : 0);
        EXPECT_EQ(GlobalManager::getInstance()->nuts, nutsBefore + (c.caught ? 1 : 0));
        EXPECT_EQ(effectsPlayed("corn/"), c.caught ? 1 : 0);
        EXPECT_EQ(game->nutCounter->getCurrentAnimation(0), c.caught ? "roll" : "");
        // The counter's text is hidden while the roll plays and is back, with the new total,
        // within 30 frames.
        EXPECT_EQ(game->nutText->isVisible(), !c.caught);
        if (c.caught) {
            frames(30);
            EXPECT_TRUE(game->nutText->isVisible());
            EXPECT_EQ(game->nutText->getString(), "1");
        }
    }
}

TEST_F(NutTest, NutsComeEveryThreeGameSecondsOnlyWithTheSettingOn) {
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        startGame(1, 3, [on](GlobalManager* gm) { gm->nutsOn = on; });
        holdCannon();
        int spawned = 0;
        size_t last = 0;
        float scaled = 0;
        while (scaled < 10) {
            // The scale is read before the frame that uses it, so the sum follows the game's own
            // clock. Ten game seconds hold the spawns just after 3, 6 and 9.
            scaled += game->timeScale * kDt;
            frame();
            if (game->nutNodes.size() > last) ++spawned;
            last = game->nutNodes.size();
        }
        EXPECT_EQ(spawned, on ? 3 : 0);
        // Checked for both settings: with nuts off the timer must not pile up beyond 3 either.
        EXPECT_LT(game->nutTimer, 3);
    }
}

TEST_F(NutTest, FirstNutComesThreeGameSecondsAfterTheTutorial) {
    startGame(1, 0);
    frames(120);
    // One touch on each half of the screen finishes the tutorial, which the loop below waits for.
    touches()->touchBegan(1, qe::Vec2(kW - 300, 400));
    touches()->touchEnded(1, qe::Vec2(kW - 300, 400));
    touches()->touchBegan(2, qe::Vec2(300, 400));
    touches()->touchEnded(2, qe::Vec2(300, 400));
    for (int i = 0; i < 100 && game->tutorialActive; ++i) frame();
    ASSERT_FALSE(game->tutorialActive);
    ASSERT_TRUE(game->nutNodes.empty());
    holdCannon();
    // Counting starts from what the timer already holds, as frames may have run since the tutorial
    // ended.
    float scaled = game->nutTimer;
    float step = 0;
    while (game->nutNodes.empty() && scaled < 10) {
        step = game->timeScale * kDt;
        frame();
        scaled += step;
    }
    ASSERT_EQ(game->nutNodes.size(), 1u);
    EXPECT_GT(scaled, 3);
    // The spawn comes on the first frame that passes 3, so the overshoot is at most that frame's
    // step; the small extra allows for float rounding.
    EXPECT_LE(scaled - 3, step + 1e-5f);
}

TEST_F(NutTest, MissedNutIsRemovedBelowMinus500WithoutReward) {
    startGame(1);
    holdCannon();
    game->createNewNut();
    qe::Node* root = game->nutNodes.back()->rootNode;
    // One step of about 8 points at a timeScale of 1 takes it from -499 past the -500 limit.
    root->setPosition(100, -499);  // far from the pillow
    size_t children = game->gameLayer->getChildrenCount();
    game->updateNuts(kDt);
    EXPECT_TRUE(game->nutNodes.empty());
    EXPECT_EQ(game->gameLayer->getChildrenCount(), children - 1);
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 0);
}

}  // namespace
}  // namespace gametest
