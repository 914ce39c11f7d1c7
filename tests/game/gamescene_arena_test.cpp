// Building the game scene, its physics arena, the world step and the pillow's contact effects.
#include <cmath>

#include "Helpers.h"
#include "SkeletonAnimation.h"
#include "engine/scene/Transition.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using ArenaTest = GameSceneTest;

TEST_F(ArenaTest, BuildsLayersStateAndStaticBodies) {
    // The run draws its seed from the process stream, then everything else from its own stream.
    srand48(5);
    // Repeats the game's own seeding with the same 5: one draw from the process stream seeds the
    // run, and the run's first draw picks the shot index. A new draw placed before either of them
    // in the game changes the expected index.
    tq::RunRandom run = tq::SeedRunRandom(lrand48());
    int expectedIndex;
    {
        // RandInt draws from run only while this scope lives. The block closes before startGame so
        // the game does not draw from the test's stream.
        tq::RunRandomScope draws(&run);
        expectedIndex = tq::RandInt(0, 5);
    }
    startGame(5);
    EXPECT_EQ(scene->getName(), "GameScene");
    ASSERT_EQ(game->getChildrenCount(), 3u);
    EXPECT_EQ(game->getChildren()[0], game->backgroundLayer);
    EXPECT_EQ(game->getChildren()[1], game->gameLayer);
    EXPECT_EQ(game->getChildren()[2], game->hudLayer);
    EXPECT_EQ(game->shotIndex, expectedIndex);
    EXPECT_FLOAT_EQ(game->shotInterval, 2.0f);
    EXPECT_FLOAT_EQ(game->shotTimer, 1.5f);
    EXPECT_FLOAT_EQ(game->timeScale, 0.5f);
    EXPECT_FLOAT_EQ(game->shotAngle, 75);
    EXPECT_TRUE(game->braking);
    EXPECT_FLOAT_EQ(game->pillowSpeed, 1.0f);
    EXPECT_EQ(game->deathKind, 1);
    EXPECT_EQ(GlobalManager::getInstance()->runsSinceFollow, 1);
    EXPECT_EQ(GlobalManager::getInstance()->runsSinceInvite, 1);
    EXPECT_FLOAT_EQ(qe::AudioEngine::getInstance().getBackgroundMusicVolume(), 0.25f);
    EXPECT_EQ(game->cannonSkeleton->getPosition(), qe::Vec2(160, 320));
    EXPECT_EQ(game->cannonSkeleton->getLocalZOrder(), 100);
    EXPECT_EQ(game->pillowNode->getPosition(), qe::Vec2(kW / 2, 262.5f));

    // The two cliffs and the pillow; creatures add their bodies later.
    EXPECT_EQ(game->world->GetBodyCount(), 3);
    EXPECT_EQ(game->world->GetGravity(), b2Vec2(0, -9));
    EXPECT_FALSE(game->world->GetAllowSleeping());
    EXPECT_EQ(game->leftCliff->GetPosition(), b2Vec2(0, 0));
    // One metre is 500 points throughout. The pillow shows it: its node stands at 262.5 points and
    // its body at 0.525 metres.
    EXPECT_FLOAT_EQ(game->rightCliff->GetPosition().x, kW / 500 + 3.75f);
    EXPECT_FLOAT_EQ(game->pillowBody->GetPosition().x, kW / 2 / 500);
    EXPECT_FLOAT_EQ(game->pillowBody->GetPosition().y, 0.525f);
    EXPECT_TRUE(game->pillowSensor->IsSensor());
    EXPECT_EQ(game->pillowSensor->GetBody(), game->pillowBody);
}

TEST_F(ArenaTest, FirstStepWaitsForTheTransitionIntoTheSceneToFinish) {
    startGame(2);
    qe::Scene* next = GameScene::createScene();
    auto* entering = dynamic_cast<GameScene*>(next->getChildren().at(0));
    qe::Director::getInstance()->replaceScene(qe::TransitionCrossFade::create(0.5f, next));
    // The fade of 0.5 seconds takes 30 frames, so 20 frames end inside it and 40 lie beyond it.
    // Until it is over the entering scene's clock must stand at exactly 0.
    frames(20);
    EXPECT_TRUE(qe::Director::getInstance()->isInTransition());
    EXPECT_EQ(entering->elapsedTime, 0);
    frames(20);
    EXPECT_FALSE(qe::Director::getInstance()->isInTransition());
    EXPECT_GT(entering->elapsedTime, 0);
}

