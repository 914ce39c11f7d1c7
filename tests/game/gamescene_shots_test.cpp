// The cannon's rhythm, the launch force and its power pattern, the volley pause and angle change.
#include <algorithm>
#include <cmath>
#include <set>

#include "Helpers.h"
#include "SkeletonAnimation.h"
#include "engine/nodes/MotionStreak.h"
#include "engine/nodes/ParticleSystem.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using ShotsTest = GameSceneTest;

// Base power by shotIndex, before jitter and clamping. generateShootForce advances the index
// first, so a run standing at index 9 fires its next shot with entry 0.
const float kBase[10] = {900, 1300, 1100, 1300, 900, 1100, 1100, 1300, 1300, 1100};

TEST_F(ShotsTest, FirstTriggerComparesWithTheConstructionInterval) {
    startGame(2);
    // 1.75 + 0.5/60 is above the 1.7 interval of later frames but not above the first frame's 2.0.
    game->shotTimer = 1.75f;
    frame();
    EXPECT_EQ(game->shotCount, 0);
    EXPECT_NEAR(game->shotInterval, 1.7f, 0.001f);
    frame();
    EXPECT_EQ(game->shotCount, 1);
    // The timer restarts at zero; the time by which it overshot the interval is dropped.
    EXPECT_FLOAT_EQ(game->shotTimer, 0);
}

TEST_F(ShotsTest, WithoutTutorialTheFirstShotComesAboutAFifthOfAScaledSecondIn) {
    startGame(2);
    int frameOfShot = 0;
    // If no shot comes within 60 frames, frameOfShot stays 0 and the lower bound below fails.
    for (int i = 1; i <= 60 && frameOfShot == 0; ++i) {
        frame();
        if (game->shotCount == 1) frameOfShot = i;
    }
    // (1.7 - 1.5) / (0.5 / 60) = 24 frames.
    EXPECT_GE(frameOfShot, 23);
    EXPECT_LE(frameOfShot, 25);
}

TEST_F(ShotsTest, FiredCreatureIsWalkedAtOnceAndPushedFromTheNextStepForAQuarterSecond) {
    startGame(4);
    game->shotTimer = game->shotInterval + 0.01f;  // fires in the next frame
    frame();
    ASSERT_EQ(game->players.size(), 1u);
    PlayerNode* p = game->players[0];
    // The node already stands at the muzzle, 75 by 337.5 pixels, in the frame of the shot,
    // although it is not visible yet.
    EXPECT_EQ(p->getRootNode()->getPosition(), qe::Vec2(0.15f * 500, 0.67499995f * 500));
    EXPECT_FLOAT_EQ(p->getRootNode()->getScale(), 0.78749996f);
    EXPECT_FALSE(p->getRootNode()->isVisible());
    EXPECT_GT(p->age, 0);
    EXPECT_FLOAT_EQ(p->getBody()->GetLinearVelocity().y, 0) << "the force set this frame has not acted yet";
    EXPECT_NE(p->streak, nullptr);
    EXPECT_NE(p->pointer, nullptr);
    EXPECT_EQ(p->getSkeleton()->getCurrentAnimation(0), "fly");
    EXPECT_EQ(game->cannonSkeleton->getCurrentAnimation(0), "shoot");
    EXPECT_EQ(effectsPlayed("cannon/"), 1);

    // The physics step is the scaled frame time times 0.9, for example 0.5 / 60 * 0.9 = 0.0075. It
    // is taken before the frame, since the time scale may change during it.
    float h = game->timeScale * kDt * 0.9f;
    frame();
    // From rest, one step adds force / 40 minus the downward pull of 9, times the step. A force of
    // 1100 up and a step of 0.0075 give (27.5 - 9) * 0.0075 = 0.139.
    float expectedVy = (p->shootForce.y / 40 - 9) * h;
    EXPECT_NEAR(p->getBody()->GetLinearVelocity().y, expectedVy, 1e-4);

    int pushedFrames = 1;
    // The node turns visible when the launch window closes; the cap of 100 keeps a creature that
    // never appears from hanging the test.
    while (!p->getRootNode()->isVisible() && pushedFrames < 100) {
        frame();
        ++pushedFrames;
    }
    EXPECT_GE(p->age, 0.25f);
    EXPECT_LT(p->age - game->timeScale * kDt * 0.9f, 0.25f) << "visible in the first frame past the window";
}

