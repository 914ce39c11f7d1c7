// The walk over creatures: rescue, exit, thrown-back creature, fall, pointers and the end of the run.
#include <cmath>

#include "PlayerSettings.h"
#include "SkeletonAnimation.h"
#include "engine/base/DeviceServices.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

using FlightTest = GameSceneTest;

// A body x (metres) whose position in points is exactly the given value.
float metresForPoints(float points) {
    // The division rounds, so x * 500 can miss the wanted value by a hair. The loops step x one
    // float at a time, first up until the product is no longer below, then down until it is no
    // longer above. Tests that place a creature exactly on a line depend on this.
    float x = points / 500;
    while (x * 500 < points) x = std::nextafter(x, 1e9f);
    while (x * 500 > points) x = std::nextafter(x, -1e9f);
    return x;
}

int kindThreeCount(GameScene* game) {
    int n = 0;
    for (PlayerNode* p : game->players) n += p->kind == 3;
    return n;
}

TEST_F(FlightTest, RescueCountsOnlyZumbitsStrictlyPastTheLineAndOnlyOnce) {
    struct Case {
        int kind;
        float x;
        bool rescued;
    };
    // 2272 - 200 = 2072 is the line itself and does not count, while 2073 does. Kinds 2 and 3
    // stand at 2172, well past it, so only their kind can keep them from being rescued.
    const Case cases[] = {
        {1, kW - 200, false}, {1, kW - 199, true}, {2, kW - 100, false}, {3, kW - 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x);
        startGame(1);
        // Must follow startGame, which replaces the scene and with it the timer this sets.
        holdCannon();
        PlayerNode* p = addCreature(b2Vec2(metresForPoints(c.x), 2), c.kind);
        // An exact comparison on purpose: an error of one float step could move the creature
        // across the strict line and turn the expected result round.
        ASSERT_EQ(p->getBody()->GetPosition().x * 500, c.x);
        game->updatePlayers(kDt);
        // The second walk finds the same creature still past the line; a rescue counted per walk
        // would make the score 2.
        game->updatePlayers(kDt);
        EXPECT_EQ(p->rescued, c.rescued);
        EXPECT_EQ(game->score, c.rescued ? 1 : 0);
        // startGame sets the total to 3 by default, so a rescue makes it 4.
        EXPECT_EQ(GlobalManager::getInstance()->rescueCount, 3 + (c.rescued ? 1 : 0));
        // Each startGame installs a new silent backend, so this count covers the current case
        // alone.
        EXPECT_EQ(effectsPlayed("save/"), c.rescued ? 1 : 0);
        EXPECT_EQ(game->scoreCounter->getCurrentAnimation(0), c.rescued ? "roll" : "");
        EXPECT_EQ(game->scoreText->isVisible(), !c.rescued);
    }
}

TEST_F(FlightTest, RescueShowsScoreAgainAndPlusOneLeavesAfterASecond) {
    startGame(1);
    holdCannon();
    addCreature(b2Vec2(metresForPoints(kW - 150), 2), 1);
    // Taken after the creature is added, so whatever it put into the layer is already counted and
    // the rescue accounts for the whole difference.
    size_t before = game->gameLayer->getChildrenCount();
    game->updatePlayers(kDt);
    EXPECT_EQ(game->gameLayer->getChildrenCount(), before + 1) << "the +1 sprite";
    EXPECT_FALSE(game->scoreText->isVisible());
    game->players.back()->getBody()->SetTransform(b2Vec2(2, 100), 0);  // keep it in the air
    // 40 frames are about 0.67 s, enough for the score text to return. The next 40 bring the total
    // to about 1.33 s, past the second after which the +1 is gone.
    frames(40);
    EXPECT_TRUE(game->scoreText->isVisible());
    frames(40);
    EXPECT_EQ(game->gameLayer->getChildrenCount(), before);
}

TEST_F(FlightTest, NoRescueAfterTheRunHasEnded) {
    startGame(1);
    holdCannon();
    game->gameOver = true;
    PlayerNode* p = addCreature(b2Vec2(metresForPoints(kW - 100), 2), 1);
    game->updatePlayers(kDt);
    EXPECT_FALSE(p->rescued);
    EXPECT_EQ(game->score, 0);
}

