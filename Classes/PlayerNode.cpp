#include "PlayerNode.h"

#include "GB2ShapeCache-x.h"
#include "Helpers.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

PlayerNode::~PlayerNode() {
    if (pointer) pointer->removeFromParentAndCleanup(true);
    if (rootNode) rootNode->removeFromParentAndCleanup(true);
    if (body) body->GetWorld()->DestroyBody(body);
}

void PlayerNode::create(b2World* world, qe::Node* layer, b2Vec2 position, bool circular, bool heavy, bool small,
                        bool hiscoreShape) {
    rootNode = qe::Node::create();
    layer->addChild(rootNode, 0);

    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position = position;
    bodyDef.fixedRotation = !circular;
    if (circular) bodyDef.angularDamping = 0.85f;
    body = world->CreateBody(&bodyDef);

    b2PolygonShape box;
    box.SetAsBox(0.0975f, 0.0975f);
    b2CircleShape circle;
    circle.m_radius = 0.075f;
    if (heavy) circle.m_radius = 0.0975f;
    if (small) circle.m_radius = 0.0375f;

    b2FixtureDef fixtureDef;
    fixtureDef.density = 760.0f;
    fixtureDef.shape = circular ? static_cast<b2Shape*>(&circle) : static_cast<b2Shape*>(&box);
    fixtureDef.friction = circular ? 0.8f : 0.0f;
    fixtureDef.restitution = 1.0f;
    if (circular) fixtureDef.restitution = 0.1f;
    if (heavy) fixtureDef.restitution = 0.5f;
    if (small) fixtureDef.restitution = 0.35f;
    if (!circular && !heavy && !small) {
        fixtureDef.filter.categoryBits = 0x0002;
        fixtureDef.filter.maskBits = 0x0001;
    }

    if (hiscoreShape)
        GB2ShapeCache::sharedGB2ShapeCache()->addFixturesToBody(body, "hiscoreObj");
    else
        body->CreateFixture(&fixtureDef);

    b2MassData massData;
    body->GetMassData(&massData);
    float centreInertia = massData.I - massData.mass * b2Dot(massData.center, massData.center);
    massData.mass = 40.0f;
    if (heavy) massData.mass = 4000.0f;
    if (small) massData.mass = 50.0f;
    // Box2D takes the inertia about the body origin. Keeping the inertia about the centre unchanged
    // (the same thing for a shape centred on its origin) stops an off-centre shape, once made heavier,
    // from getting a negative inertia, which Box2D refuses.
    massData.I = centreInertia + massData.mass * b2Dot(massData.center, massData.center);
    body->SetMassData(&massData);

    // The draws happen whatever the flags, so every variant consumes the same three numbers.
    float r = tq::RandFloat(-0.05f, 0.05f);
    if (circular) body->SetLinearVelocity(b2Vec2(r, 0));
    if (heavy) body->SetLinearVelocity(b2Vec2(0, -5));
    float s = tq::RandFloat(-20, 20);
    float t = tq::RandFloat(-20, 20);
    if (small) body->SetLinearVelocity(b2Vec2(s, t));
    if (hiscoreShape) body->SetLinearVelocity(b2Vec2(0, -5));
}