TEST_F(ShotsTest, CannonRecoilsAndSmokesExceptTheDuckCannon) {
    for (int cannon : {0, 1, 2}) {
        SCOPED_TRACE(cannon);
        startGame(4, 3, [cannon](GlobalManager* gm) { gm->selectedCannon = cannon; });
        game->createNewActivePlayer();
        qe::ParticleSystem* smoke = nullptr;
        for (qe::Node* child : game->cannonSkeleton->getChildren())
            if (auto* ps = dynamic_cast<qe::ParticleSystem*>(child)) smoke = ps;
        ASSERT_NE(smoke, nullptr);
        // The duck cannon has the emitter too, but hidden, so the search above must find one for
        // all three cannons.
        EXPECT_EQ(smoke->isVisible(), cannon != 1);
        EXPECT_EQ(smoke->getPosition(), qe::Vec2(25, 210));
        EXPECT_EQ(smoke->getLocalZOrder(), -1);
        EXPECT_FLOAT_EQ(smoke->getDuration(), 2);
        frames(3);
        // The recoil moves the cannon 5 pixels left and down within three frames, and three more
        // bring it back to its rest position.
        EXPECT_EQ(game->cannonSkeleton->getPosition(), qe::Vec2(155, 315));
        frames(3);
        EXPECT_EQ(game->cannonSkeleton->getPosition(), qe::Vec2(160, 320));
    }
}

TEST_F(ShotsTest, FoxCarriesItsGroupedTailAndItsOwnPointer) {
    startGame(1);
    holdCannon();
    PlayerNode* fox = nullptr;
    // Foxes are a random one in ten after the fourth shot, so 200 tries practically always bring
    // one, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 200 && !fox; ++i) {
        game->createNewActivePlayer();
        if (game->players.back()->kind == 2) fox = game->players.back();
    }
    ASSERT_NE(fox, nullptr);
    ASSERT_EQ(fox->getSkeleton()->getChildrenCount(), 1u);
    auto* tail = dynamic_cast<qe::ParticleSystem*>(fox->getSkeleton()->getChildren()[0]);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->getPositionType(), qe::ParticleSystem::PositionType::Grouped);
    EXPECT_EQ(tail->getPosition(), qe::Vec2(90, 150));
    EXPECT_FLOAT_EQ(tail->getScale(), 3.5f);
    // No frame has run, so the front creature is still the first shot, which is a zumbit by the
    // rule for the first four.
    EXPECT_EQ(game->players.front()->getSkeleton()->getChildrenCount(), 0u) << "a zumbit has no tail";
}

TEST_F(ShotsTest, FirstFourShotsAreZumbitsAndFoxesComeOneInTen) {
    // 3,600 counted shots put three standard deviations of a one-in-ten rate at 1.5 points: a fox in
    // six shots (16.7 %) lies far outside the band.
    constexpr int kRuns = 60, kShotsPerRun = 64;
    int laterShots = 0, foxes = 0;
    for (long seed = 1; seed <= kRuns; ++seed) {
        SCOPED_TRACE(seed);
        startGame(seed);
        for (int shot = 1; shot <= kShotsPerRun; ++shot) {
            game->createNewActivePlayer();
            int kind = game->players.back()->kind;
            // Each run starts a new game, so its first four shots are fixed and stay out of the
            // rate: 60 runs of 60 later shots make the 3,600.
            if (shot < 5) {
                EXPECT_EQ(kind, 1);
            } else {
                ++laterShots;
                if (kind == 2) ++foxes;
            }
        }
    }
    ASSERT_EQ(laterShots, kRuns * (kShotsPerRun - 4));
    double rate = double(foxes) / laterShots;
    EXPECT_NEAR(rate, 0.10, 0.015) << foxes << " foxes in " << laterShots << " shots";
}

