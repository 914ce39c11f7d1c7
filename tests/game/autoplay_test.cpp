// The built-in player: its landing prediction against a real world, its own randomness, and whole
// runs over many seeds.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Autoplay.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

// Compares the predicted landing point and time with a body stepped through a physics world, then
// lets the player drive real games. The player is one shared instance, so a run starts the game
// first and then resets the player with a seed. In the long runs the player acts before the game
// advances in each turn.
TEST(AutoplayPrediction, MatchesAFreeBodyCrossingThePillowLine) {
    struct Case {
        float x, y, vx, vy;
    };
    const Case cases[] = {{1, 2, 0.5f, 0}, {1, 1, 0.2f, 3}, {2, 0.7f, -0.4f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.vy);
        b2World world(b2Vec2(0, -9));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(c.x, c.y);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.0975f, 0.0975f);
        body->CreateFixture(&box, 760);
        body->SetLinearVelocity(b2Vec2(c.vx, c.vy));
        Autoplay::Landing l = Autoplay::predictLanding(c.x, c.y, c.vx, c.vy);
        ASSERT_TRUE(l.lands);
        const float h = 0.0075f;
        float t = 0;
        // The time limit ends the loop if the body never comes down. The crossing is noticed at
        // most one 0.0075 s step late, within the 0.02 tolerance.
        while (body->GetPosition().y > 0.6225f && t < 10) {
            world.Step(h, 10, 10);
            t += h;
        }
        EXPECT_NEAR(body->GetPosition().x, l.x, 0.02f);
        EXPECT_NEAR(t, l.time, 0.02f);
    }
    EXPECT_FALSE(Autoplay::predictLanding(1, 0.1f, 0, -1).lands) << "already below the line";
}

using AutoplayTest = GameSceneTest;

TEST_F(AutoplayTest, TouchesAreItsOnlyEffectAndItNeverDrawsFromTheGameStream) {
    startGame(3, 0);
    Autoplay::instance().reset(1);
    srand48(99);
    long first = lrand48();
    // Seeding again rewinds the stream, so the next draw equals first only if the player took
    // nothing from it.
    srand48(99);
    for (unsigned i = 0; i < 40; ++i) Autoplay::instance().frame(i);  // taps the tutorial, no frames run
    EXPECT_EQ(lrand48(), first);
    EXPECT_GE(game->tutorialStep, 2);
}

TEST_F(AutoplayTest, PassesTheTutorialAndRescuesZumbitsOverTwentySeeds) {
    std::vector<int> scores;
    for (long seed = 1; seed <= 20; ++seed) {
        startGame(seed, 0);
        Autoplay::instance().reset(static_cast<uint32_t>(seed));
        bool tutorialPassed = false;
        // This allows 72000 frames, 20 minutes at 60 a second; a run still going then keeps the
        // score it has.
        for (unsigned i = 0; i < 20 * 60 * 60 && !game->gameOver; ++i) {
            Autoplay::instance().frame(i);
            frame();
            if (!game->tutorialActive) tutorialPassed = true;
        }
        EXPECT_TRUE(tutorialPassed) << "seed " << seed;
        scores.push_back(game->score);
    }
    std::printf("autoplay rescues by seed:");
    for (int s : scores) std::printf(" %d", s);
    std::vector<int> sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    // With 20 scores the median is the mean of the two middle ones, rounded down: 4 and 5 give 4,
    // which fails.
    int median = (sorted[9] + sorted[10]) / 2;
    std::printf("  (median %d)\n", median);
    EXPECT_GE(median, 5);
}

}  // namespace
}  // namespace gametest