TEST_F(ArenaTest, WorldAdvancesByScaledFrameTimeTimesNineTenths) {
    struct Case {
        float timeScale;
        float step;
    };
    for (Case c : {Case{0.5f, 0.0075f}, Case{1.0f, 0.015f}}) {
        SCOPED_TRACE(c.timeScale);
        startGame(1);
        holdCannon();
        PlayerNode* p = addCreature(b2Vec2(2, 2), 1);
        game->timeScale = c.timeScale;
        game->updatePhysics(kDt);
        // Box2D updates the velocity first and moves the body with the new value, so one step at
        // half speed gives -0.0675 m/s and a fall of 9 * 0.0075 * 0.0075, about 0.0005 metres.
        EXPECT_NEAR(p->getBody()->GetLinearVelocity().y, -9 * c.step, 1e-5);
        EXPECT_NEAR(p->getBody()->GetPosition().y, 2 - 9 * c.step * c.step, 1e-5);
    }
}

// Lowest point a creature dropped at x reaches over two seconds of 1/60 steps, and whether it rebounds.
struct Drop {
    // Starts above the drop height of 1 metre, so the first step already replaces it.
    float lowest = 10;
    bool rebounded = false;
};
Drop dropAt(GameScene* game, PlayerNode* p) {
    Drop d;
    for (int i = 0; i < 120; ++i) {
        // Steps the world directly at full frame time, so timeScale and the scene's walk over
        // creatures, which removes fallen ones, stay out of it.
        game->world->Step(kDt, 10, 10);
        d.lowest = std::min(d.lowest, p->getBody()->GetPosition().y);
        // Only an upward speed above 1 m/s counts, so small movements while resting are not taken
        // for a bounce.
        if (p->getBody()->GetLinearVelocity().y > 1) d.rebounded = true;
    }
    return d;
}

TEST_F(ArenaTest, CreaturesLandOnLedgesAndPillowAndFallThroughTheGap) {
    struct Case {
        const char* where;
        float x;
        float surface;  // top of what it should land on; NAN for the gap
    };
    const Case cases[] = {
        {"cannon ledge", 0.25f, 0.5625f},
        {"safe ledge", kW / 500 + 1, 0.5625f},
        {"pillow", kW / 1000, 0.525f},
        {"gap", 1.5f, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        startGame(1);
        PlayerNode* p = addCreature(b2Vec2(c.x, 1.0f), 1);
        Drop d = dropAt(game, p);
        if (std::isnan(c.surface)) {
            EXPECT_LT(d.lowest, 0);
        } else {
            EXPECT_TRUE(d.rebounded);
            // The position is the body's origin, not its lowest edge, so it has to stay a margin
            // of 0.09 metres above the surface.
            EXPECT_GT(d.lowest, c.surface + 0.09f);
        }
    }
}

TEST_F(ArenaTest, OnlyThePillowSensorStartsBounceAnimationAndSound) {
    startGame(1);
    PlayerNode* onLedge = addCreature(b2Vec2(0.25f, 1.0f), 1);
    addCreature(b2Vec2(0.26f, 1.0f), 1);  // overlapping the first: they pass through each other
    dropAt(game, onLedge);
    EXPECT_EQ(effectsPlayed("bounce/"), 0);
    EXPECT_EQ(game->pillowSkeleton->getCurrentAnimation(0), "");

    addCreature(b2Vec2(kW / 1000, 0.9f), 1);
    // Stops at the first bounce sound, or after 60 steps if none comes, so a missing contact fails
    // the check below instead of hanging.
    int steps = 0;
    while (effectsPlayed("bounce/") == 0 && steps++ < 60) game->world->Step(kDt, 10, 10);
    EXPECT_EQ(effectsPlayed("bounce/"), 1);
    EXPECT_EQ(game->pillowSkeleton->getCurrentAnimation(0), "bounce");

    // Leaving the sensor box and entering it again starts the effect again.
    PlayerNode* p = game->players.back();
    // At 1.2 metres the creature is clear of the sensor, and with its speed set to 0 it stays
    // clear for the step in which the old contact ends. At 0.6 it overlaps again, which begins a
    // new contact and a second sound.
    p->getBody()->SetTransform(b2Vec2(kW / 1000, 1.2f), 0);
    p->getBody()->SetLinearVelocity(b2Vec2(0, 0));
    game->world->Step(kDt, 10, 10);
    EXPECT_EQ(effectsPlayed("bounce/"), 1);
    p->getBody()->SetTransform(b2Vec2(kW / 1000, 0.6f), 0);
    game->world->Step(kDt, 10, 10);
    EXPECT_EQ(effectsPlayed("bounce/"), 2);
}

}  // namespace
}  // namespace gametest