TEST_F(FlightTest, FoxExitThrowsBackOneUnwalkedCreaturePerFrame) {
    for (int foxes : {1, 2}) {
        SCOPED_TRACE(foxes);
        startGame(1);
        holdCannon();
        // The foxes stand a point apart, both beyond the right exit. With two of them leaving in
        // one walk, still a single creature comes back.
        for (int i = 0; i < foxes; ++i) addCreature(b2Vec2(metresForPoints(kW + 301 + i), 2), 2);
        addCreature(b2Vec2(metresForPoints(kW + 320), 2), 1);  // a zumbit leaving too throws nothing
        addCreature(b2Vec2(metresForPoints(kW + 330), 2), 3);  // nor does a thrown-back one
        game->updatePlayers(kDt);
        // Everything placed above has left, so the one entry remaining is the new creature. The
        // assertion also guards the index below.
        ASSERT_EQ(game->players.size(), 1u);
        PlayerNode* back = game->players[0];
        EXPECT_EQ(back->kind, 3);
        EXPECT_EQ(back->shootForce, b2Vec2(-300, 500));
        EXPECT_FLOAT_EQ(back->getBody()->GetPosition().x, (kW + 200) / 500);
        EXPECT_FLOAT_EQ(back->getBody()->GetPosition().y, 0.67499995f);
        EXPECT_EQ(back->pointer, nullptr);
        EXPECT_EQ(back->streak, nullptr);
        EXPECT_FALSE(back->getRootNode()->isVisible());
        EXPECT_FLOAT_EQ(back->getRootNode()->getScale(), 0.75f);
        EXPECT_EQ(back->getSkeleton()->getCurrentAnimation(0), "death");
        EXPECT_EQ(back->age, 0) << "not walked in the frame it was made";
        EXPECT_EQ(effectsPlayed("death/blast.wav"), 1);
    }
}

TEST_F(FlightTest, AfterTheRunHasEndedNothingLeavesAtTheRightAndNoFoxBursts) {
    startGame(1);
    holdCannon();
    game->gameOver = true;
    // The same place from which a fox leaves and bursts while the run is on; only gameOver differs
    // here.
    addCreature(b2Vec2(metresForPoints(kW + 301), 2), 2);
    game->updatePlayers(kDt);
    ASSERT_EQ(game->players.size(), 1u);
    EXPECT_FALSE(game->players[0]->removeMe);
    EXPECT_EQ(kindThreeCount(game), 0);
    EXPECT_EQ(effectsPlayed("death/blast.wav"), 0);
}

TEST_F(FlightTest, LeftwardCreaturesAreSetBackRightExceptThrownBackOnesInTheRightHalf) {
    struct Case {
        int kind;
        float x;
        float vx;  // after the walk
    };
    // The middle is at 1136 points: 1704 lies in the right half and 568 in the left. Kind 3 at
    // 1704 is the one case that keeps its speed of -1, so a thrown-back creature can travel in
    // from the right edge.
    const Case cases[] = {
        {1, kW * 0.75f, 0.2f}, {2, kW * 0.25f, 0.2f}, {3, kW * 0.75f, -1.0f}, {3, kW * 0.25f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x);
        startGame(1);
        holdCannon();
        PlayerNode* p = addCreature(b2Vec2(c.x / 500, 2), c.kind);
        p->getBody()->SetLinearVelocity(b2Vec2(-1, 0.5f));
        game->updatePlayers(kDt);
        EXPECT_FLOAT_EQ(p->getBody()->GetLinearVelocity().x, c.vx);
        EXPECT_FLOAT_EQ(p->getBody()->GetLinearVelocity().y, 0.5f);
        // The remembered speed is 0.2 in all four cases, even where the body itself keeps -1.
        EXPECT_FLOAT_EQ(p->lastVelocity.x, 0.2f);
    }
}

TEST_F(FlightTest, RescuedZumbitThatFallsBackStillEndsTheRunAndKeepsItsPoint) {
    startGame(1);
    holdCannon();
    PlayerNode* p = addCreature(b2Vec2(metresForPoints(kW - 150), 2), 1);
    game->updatePlayers(kDt);
    ASSERT_EQ(game->score, 1);
    // x = 3 is 1500 points, short of the rescue line, and y is just under the ground. The fall may
    // remove the creature, so p is not used after the next walk.
    p->getBody()->SetTransform(b2Vec2(3, -0.01f), 0);
    game->updatePlayers(kDt);
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(game->deathKind, 1);
    EXPECT_EQ(game->score, 1);
}

