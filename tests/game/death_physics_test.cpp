// The result scene's world on the real shape file: the pile layout, the high-score object, the
// fixed-step backlog, the victim's drop, the kill on the ground and the fragment burst.
#include "Helpers.h"
#include "SkeletonAnimation.h"
#include "death_harness.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Nodes.h"

namespace deathtest {
namespace {

using PileTest = DeathSceneTest;
using BacklogTest = DeathSceneTest;
using DropTest = DeathSceneTest;

// An expected body: its index in deadPlayers and its place in metres, where 500 scene units make
// one metre.
struct BodyAt {
    size_t index;
    float x, y;
};

TEST_F(PileTest, PileHoldsTheEarlierDeadUpTo150InRowsOfTenThenEleven) {
    struct Case {
        int deaths;
        size_t pile;
        std::vector<BodyAt> bodies;
    };
    // Bodies stand 0.4 m apart and rows 0.1 m. The first row holds ten from x = 1.0 to 4.6, and
    // later rows hold eleven from x = 0.6, so full rows start at 10, 21, 32 and so on. Index 142
    // is 10 + 12 * 11, the start of a row at y = 0.35 + 12 * 0.1 = 1.55, and index 148 lies six
    // places on, at 0.6 + 2.4 = 3.0.
    const Case cases[] = {
        {0, 0, {}},
        {10, 10, {{0, 1.0f, 0.25f}, {9, 4.6f, 0.25f}}},
        {11, 11, {{0, 1.0f, 0.25f}, {10, 0.6f, 0.35f}}},
        {149, 149, {{21, 0.6f, 0.45f}, {142, 0.6f, 1.55f}, {148, 3.0f, 1.55f}}},
        {150, 150, {{131, 0.6f, 1.45f}, {141, 4.6f, 1.45f}, {149, 3.4f, 1.55f}}},
        {400, 150, {{149, 3.4f, 1.55f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deaths);
        build({c.deaths, 50, 3});
        ASSERT_EQ(death->deadPlayers.size(), c.pile);
        EXPECT_EQ(GlobalManager::getInstance()->getDeathCount(), c.deaths + 1) << "this death is counted after";
        for (const BodyAt& b : c.bodies) {
            b2Vec2 p = death->deadPlayers[b.index]->getBody()->GetPosition();
            EXPECT_NEAR(p.x, b.x, 1e-5) << "body " << b.index;
            EXPECT_NEAR(p.y, b.y, 1e-5) << "body " << b.index;
        }
        for (PlayerNode* p : death->deadPlayers) {
            EXPECT_FLOAT_EQ(p->getBody()->GetFixtureList()->GetShape()->m_radius, 0.075f);
            EXPECT_FLOAT_EQ(p->getBody()->GetMass(), 40);
            EXPECT_FLOAT_EQ(p->getRootNode()->getScale(), 0.75f);
            ASSERT_EQ(p->getRootNode()->getChildrenCount(), 1u);
            EXPECT_NE(dynamic_cast<qe::Sprite*>(p->getRootNode()->getChildren()[0]), nullptr);
        }
        qe::Director::destroyInstance();
    }
}

TEST_F(PileTest, NewBestDropsTheHighScoreObjectAboveTheScreenEvenWithoutAPile) {
    // No earlier deaths means no pile, so the single entry must be the object that a score of 5
    // over a best of 4 brings.
    build({0, 4, 5});
    ASSERT_EQ(death->deadPlayers.size(), 1u);
    b2Body* body = death->deadPlayers[0]->getBody();
    // Half the view width: 2272 / 500 / 2 = 2.272 m. The height below is 1886 / 500 = 3.772 m,
    // above the top edge at 3.072 m.
    EXPECT_NEAR(body->GetPosition().x, 2.272f, 1e-5);
    EXPECT_NEAR(body->GetPosition().y, (1536 + 350) / 500.0f, 1e-5);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -5);
    EXPECT_FLOAT_EQ(body->GetMass(), 40);
    int fixtures = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 5) << "the pieces of the shape \"hiscoreObj\"";
}

TEST_F(BacklogTest, FrameTimeIsSteppedInFixedStepsAndALongBacklogIsCutToOneStep) {
    struct Case {
        const char* name;
        float dt, timeScale;
        double backlogBefore;
        int steps;
        double backlogAfter;
    };
    // The cut lies between 4.5 steps' worth, which runs four steps and keeps the rest, and 5.4
    // steps' worth, which runs one and keeps nothing. Time is scaled before it is compared: 0.1 s
    // at 0.75 counts as 0.075 s, or 4.5 steps. In the last case 0.01 + 0.01 = 0.02 s gives one
    // step and leaves about 0.0033 s.
    const Case cases[] = {
        {"0.1 s frame: six steps' worth, cut to one", 0.1f, 1.0f, 0, 1, 0},
        {"just over five steps, cut", 0.09f, 1.0f, 0, 1, 0},
        {"one frame of 1/60, one step", kDt, 1.0f, 0, 1, 0},
        {"four and a half steps, all but the rest run", 0.075f, 1.0f, 0, 4, 0.075f - 4 * kStep},
        {"0.1 s at three quarters stays under the cut", 0.1f, 0.75f, 0, 4, double(0.75f * 0.1f) - 4 * kStep},
        {"an earlier backlog completes a step", 0.01f, 1.0f, 0.01, 1, 0.01 + double(0.01f) - kStep},
    };
    build({10, 20, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe starts at rest for each case, so its speed counts this case's steps alone.
        // One step adds 9 / 60 = 0.15 m/s, so a fall of 0.6 m/s reads as four.
        b2Body* probe = addProbe();
        // The backlog is shared by all result scenes and outlives them, so it is set here to keep
        // earlier cases out of the sum.
        DeathScene::physicsBacklog() = c.backlogBefore;
        death->timeScale = c.timeScale;
        death->updatePhysics(c.dt);
        EXPECT_EQ(stepsOf(probe), c.steps);
        EXPECT_NEAR(DeathScene::physicsBacklog(), c.backlogAfter, 1e-9);
        death->world->DestroyBody(probe);
    }
}

// Each frame adds 0.0125 s against a step of 0.0167 s. The backlog goes 0.0125 with no step, then
// 0.0083, 0.0042 and 0 after one step each, and the round of four begins again. So 400 frames give
// 300 steps, or 299 if rounding leaves the last one just short.
TEST_F(BacklogTest, AtThreeQuartersSpeedThreeFramesInFourStep) {
    build({10, 20, 5});
    b2Body* probe = addProbe();
    DeathScene::physicsBacklog() = 0;
    death->timeScale = 0.75f;
    int most = 0, before = 0;
    for (int i = 0; i < 400; ++i) {
        death->updatePhysics(kDt);
        most = std::max(most, stepsOf(probe) - before);
        before = stepsOf(probe);
    }
    EXPECT_GE(stepsOf(probe), 299);
    EXPECT_LE(stepsOf(probe), 300);
    EXPECT_EQ(most, 1) << "never two steps in one frame";
}

TEST_F(BacklogTest, ASecondSceneGoesOnFromTheBacklogTheFirstLeft) {
    build({10, 20, 5});
    DeathScene::physicsBacklog() = 0;
    death->timeScale = 0.75f;
    death->updatePhysics(kDt);  // 0.0125 s left, less than a step
    // This ends the first scene but leaves the backlog alone. It must not be reset before the
    // second scene steps, as 0.005 s by itself is less than a step.
    qe::Director::destroyInstance();

    build({11, 20, 5});
    b2Body* probe = addProbe();
    death->updatePhysics(0.005f);
    EXPECT_EQ(stepsOf(probe), 1) << "0.0125 + 0.005 is more than a step only with the inherited backlog";
}

TEST_F(DropTest, VictimComesInTheFirstFramePastTwoSecondsAtItsBodysPlace) {
    build({10, 20, 5});
    float elapsed = 0;
    int spawnFrame = 0;
    for (int i = 1; spawnFrame == 0 && i < 200; ++i) {
        // The limit is found by adding up frame times and not by a fixed frame number, because
        // float rounding decides whether 120 frames of 1/60 s already pass 2 s.
        elapsed += kDt;
        frame();
        if (elapsed > 2.0f) spawnFrame = i;
        EXPECT_EQ(death->victim != nullptr, elapsed > 2.0f) << "frame " << i;
        EXPECT_EQ(death->fallBackground->isVisible(), elapsed <= 2.0f) << "frame " << i;
    }
    ASSERT_NE(death->victim, nullptr);
    EXPECT_FLOAT_EQ(death->timeScale, 0.75f);
    b2Vec2 body = death->victim->getBody()->GetPosition();
    EXPECT_EQ(death->victim->getRootNode()->getPosition(), qe::Vec2(body.x * 500, body.y * 500))
        << "placed where its body is, not at the origin";
    // The body is still at its starting height of 1836 / 500 = 3.672 m, so no world step has moved
    // it by the end of the frame that creates it.
    EXPECT_NEAR(body.y, (1536 + 300) / 500.0f, 1e-5);
    EXPECT_FLOAT_EQ(death->victim->getRootNode()->getScale(), 0.825f);
    EXPECT_FLOAT_EQ(death->victim->getBody()->GetMass(), 4000);
    EXPECT_EQ(death->victim->getSkeleton()->getCurrentAnimation(0), "fly");
    EXPECT_EQ(death->deadPlayers.back(), death->victim);
}

TEST_F(DropTest, BackgroundScrollsByRawFrameTimeAlsoOnceHidden) {
    build({10, 20, 5});
    qe::Texture* texture = death->fallBackground->getTexture();
    ASSERT_NE(texture, nullptr);
    // The texture rectangle's origin keeps growing, so the texture has to repeat in order to fill
    // the sprite.
    EXPECT_EQ(texture->getTexParameters().wrapS, qe::TexWrap::Repeat);
    EXPECT_EQ(texture->getTexParameters().wrapT, qe::TexWrap::Repeat);
    float y = death->fallBackground->getTextureRect().origin.y;
    // 150 frames are 2.5 s, which runs past the drop at 2 s, where the background hides and time
    // slows to 0.75. The scroll must stay at 2500 units per second of unscaled time. The sum is
    // built frame by frame so that it rounds as the scene's does.
    for (int i = 0; i < 150; ++i) {
        frame();
        y += 2500 * kDt;
    }
    EXPECT_FALSE(death->fallBackground->isVisible());
    EXPECT_FLOAT_EQ(death->fallBackground->getTextureRect().origin.y, y);
}

TEST_F(DropTest, VictimDiesOnlyOnTheGroundThroughAFullPileAndBurstsInTheNextFrame) {
    // A full pile of 150 and no new best put the victim at index 150. The fixed seed makes the
    // fall repeatable.
    build({150, 20, 5}, 1, 7);
    ASSERT_TRUE(runUntil([&] { return death->victim != nullptr; }));
    bool touchedPileAlive = false;
    ASSERT_TRUE(runUntil([&] {
        if (death->victimKilled) return true;
        // The check runs between frames, so a victim that touches the ground must already be
        // marked killed when the step of that contact is over.
        EXPECT_FALSE(touchingGround(death->victim)) << "on the ground but not killed";
        for (b2ContactEdge* e = death->victim->getBody()->GetContactList(); e; e = e->next)
            if (e->other != death->groundBody && e->contact->IsTouching()) touchedPileAlive = true;
        return false;
    }, 600)) << "the victim never reached the ground through the pile";
    EXPECT_TRUE(touchedPileAlive) << "it pushed through the pile on its way";
    EXPECT_TRUE(touchingGround(death->victim));
    EXPECT_TRUE(death->burstPending);
    // Box2D locks its world during a step, so a contact callback cannot create bodies. The kill
    // only sets burstPending, and the next frame adds the fragments.
    EXPECT_EQ(death->deadPlayers.size(), 151u) << "no bodies during the step of the kill";
    EXPECT_EQ(death->victim->getSkeleton()->getCurrentAnimation(0), "death");

    frame();
    ASSERT_EQ(death->deadPlayers.size(), 161u);
    // The ten fragments follow the 150 of the pile and the victim, at indices 151 to 160.
    for (size_t i = 151; i < 161; ++i) {
        PlayerNode* f = death->deadPlayers[i];
        EXPECT_FLOAT_EQ(f->getBody()->GetFixtureList()->GetShape()->m_radius, 0.0375f);
        EXPECT_FLOAT_EQ(f->getBody()->GetMass(), 50);
        ASSERT_NE(f->streak, nullptr);
        EXPECT_EQ(f->streak->getParent(), death->worldLayer);
        EXPECT_EQ(f->streak->getPosition(), f->getRootNode()->getPosition());
        EXPECT_LT((f->getBody()->GetPosition() - death->victim->getBody()->GetPosition()).Length(), 0.5f);
    }
    // Four more seconds on the ground give a repeated kill or burst time to show itself.
    frames(240);
    EXPECT_EQ(death->deadPlayers.size(), 161u) << "one burst";
    EXPECT_EQ(effectsPlayed("death/"), 1) << "one kill";
}

TEST_F(DropTest, TwoGroundContactsInOneStepKillOnce) {
    // Without a pile the victim lands at x = 2.272 m, on the seam of two ground pieces.
    build({0, 0, 0}, 1, 3);
    ASSERT_TRUE(runUntil([&] { return death->victimKilled; }, 600));
    int contacts = 0;
    touchingGround(death->victim, &contacts);
    EXPECT_EQ(contacts, 2) << "both pieces touched in the step of the kill";
    // The spray is told from other particles by its z order of 10 directly under the scene. A kill
    // for each contact would leave two.
    int sprays = 0;
    for (qe::Node* n : death->getChildren())
        if (dynamic_cast<qe::ParticleSystem*>(n) && n->getLocalZOrder() == 10) ++sprays;
    EXPECT_EQ(sprays, 1);
    frames(120);
    EXPECT_EQ(effectsPlayed("death/"), 1);
    // The victim and ten fragments: there is no pile, and zero on zero is not a new best, so no
    // object either.
    EXPECT_EQ(death->deadPlayers.size(), 11u);
}

}  // namespace
}  // namespace deathtest
