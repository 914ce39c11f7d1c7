// Pausing a run inside its own scene: everything under the run's layers stands still while the
// overlay stays live; only the player resumes; held fingers end as lifts; the screen is kept awake
// only while the run plays; the autoplay player
// resumes; no scene may be pushed over a run.
#include <string>
#include <vector>

#include "Autoplay.h"
#include "engine/base/DeviceServices.h"
#include "engine/scene/InputEvent.h"
#include "engine/ui/Button.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using PauseTest = GameSceneTest;

// What must not change while paused: the run's clock and timers, the creatures, the backdrop's fade.
std::string snapshot(GameScene* g) {
    std::string s = g->describeRun();
    for (qe::Node* n : g->backgroundLayer->getChildren()) s += " " + std::to_string(n->getOpacity());
    return s;
}

TEST_F(PauseTest, APausedRunStandsStillTheOverlayStaysLiveAndResumeGoesOn) {
    startGame(3);
    frames(200);
    ASSERT_FALSE(game->players.empty()) << "a creature is out";
    touches()->touchBegan(1, qe::Vec2(kW - 100, 300));
    frames(2);
    ASSERT_EQ(game->touchCount, 1);
    qe::DeviceServices& device = qe::DeviceServices::getInstance();
    EXPECT_TRUE(device.keepAwake()) << "the run plays";

    ASSERT_TRUE(game->pauseRun());
    EXPECT_FALSE(device.keepAwake()) << "a paused run lets the screen dim";
    EXPECT_EQ(game->touchCount, 0) << "the held finger ended as a lift";
    EXPECT_TRUE(game->braking);
    EXPECT_FALSE(game->pauseRun()) << "already paused";
    std::string before = snapshot(game);
    frames(300);
    EXPECT_EQ(snapshot(game), before);
    EXPECT_EQ(game->touchCount, 0);
    touches()->touchBegan(2, qe::Vec2(kW - 100, 300));  // off the overlay's buttons: the run hears nothing
    touches()->touchEnded(2, qe::Vec2(kW - 100, 300));
    EXPECT_EQ(game->touchCount, 0);

    ASSERT_NE(game->resumeButton, nullptr);
    EXPECT_TRUE(game->resumeButton->press()) << "the overlay is live";
    EXPECT_FALSE(game->paused);
    EXPECT_EQ(game->pauseLayer, nullptr);
    EXPECT_TRUE(device.keepAwake()) << "the run plays again";
    frame();
    EXPECT_NE(snapshot(game), before) << "the same run goes on";
}

TEST_F(PauseTest, NoPauseOnceTheRunHasEnded) {
    startGame(3);
    frames(2);
    game->gameOver = true;
    EXPECT_FALSE(game->canPause());
    EXPECT_FALSE(game->pauseRun());
    EXPECT_EQ(game->pauseLayer, nullptr);
}

TEST_F(PauseTest, ControlsPauseAndResumeAsTheirButtonsDo) {
    using K = qe::Control::Kind;
    struct Step {
        K kind;
        bool pausedAfter;
    };
    const Step steps[] = {{K::Main, false}, {K::Back, true}, {K::Back, false}, {K::Pause, true},
                          {K::Main, false}, {K::Pause, true}, {K::Pause, false}, {K::Scroll, false}};
    startGame(3);
    frames(2);
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        qe::Control c;
        c.kind = steps[i].kind;
        game->controlPressed(c);
        frame();
        EXPECT_EQ(game->paused, steps[i].pausedAfter);
    }
}

TEST_F(PauseTest, TheAutoplayPlayerResumesWhenItFindsTheOverlay) {
    startGame(3);
    frames(30);
    Autoplay::instance().reset(1);
    ASSERT_TRUE(game->pauseRun());
    for (unsigned f = 0; f < 4 && game->paused; ++f) {
        Autoplay::instance().frame(f);
        frame();
    }
    EXPECT_FALSE(game->paused);
}

TEST_F(PauseTest, PushingASceneOverARunStopsTheProgram) {
    startGame(3);
    frames(2);
    EXPECT_DEATH(
        {
            qe::Director::getInstance()->pushScene(qe::Scene::create());
            frame();
        },
        "pushed over a run");
}

}  // namespace
}  // namespace gametest