TEST_F(ShotsTest, ForceFollowsThePatternClampedAndTheAngleBoosts) {
    for (float angle : {75.0f, 80.0f, 85.0f}) {
        SCOPED_TRACE(angle);
        startGame(9);
        game->shotAngle = angle;
        // The starting index is read from the game, so the expected pattern does not depend on
        // where a new run begins.
        int index = game->shotIndex;
        // The same draws, replayed: power (discarded), then jitter.
        srand48(1234);
        std::vector<float> jitters;
        for (int i = 0; i < 40; ++i) {
            // The result is unused, but the call must stay: it takes a draw from the generator
            // just as generateShootForce does, and without it every jitter would be off.
            tq::RandFloat(900, 1300);
            jitters.push_back(tq::RandFloat(-20, 20));
        }
        srand48(1234);
        for (int i = 0; i < 40; ++i) {
            b2Vec2 f = game->generateShootForce(false);
            index = (index + 1) % 10;
            ASSERT_EQ(game->shotIndex, index);
            // The clamp makes the jitter one-sided at the ends: a base of 900 gives 900 to 920,
            // and one of 1300 gives 1280 to 1300. A base of 1100 keeps its full 1080 to 1120.
            float power = std::min(1300.0f, std::max(900.0f, kBase[index] + jitters[i]));
            float rad = tq::DegToRad(angle);
            // The boost applies to the vertical part alone, so at 80 and 85 degrees the shot
            // leaves steeper than its angle. At 80 degrees index 4 gets 1.17 * 1.1 = 1.287.
            float boost = 1;
            if (angle == 80) boost = index == 4 ? 1.17f * 1.1f : 1.17f;
            if (angle == 85) boost = 1.25f;
            EXPECT_NEAR(f.x, std::cos(rad) * power, 0.01f);
            EXPECT_NEAR(f.y, std::sin(rad) * power * boost, 0.02f);
            // Without a boost the length of the force equals the power, so the clamped ranges can
            // be checked directly.
            if (angle == 75) {
                float magnitude = std::hypot(f.x, f.y);
                if (index == 0 || index == 4) {
                    EXPECT_LE(magnitude, 920.01f);
                }
                if (index == 1 || index == 3 || index == 7 || index == 8) {
                    EXPECT_GE(magnitude, 1279.99f);
                }
            }
        }
    }
}

TEST_F(ShotsTest, ThrowBackForceIsFixedButStillAdvancesThePattern) {
    startGame(3);
    // One step from the end of the pattern, so the call wraps to 0 and marks the volley as done.
    game->shotIndex = 9;
    EXPECT_EQ(game->generateShootForce(true), b2Vec2(-300, 500));
    EXPECT_EQ(game->shotIndex, 0);
    EXPECT_TRUE(game->volleyDone);
}

TEST_F(ShotsTest, WrappingShotKeepsOldAngleThenPausesAndDrawsANewOne) {
    startGame(6);
    game->elapsedTime = 100;
    frame();  // the ramp settles its values for t > 60
    game->shotIndex = 9;
    game->shotTimer = game->shotInterval + 0.01f;
    frame();
    ASSERT_EQ(game->shotCount, 1);
    b2Vec2 f = game->players.back()->shootForce;
    // The angle is worked out from the creature's force, because shotAngle may already hold the
    // new draw by the end of this frame.
    EXPECT_NEAR(std::atan2(f.y, f.x) * 180 / M_PI, 75, 0.01) << "index 0 is still fired at the old angle";
    EXPECT_FALSE(game->volleyDone);
    // The timer must climb from -1.2 intervals to 1, which makes the pause of 2.2. With an
    // interval of 1.5 it starts at -1.8 and needs 3.3 scaled seconds.
    EXPECT_FLOAT_EQ(game->shotTimer, -(game->shotInterval * 1.2f));
    // The pause: 2.2 intervals of scaled time before the next shot.
    float scaled = 0, step = 0;
    for (int i = 0; i < 1000 && game->shotCount == 1; ++i) {
        step = game->timeScale * kDt;
        frame();
        scaled += step;
    }
    ASSERT_EQ(game->shotCount, 2);
    EXPECT_GT(scaled, 2.2f * game->shotInterval);
    // The shot comes in the first frame past the pause, so the overshoot is at most that frame's
    // step.
    EXPECT_LE(scaled - 2.2f * game->shotInterval, step + 1e-4f);
}