TEST_F(FlightTest, FlyAndFallAnimationsStartOnlyWhenVerticalSpeedChangesSign) {
    startGame(1);
    holdCannon();
    game->createNewActivePlayer();
    PlayerNode* p = game->players[0];
    p->age = 1;
    struct Step {
        float vy;
        const char* animation;
    };
    // The order matters, since each step is judged against the speed before it. Passing from 0 to
    // -1 starts the fall, but from 0 to 1 does not start the flight: after -1, 0, 1 the animation
    // is still "fall", whereas -2 followed directly by 1 gives "fly".
    const Step steps[] = {{2, "fly"}, {-1, "fall"}, {-2, "fall"}, {1, "fly"}, {0, "fly"}, {-1, "fall"}, {0, "fall"}, {1, "fall"}};
    for (const Step& s : steps) {
        // Put back at 1000 points both ways before each step, clear of the ground and of the
        // rescue line, so that only the speed varies.
        p->getBody()->SetTransform(b2Vec2(2, 2), 0);
        p->getBody()->SetLinearVelocity(b2Vec2(1, s.vy));
        game->updatePlayers(kDt);
        EXPECT_EQ(p->getSkeleton()->getCurrentAnimation(0), s.animation) << "vy " << s.vy;
    }
}

TEST_F(FlightTest, FallEndsTheRunUnlessItIsAFox) {
    struct Case {
        int kind;
        bool ends;
    };
    for (Case c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.kind);
        startGame(1);
        holdCannon();
        addCreature(b2Vec2(1.5f, -0.01f), c.kind);
        game->updatePlayers(kDt);
        EXPECT_TRUE(game->players.empty());
        EXPECT_EQ(game->gameOver, c.ends);
        // deathKind is 1 when no run has ended, so the fox's row shows it untouched, and the row
        // of kind 3 shows that the fallen creature's kind is what gets stored.
        EXPECT_EQ(game->deathKind, c.ends ? c.kind : 1);
    }
}

// The device hears of a run: the screen kept awake while it plays and let go when it ends (or leaves
// the stage), one buzz for the fall that ends it (none for a fox, none with vibration switched off,
// whatever the sound).
TEST_F(FlightTest, ARunKeepsTheScreenAwakeAndItsEndingFallBuzzesOnce) {
    struct Case {
        int kind;
        bool vibration;
        bool soundOn;
        int buzzes;
    };
    for (Case c : {Case{1, true, true, 1}, Case{3, true, true, 1}, Case{2, true, true, 0}, Case{1, false, true, 0},
                   Case{1, true, false, 1}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " vibration " << c.vibration << " sound " << c.soundOn);
        tq::Settings().vibration = c.vibration;
        // The hooks below hold references to these two lists, which live for one round; reset() at
        // the end of the round comes before they go.
        std::vector<int> buzzes;
        std::vector<bool> awake;
        qe::DeviceHooks hooks;
        hooks.vibrate = [&](int ms) { buzzes.push_back(ms); };
        hooks.keepAwake = [&](bool on) { awake.push_back(on); };
        // Installed before the scene is built, so the calls made while the run starts are recorded
        // too.
        qe::DeviceServices::getInstance().install(std::move(hooks));
        startGame(1, 3, [&](GlobalManager* gm) {
            gm->sfxOn = c.soundOn;
            gm->musicOn = c.soundOn;
        });
        frame();
        EXPECT_TRUE(qe::DeviceServices::getInstance().keepAwake()) << "a run is playing";
        holdCannon();
        addCreature(b2Vec2(1.5f, -0.01f), c.kind);
        // Two creatures fall in the same frame, yet at most one buzz is expected: the second finds
        // the run already ended.
        addCreature(b2Vec2(2.5f, -0.01f), c.kind);
        frame();
        EXPECT_EQ(int(buzzes.size()), c.buzzes);
        EXPECT_EQ(qe::DeviceServices::getInstance().keepAwake(), c.kind == 2) << "awake only while the run plays";
        if (!buzzes.empty()) {
            EXPECT_GT(buzzes[0], 0);
        }
        // For a fox the run is still on here, so this is what releases the screen. In the other
        // rounds the fall has done so and leaving must add no second call.
        qe::Director::destroyInstance();
        EXPECT_FALSE(qe::DeviceServices::getInstance().keepAwake()) << "the run has left the stage";
        EXPECT_EQ(awake, (std::vector<bool>{false, true, false}));  // one release, at the fall or on leaving
        qe::DeviceServices::getInstance().reset();
    }
    // The settings are shared by the whole process, so later tests would otherwise inherit the
    // last round's values.
    tq::Settings() = tq::PlayerSettings();
}

