// Reduced motion wherever the game moves the screen: the run's end does not slide the screen, the
// cannon does not shake, and leaving the menu fades its banner and pillow where they stand; without
// it each moves as before.
#include <string>

#include "PlayerSettings.h"
#include "SkeletonAnimation.h"
#include "engine/nodes/Sprite.h"
#include "gamescene_harness.h"
#include "menu_harness.h"

namespace {

// Plays one scenario twice, with full motion and then with reducedMotion set, and compares node
// positions from before and after some frames. The full-motion pass proves that the scenario does
// move the nodes, so the reduced pass cannot succeed just because nothing happened.
struct Case {
    bool reduced;
    bool moves;
};
const Case kCases[] = {{false, true}, {true, false}};

class ReducedMotionRun : public gametest::GameSceneTest {
protected:
    // The settings are global to the process, so the reduced pass would otherwise carry over into
    // later tests.
    void TearDown() override { tq::Settings() = tq::PlayerSettings(); }
};

TEST_F(ReducedMotionRun, TheRunsEndAndTheCannonMoveOnlyWithoutIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reduced ? "reduced" : "full motion");
        tq::Settings().reducedMotion = c.reduced;
        startGame(3);
        frame();
        qe::Vec2 cannonAt = game->cannonSkeleton->getPosition();
        game->createNewActivePlayer();
        EXPECT_EQ(game->cannonSkeleton->getNumberOfRunningActions() > 0, c.moves) << "the recoil";
        frames(3);
        EXPECT_EQ(game->cannonSkeleton->getPosition() != cannonAt, c.moves);
        holdCannon();
        qe::Vec2 layerAt = game->gameLayer->getPosition(), backAt = game->backgroundLayer->getPosition();
        // Ends the run within the 20 frames; without the gameOver check, the reduced pass would
        // also hold for a run still going.
        addCreature(b2Vec2(1.5f, -0.01f), 1);
        frames(20);
        ASSERT_TRUE(game->gameOver);
        EXPECT_EQ(game->gameLayer->getPosition() != layerAt, c.moves);
        EXPECT_EQ(game->backgroundLayer->getPosition() != backAt, c.moves);
    }
}

using ReducedMotionMenu = menutest::LaunchTest;

TEST_F(ReducedMotionMenu, LeavingTheMenuFadesInsteadOfSliding) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reduced ? "reduced" : "full motion");
        launchToMenu();
        tq::Settings().reducedMotion = c.reduced;
        MenuScene* menu = running<MenuScene>();
        qe::Vec2 bannerAt = menu->banner->getPosition(), pillowAt = menu->trampoline->getPosition();
        menu->enterGame();
        // Samples the menu partway through leaving; 40 frames later GameScene is running.
        frames(20);
        EXPECT_EQ(menu->banner->getPosition() != bannerAt, c.moves);
        EXPECT_EQ(menu->trampoline->getPosition() != pillowAt, c.moves);
        // Works both ways: at full motion the banner must still be fully opaque.
        EXPECT_EQ(menu->banner->getOpacity() < 255, c.reduced) << "faded instead";
        frames(40);
        EXPECT_EQ(runningName(), "GameScene");
        // Reset by hand, as this fixture is a plain alias with no TearDown of its own.
        tq::Settings() = tq::PlayerSettings();
    }
}

}  // namespace
