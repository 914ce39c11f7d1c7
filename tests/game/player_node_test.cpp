// The creature record's body variants, built on real Box2D worlds.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "GB2ShapeCache-x.h"
#include "Helpers.h"
#include "PlayerNode.h"
#include "engine/base/Ref.h"
#include "engine/nodes/MotionStreak.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

namespace {

// Builds creatures through PlayerNode::create in a live Box2D world and checks their bodies, their
// collisions and what their destructor removes. SetUp retains two layers to hold the nodes and
// reloads the shared shape cache from the hiscore plist, so both are ready before any create. One
// test walks a table of variants; the others step the world, or count bodies and children.
// Creatures are deleted or leave scope inside the test body, while the world and the layers still
// exist; TearDown then releases the layers and drains the autorelease pool.
class PlayerNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer = qe::Layer::create();
        layer->retain();
        hud = qe::Layer::create();
        hud->retain();
        GB2ShapeCache::sharedGB2ShapeCache()->reset();
        GB2ShapeCache::sharedGB2ShapeCache()->addShapesWithFile(std::string(QM_TEST_DATA) + "/game_hiscore.plist");
    }
    void TearDown() override {
        GB2ShapeCache::sharedGB2ShapeCache()->reset();
        layer->release();
        hud->release();
        qe::AutoreleasePool::instance().drain();
    }
    qe::Layer* layer = nullptr;
    qe::Layer* hud = nullptr;
    b2World world{b2Vec2(0, -9)};
};

// The four flags are passed to create and the remaining fields are what the body must show. Rows
// are filled by position, so a new field must be added at the same place in each row.
struct Variant {
    const char* name;
    bool circular, heavy, small, hiscore;
    b2Shape::Type shape;
    float radius;  // circles only
    float friction, restitution;
    uint16 category, mask;
    float mass;
    bool fixedRotation;
    float angularDamping;
};

const Variant kVariants[] = {
    {"flying", false, false, false, false, b2Shape::e_polygon, 0, 0.0f, 1.0f, 2, 1, 40, true, 0},
    {"pile", true, false, false, false, b2Shape::e_circle, 0.075f, 0.8f, 0.1f, 1, 0xFFFF, 40, false, 0.85f},
    {"victim", true, true, false, false, b2Shape::e_circle, 0.0975f, 0.8f, 0.5f, 1, 0xFFFF, 4000, false, 0.85f},
    {"fragment", true, false, true, false, b2Shape::e_circle, 0.0375f, 0.8f, 0.35f, 1, 0xFFFF, 50, false, 0.85f},
    {"hiscore", true, false, false, true, b2Shape::e_polygon, 0, 0.4f, 0.6f, 1, 0xFFFF, 40, false, 0.85f},
    // heavy or small without circular change no shape: still the flying box, but the filter is default.
    {"heavyBox", false, true, false, false, b2Shape::e_polygon, 0, 0.0f, 0.5f, 1, 0xFFFF, 4000, true, 0},
};

b2Vec2 expectedVelocity(const Variant& v, float r, float s, float t) {
    // Later flags override earlier ones, so the order of the ifs matters: the victim is circular
    // and heavy and ends with (0, -5), while the fragment is circular and small and ends with (s,
    // t).
    b2Vec2 vel(0, 0);
    if (v.circular) vel.Set(r, 0);
    if (v.heavy) vel.Set(0, -5);
    if (v.small) vel.Set(s, t);
    if (v.hiscore) vel.Set(0, -5);
    return vel;
}

TEST_F(PlayerNodeTest, VariantsHaveTheirShapeMaterialFilterMassAndStartVelocity) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        // Seeding twice with the same number replays the sequence: the first pass records the
        // three draws and the number after them, the second lets create draw the same three. This
        // holds for the flying box too, which uses none of them.
        srand48(77);
        float r = tq::RandFloat(-0.05f, 0.05f);
        float s = tq::RandFloat(-20, 20);
        float t = tq::RandFloat(-20, 20);
        long next = lrand48();
        srand48(77);

        auto* p = new PlayerNode;
        p->create(&world, layer, b2Vec2(1, 2), v.circular, v.heavy, v.small, v.hiscore);
        EXPECT_EQ(lrand48(), next) << "create draws exactly three numbers";
        b2Body* body = p->getBody();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetType(), b2_dynamicBody);
        EXPECT_EQ(body->GetPosition(), b2Vec2(1, 2));
        EXPECT_EQ(body->IsFixedRotation(), v.fixedRotation);
        EXPECT_FLOAT_EQ(body->GetAngularDamping(), v.angularDamping);
        EXPECT_FLOAT_EQ(body->GetMass(), v.mass);
        EXPECT_EQ(body->GetLinearVelocity(), expectedVelocity(v, r, s, t));
        ASSERT_NE(p->getRootNode(), nullptr);
        EXPECT_EQ(p->getRootNode()->getParent(), layer);

        // The loop would pass on a body without fixtures, so the count is checked after it.
        int fixtures = 0;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext(), ++fixtures) {
            EXPECT_EQ(f->GetType(), v.shape);
            if (v.shape == b2Shape::e_circle) {
                EXPECT_FLOAT_EQ(f->GetShape()->m_radius, v.radius);
            }
            EXPECT_FLOAT_EQ(f->GetFriction(), v.friction);
            EXPECT_FLOAT_EQ(f->GetRestitution(), v.restitution);
            EXPECT_EQ(f->GetFilterData().categoryBits, v.category);
            EXPECT_EQ(f->GetFilterData().maskBits, v.mask);
        }
        EXPECT_EQ(fixtures, v.hiscore ? 2 : 1);
        if (!v.fixedRotation) {
            // The centre is where the density puts it, and the body still turns under a torque.
            b2Vec2 centre = body->GetLocalCenter();
            if (v.hiscore) {
                EXPECT_GT(centre.y, 0.01f);
            }
            // A body with fixed rotation ignores torque, hence the condition. The heaviest disc
            // still turns measurably: its inertia is about 0.5 * 4000 * 0.0975^2 = 19, so one step
            // gives about 0.0009 rad/s.
            body->ApplyTorque(1, true);
            world.Step(1.0f / 60, 10, 10);
            EXPECT_GT(body->GetAngularVelocity(), 0);
        }
        // Takes the body out of the world, so the next variant at the same spot does not collide
        // with this one.
        delete p;
    }
}