TEST_F(FlightTest, PointerShrinksAndFadesWithHeightAboveTheTopLine) {
    startGame(1);
    holdCannon();
    game->createNewActivePlayer();
    PlayerNode* p = game->players[0];
    const float line = kH + 25;
    struct Case {
        float y;
        bool visible;
        int opacity;
        float scale;
    };
    // The line is at 1561. Above it opacity and scale shrink by line / y, opacity cut to a whole
    // number: at 1571, 255 * 1561 / 1571 = 253.4 gives 253. Twice the line gives 127 and 0.325.
    // Both stop at a quarter, so nine times the line looks like four times: 63 and 0.1625.
    const Case cases[] = {
        {1000, false, 255, 0.65f},       {line, false, 255, 0.65f},     {line + 10, true, 253, 0.65f * line / (line + 10)},
        {2 * line, true, 127, 0.325f},  {4 * line, true, 63, 0.1625f}, {9 * line, true, 63, 0.1625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        p->getBody()->SetTransform(b2Vec2(3, metresForPoints(c.y)), 0);
        game->updatePlayers(kDt);
        qe::Sprite* ptr = p->pointer;
        EXPECT_EQ(ptr->isVisible(), c.visible);
        EXPECT_EQ(ptr->getOpacity(), c.opacity);
        EXPECT_NEAR(ptr->getScale(), c.scale, 1e-4);
        // The pointer follows the creature sideways but stays at the top edge however high it
        // flies.
        EXPECT_EQ(ptr->getPosition(), qe::Vec2(p->getRootNode()->getPositionX(), kH));
    }
}

TEST_F(FlightTest, EndOfRunSlidesLayersAndHandsOverOnceWithTheScore) {
    startGame(1);
    holdCannon();
    int deathScenes = 0;
    qe::Director::getInstance()->setSceneEnteredHook([&](qe::Scene* s) {
        if (s->getName() == "DeathScene") ++deathScenes;
    });
    game->score = 7;
    addCreature(b2Vec2(1.5f, -0.01f), 3);
    frame();
    ASSERT_TRUE(game->gameOver);
    // The backdrop starts sliding in the frame of the fall, while the HUD gets no action and stays
    // in place.
    EXPECT_EQ(game->backgroundLayer->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(game->hudLayer->getNumberOfRunningActions(), 0u);
    // Bounded, so a run that never hands over fails the assertion below instead of hanging; 100
    // frames are about 1.67 s, well beyond the half second expected.
    for (int i = 0; i < 100 && !game->resultShown; ++i) frame();
    ASSERT_TRUE(game->resultShown);
    EXPECT_GT(game->gameOverTime, 0.5f);
    EXPECT_LT(game->gameOverTime, 0.5f + 2 * kDt);
    EXPECT_EQ(GlobalManager::getInstance()->lastScore, 7);
    frame();  // the fade has begun; the game scene still steps under it
    EXPECT_FLOAT_EQ(game->backgroundLayer->getPositionY(), 256);
    EXPECT_FLOAT_EQ(game->gameLayer->getPositionY(), 256);
    EXPECT_FLOAT_EQ(game->hudLayer->getPositionY(), 0);
    frames(120);  // the fade runs out; the game scene leaves and is released
    EXPECT_EQ(deathScenes, 1);
    // Asked of the director, because the game scene has been released by now and game must no
    // longer be used.
    qe::Scene* running = qe::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->getName(), "DeathScene");
}

TEST_F(FlightTest, NewBestSoundPlaysOnceWhenTheScorePassesTheStoredBest) {
    startGame(1);
    holdCannon();
    // Set after startGame, which resets the game state. The scene therefore has to compare with
    // the best as it stands during the run.
    GlobalManager::getInstance()->highScore = 2;
    const int scores[] = {2, 3, 4, 5};
    // Running totals, not plays per step: equalling the best of 2 is silent, 3 plays the sound,
    // and 4 and 5 add nothing although they pass the stored best as well.
    const int expected[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        game->score = scores[i];
        frame();
        EXPECT_EQ(effectsPlayed("hiscore/highscore1.wav"), expected[i]) << "score " << scores[i];
    }
}

}  // namespace
}  // namespace gametest
