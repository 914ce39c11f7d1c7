// The result scene's world: the ground, the pile of earlier dead, the high-score object, the victim
// and its fragments, the fixed-step stepping, the background scroll, the node sync and the kill.
#include "DeathScene.h"

#include "GB2ShapeCache-x.h"
#include "Helpers.h"
#include "PlayerNode.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"

// Frame time not yet stepped. It belongs to the process: a new result scene goes on from what the
// last one left (always less than one step).
static double physicsAccumulator = 0;

static const double kFixedStep = 1.0f / 60;  // the float nearest 1/60, held as a double
static const double kMaxBacklogSteps = 5.0;

double& DeathScene::physicsBacklog() { return physicsAccumulator; }

void DeathScene::createStaticPhysics() {
    world = new b2World(b2Vec2(0, -9));
    world->SetAllowSleeping(false);
    world->SetContinuousPhysics(true);
    world->SetContactListener(this);

    b2BodyDef groundDef;
    groundBody = world->CreateBody(&groundDef);
    GB2ShapeCache::sharedGB2ShapeCache()->addFixturesToBody(groundBody, "death_prerender");
}

void DeathScene::createDeadPlayers(int count) {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    int column = 0;
    int row = 0;
    for (int i = 0; i < count; i++) {
        auto* player = new PlayerNode;
        deadPlayers.push_back(player);
        // The column is raised before it is used, so the first row starts one place in.
        column = column + 1;
        if (column > 10) {
            column = 0;
            row = row + 1;
        }
        float x = column * 0.4f + 0.6f;
        float y = row * 0.1f + 0.25f;
        player->create(world, worldLayer, b2Vec2(x, y), true);
        player->getRootNode()->setScale(0.75f);
        int n = tq::RandInt(1, 3);
        player->getRootNode()->addChild(qe::Sprite::createWithSpriteFrameName("dead" + tq::StringFromInt(n) + ".png"));
    }
    if (newHighScore) {
        auto* hiscore = new PlayerNode;
        deadPlayers.push_back(hiscore);
        b2Vec2 position((win.width / 2) / 500, (win.height + 350) / 500);
        hiscore->create(world, worldLayer, position, true, false, false, true);
        hiscore->getRootNode()->addChild(qe::Sprite::createWithSpriteFrameName("hiscoreObj.png"));
    }
}

void DeathScene::updatePhysics(float dt) {
    physicsAccumulator += (double)(timeScale * dt);
    // A backlog of more than five steps is thrown away down to one step, not kept at five.
    if (kMaxBacklogSteps * kFixedStep < physicsAccumulator) physicsAccumulator = kFixedStep;
    while (physicsAccumulator >= kFixedStep) {
        physicsAccumulator -= kFixedStep;
        world->Step((float)kFixedStep, 6, 6);
        world->ClearForces();
    }
}

void DeathScene::scrollBackground(float dt) {
    qe::Rect rect = fallBackground->getTextureRect();
    rect.origin.y += 2500 * dt;
    fallBackground->setTextureRect(rect);
}

void DeathScene::syncNodes() {
    for (PlayerNode* player : deadPlayers) {
        b2Body* body = player->getBody();
        qe::Node* root = player->getRootNode();
        root->setPosition(body->GetPosition().x * 500, body->GetPosition().y * 500);
        root->setRotation(-tq::RadToDeg(body->GetAngle()));
        if (player->streak) player->streak->setPosition(root->getPosition());
    }
}

void DeathScene::createVictim() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    victimSpawned = true;
    victim = new PlayerNode;
    deadPlayers.push_back(victim);
    victim->create(world, worldLayer, b2Vec2((win.width / 2) / 500, (win.height + 300) / 500), true, true);
    qe::Node* root = victim->getRootNode();
    // The node sync of this frame has already run: place the node now, or it shows at the origin for a frame.
    root->setPosition(victim->getBody()->GetPosition().x * 500, victim->getBody()->GetPosition().y * 500);
    root->setScale(0.825f);

    auto* skeleton = qe::SkeletonAnimation::createWithFile("zumbit.json", tq::atlasName("zumbit"), 1.0f);
    root->addChild(skeleton);
    victim->setSkeleton(skeleton);
    skeleton->setAnimation(0, "fly", true);

    qe::Sprite* glow = qe::Sprite::createWithSpriteFrameName("deathGlow.png");
    root->addChild(glow, -1);
    glow->runAction(qe::RepeatForever::create(qe::Sequence::create(qe::FadeTo::create(1.0f, 190), qe::FadeTo::create(1.0f, 255))));
}

// Outside the world's step: bodies cannot be created while it runs, and the kill happens inside one.
void DeathScene::createFragments() {
    for (int i = 0; i < 10; i++) {
        b2Vec2 p = victim->getBody()->GetPosition();
        auto* fragment = new PlayerNode;
        fragment->create(world, worldLayer, p, true, false, true);
        deadPlayers.push_back(fragment);
        int n = tq::RandInt(1, 6);
        std::string picture = "part" + tq::StringFromInt(n) + ".png";

        if (qe::ParticleSystem* trail = qe::ParticleSystem::create("veriParticleFly.plist")) {
            trail->setPositionType(qe::ParticleSystem::PositionType::Free);
            fragment->getRootNode()->addChild(trail);
        }
        fragment->streak = qe::MotionStreak::create(1.0f, 20, 25, qe::Color3B(255, 0, 0), "motionBloodTex.png");
        worldLayer->addChild(fragment->streak);
        fragment->getRootNode()->addChild(qe::Sprite::createWithSpriteFrameName(picture));
    }
}

void DeathScene::BeginContact(b2Contact* contact) {
    b2Body* a = contact->GetFixtureA()->GetBody();
    b2Body* b = contact->GetFixtureB()->GetBody();
    if (a == b || !victim) return;
    b2Body* v = victim->getBody();
    if (((a == v && b == groundBody) || (b == v && a == groundBody)) && !victimKilled) {
        victimKilled = true;
        killPlayer();
    }
}

void DeathScene::EndContact(b2Contact* contact) {}

void DeathScene::killPlayer() {
    b2Vec2 p = victim->getBody()->GetPosition();
    if (qe::ParticleSystem* spray = qe::ParticleSystem::create("veriParticle.plist")) {
        spray->setPosition(p.x * 500, p.y * 500);
        addChild(spray, 10);
    }
    burstPending = true;
    victim->getSkeleton()->setAnimation(0, "death", false);
    static const char* const deathSounds[] = {"death/pieru2.wav", "death/splash1.wav", "death/splash3.wav",
                                              "death/splashpieru1.wav", "death/nauru1.wav"};
    playEffect(deathSounds[tq::RandInt(0, 4)]);
}