TEST_F(ShotsTest, ThrownBackCreatureCanEndAVolleyToo) {
    startGame(6);
    holdCannon();
    game->shotIndex = 9;
    // A kind 2 creature 301 pixels beyond the right edge is thrown back, which takes an entry of
    // the pattern without a shot from the cannon.
    addCreature(b2Vec2((kW + 301) / 500, 1), 2);
    frame();
    EXPECT_EQ(game->shotIndex, 0);
    EXPECT_FALSE(game->volleyDone);
    // The end of the volley overwrites the -1000 set by holdCannon, so a test that needs the
    // cannon still must hold it again.
    EXPECT_FLOAT_EQ(game->shotTimer, -(game->shotInterval * 1.2f));
}

TEST_F(ShotsTest, AngleCapFollowsElapsedTimeStrictly) {
    struct Case {
        float elapsed;
        std::set<float> allowed;
    };
    // At exactly 30 and 60 the steeper angle is not yet allowed; it joins the draw just after.
    const Case cases[] = {
        {10, {75}}, {30, {75}}, {30.5f, {75, 80}}, {60, {75, 80}}, {61, {75, 80, 85}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        startGame(8);
        std::set<float> seen;
        for (int i = 0; i < 60; ++i) {
            game->elapsedTime = c.elapsed;
            // A draw clears the flag, so it has to be set again for each new angle.
            game->volleyDone = true;
            game->updateDifficultParams(0);
            seen.insert(game->shotAngle);
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(ShotsTest, AfterTheRunEndsTheTriggerResetsButNothingIsFired) {
    startGame(2);
    game->gameOver = true;
    game->shotTimer = game->shotInterval + 0.01f;
    // Called directly, so this checks the trigger's own game over rule without the rest of a
    // frame.
    game->updatePlayers(kDt);
    EXPECT_FLOAT_EQ(game->shotTimer, 0);
    EXPECT_EQ(game->shotCount, 0);
    EXPECT_TRUE(game->players.empty());
}

// Every shot leaves a trail in the game layer; once its creature is gone the trail fades and goes,
// so a long run does not collect one per shot.
TEST_F(ShotsTest, TheTrailOfAGoneCreatureLeavesTheLayerOnceFadedAndShotsLeaveNothingBehind) {
    startGame(4, 3, [](GlobalManager* g) { g->nutsOn = false; });  // no nuts coming and going
    holdCannon();
    // Both counts are taken before the first shot, so anything a shot leaves behind shows up in
    // the comparison at the end.
    size_t layerBefore = game->gameLayer->getChildrenCount();
    long nodesBefore = qe::Node::getLiveCount();
    for (int shot = 0; shot < 30; ++shot) {
        holdCannon();  // again: the end of a volley sets the cannon's timer
        game->createNewActivePlayer();
        PlayerNode* p = game->players.back();
        qe::MotionStreak* streak = p->streak;
        streak->retain();  // to watch it after the layer lets go
        frames(20);
        p->getBody()->SetTransform(b2Vec2(2, -1), 0);  // below the screen: a fox, so the run goes on
        p->kind = 2;
        frame();
        // The creature has left the list, so p serves here as an address to search for; what
        // follows uses the retained streak instead.
        ASSERT_TRUE(std::find(game->players.begin(), game->players.end(), p) == game->players.end());
        EXPECT_EQ(streak->getParent(), game->gameLayer) << "still fading, shot " << shot;
        // 25 frames are 0.417 s, still short of the 0.5 s fade.
        frames(25);
        EXPECT_EQ(streak->getParent(), game->gameLayer) << "still fading, shot " << shot;
        frames(6);  // 31 frames of 1/60 s: past the 0.5 s fade
        EXPECT_EQ(streak->getParent(), nullptr) << "shot " << shot;
        EXPECT_EQ(streak->getPointCount(), 0u);
        // Gives back the reference taken above; otherwise each streak would stay alive and raise
        // the live node count checked at the end.
        streak->release();
        frames(90);  // the cannon's smoke and recoil end too
    }
    frames(120);  // the last smoke's particles die out
    EXPECT_FALSE(game->gameOver);
    EXPECT_EQ(game->gameLayer->getChildrenCount(), layerBefore);
    EXPECT_LE(qe::Node::getLiveCount(), nodesBefore);  // a node of the first frames may have gone since
}

}  // namespace
}  // namespace gametest