TEST_F(PlayerNodeTest, FlyingBoxIsTheSizeOfItsHalfExtent) {
    PlayerNode p;
    p.create(&world, layer, b2Vec2(0, 0));
    auto* box = static_cast<b2PolygonShape*>(p.getBody()->GetFixtureList()->GetShape());
    ASSERT_EQ(box->m_count, 4);
    for (int i = 0; i < 4; ++i) {
        // Absolute values make the check independent of the corner at which Box2D starts the
        // polygon.
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[i].x), 0.0975f);
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[i].y), 0.0975f);
    }
}

// A static ground of the default filter, as the ledges are.
b2Body* makeGround(b2World& world, float topY) {
    b2BodyDef def;
    // The box reaches 0.5 above and below its centre, so its top face lies at topY.
    def.position.Set(0, topY - 0.5f);
    b2Body* ground = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(50, 0.5f);
    ground->CreateFixture(&box, 0);
    return ground;
}

// Flying bodies have category 2 and mask 1. Between two of them 2 & 1 is 0, so there is no
// contact; the ground has category 1 and a full mask, so both directions match.
TEST_F(PlayerNodeTest, FlyingCreaturesPassThroughEachOtherButBounceOnStaticGround) {
    world.SetGravity(b2Vec2(0, 0));
    PlayerNode mover, still;
    mover.create(&world, layer, b2Vec2(0, 1));
    still.create(&world, layer, b2Vec2(0.5f, 1));
    mover.getBody()->SetLinearVelocity(b2Vec2(2, 0));
    // One second at 2 m/s carries the mover about 2 m. A collision would have held it near x =
    // 0.3, where the two boxes first touch.
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60, 10, 10);
    EXPECT_GT(mover.getBody()->GetPosition().x, 1.5f);
    EXPECT_EQ(still.getBody()->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(still.getBody()->GetPosition(), b2Vec2(0.5f, 1));

    world.SetGravity(b2Vec2(0, -9));
    makeGround(world, 0);
    PlayerNode faller;
    faller.create(&world, layer, b2Vec2(3, 1));
    float lowest = 10;
    bool rising = false;
    // The box falls about 0.9 m before touching, which gives about 4 m/s after some 27 steps.
    // Box2D takes the larger restitution of a pair, so the ground's 0 does not damp the bounce,
    // and 3 m/s leaves some margin.
    for (int i = 0; i < 120; ++i) {
        world.Step(1.0f / 60, 10, 10);
        lowest = std::min(lowest, faller.getBody()->GetPosition().y);
        if (faller.getBody()->GetLinearVelocity().y > 3) rising = true;
    }
    EXPECT_TRUE(rising) << "restitution 1.0 sends it back up";
    EXPECT_GT(lowest, 0.09f) << "it never sinks into the ground";
}

TEST_F(PlayerNodeTest, PileCreaturesCollideWithEachOther) {
    world.SetGravity(b2Vec2(0, 0));
    PlayerNode a, b;
    a.create(&world, layer, b2Vec2(0, 1), true);
    b.create(&world, layer, b2Vec2(0.5f, 1), true);
    a.getBody()->SetLinearVelocity(b2Vec2(2, 0));
    // Clears the small random sideways start of a circular creature, so the only motion is the one
    // set above.
    b.getBody()->SetLinearVelocity(b2Vec2(0, 0));
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60, 10, 10);
    // Without contact the first disc would pass the second. With equal masses and restitution 0.1,
    // the second should leave at about 2 * 1.1 / 2 = 1.1 m/s.
    EXPECT_LT(a.getBody()->GetPosition().x, b.getBody()->GetPosition().x);
    EXPECT_GT(b.getBody()->GetLinearVelocity().x, 0.1f);
}

TEST_F(PlayerNodeTest, DestructorDetachesRootAndPointerDestroysBodyAndLeavesStreak) {
    auto* withPointer = new PlayerNode;
    withPointer->create(&world, layer, b2Vec2(0, 0));
    withPointer->pointer = qe::Sprite::create();
    hud->addChild(withPointer->pointer);
    withPointer->streak = qe::MotionStreak::create(0.5f, 12, 45, qe::Color3B(193, 170, 106), "motionTex.png");
    layer->addChild(withPointer->streak, -1);
    auto* plain = new PlayerNode;
    plain->create(&world, layer, b2Vec2(1, 0));
    ASSERT_EQ(world.GetBodyCount(), 2);
    // Two root nodes and the streak.
    ASSERT_EQ(layer->getChildrenCount(), 3u);

    delete withPointer;
    EXPECT_EQ(world.GetBodyCount(), 1);
    EXPECT_EQ(hud->getChildrenCount(), 0u);
    ASSERT_EQ(layer->getChildrenCount(), 2u);
    // Only the streak was added at -1, so the order value identifies it among the two children
    // left.
    EXPECT_EQ(layer->getChildren()[0]->getLocalZOrder(), -1) << "the streak stays in its layer";

    delete plain;
    EXPECT_EQ(world.GetBodyCount(), 0);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

}  // namespace
