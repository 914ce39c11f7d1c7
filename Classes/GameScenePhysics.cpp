// The arena: the world with its two ledges and the pillow, the world step and the contact sounds.
#include "GameScene.h"
#include "Helpers.h"
#include "SkeletonAnimation.h"
#include "engine/scene/Director.h"

namespace {

b2Body* createStaticChain(b2World* world, b2Vec2 position, const b2Vec2* points, int count) {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = position;
    b2Body* body = world->CreateBody(&def);
    // Box2D chains collide on one side only, to the right of each segment; the ghost vertices continue
    // the end segments straight on.
    b2ChainShape chain;
    b2Vec2 before = points[0] + (points[0] - points[1]);
    b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
    chain.CreateChain(points, count, before, after);
    b2FixtureDef fixture;
    fixture.shape = &chain;
    fixture.friction = 1.0f;
    fixture.restitution = 0;
    fixture.density = 0;
    body->CreateFixture(&fixture);
    return body;
}

}  // namespace

ArenaLines ArenaLines::forDesignWidth(float w) {
    ArenaLines a;
    a.rescueX = w - 200;
    a.exitX = w + 300;
    a.blastX = w;
    a.throwBackX = w + 200;
    a.throwBackY = 0.67499995f * 500;
    a.fallY = 0;
    a.pillowMinX = 0.9f * 500;
    a.pillowMaxX = w - 375;
    a.hillX = w + 50;
    return a;
}

void GameScene::createStaticPhysics() {
    float w = qe::Director::getInstance()->getWinSize().width;
    world = new b2World(b2Vec2(0, -9));
    world->SetAllowSleeping(false);
    world->SetContinuousPhysics(true);
    world->SetContactListener(this);

    // The ledge's outline (0, 0), (0, 0.5625), (0.5, 0.5625), (0.45, 0), traced backwards so that its
    // solid side faces outwards like the right ledge's, and creatures land on its top.
    const b2Vec2 left[] = {{0.45f, 0}, {0.5f, 0.5625f}, {0, 0.5625f}, {0, 0}};
    leftCliff = createStaticChain(world, b2Vec2(0, 0), left, 4);
    const b2Vec2 right[] = {{0, 0}, {0, 0.5625f}, {-4.25625f, 0.5625f}, {-4.2f, 0}};
    rightCliff = createStaticChain(world, b2Vec2(w / 500 + 3.75f, 0), right, 4);

    b2BodyDef pillowDef;
    pillowDef.type = b2_staticBody;
    pillowDef.position.Set(w / 2 / 500, 0.525f);
    pillowBody = world->CreateBody(&pillowDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-0.2775f, 0), b2Vec2(0.2775f, 0));
    b2FixtureDef edgeFixture;
    edgeFixture.shape = &edge;
    edgeFixture.friction = 0;
    edgeFixture.restitution = 1.0f;
    edgeFixture.density = 0;
    pillowBody->CreateFixture(&edgeFixture);
    b2PolygonShape box;
    box.SetAsBox(0.1875f, 0.225f);
    b2FixtureDef sensorFixture;
    sensorFixture.shape = &box;
    sensorFixture.isSensor = true;
    pillowSensor = pillowBody->CreateFixture(&sensorFixture);

    braking = true;
    pillowSpeed = 1.0f;
}

void GameScene::updatePhysics(float dt) {
    movePillow(dt);
    world->Step(timeScale * dt * 0.9f, 10, 10);
    world->ClearForces();
    updatePlayers(dt);
}

void GameScene::BeginContact(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    if (a == b || (a != pillowSensor && b != pillowSensor)) return;
    pillowSkeleton->setAnimation(0, "bounce", false);
    static const char* const sounds[] = {"bounce/bou1.wav", "bounce/poing2.wav", "bounce/pom1.wav",
                                         "bounce/pung.wav"};
    playEffect(sounds[tq::RandInt(0, 3)]);
}

void GameScene::EndContact(b2Contact* contact) {}
