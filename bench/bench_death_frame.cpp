// One frame of the result scene after the kill (150 pile bodies, the victim and its 10 fragments with
// their trails and streaks), update only, next to a bare Box2D world holding copies of the same
// bodies, stepped by the same fixed-step rule at three quarters speed. Report both and the ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "DeathScene.h"
#include "GB2ShapeCache-x.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Stands in for the game's start-up, which normally loads these sheets and shapes, then plays the
// scene forward until its burst is done.
DeathScene* sceneAfterTheBurst() {
    // mkdtemp writes the directory's real name over the X's, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/qm-bench-death-XXXXXX";
    qe::FileUtils& files = qe::FileUtils::getInstance();
    files.setWritablePath(std::string(mkdtemp(tmpl)) + "/");
    files.setResourceRoot(std::string(QM_RESOURCES) + "/");
    for (const char* p : {"HDR", "HDR/atlas", "spine", "particles", "UI", "audio"}) files.addSearchPath(p);
    qe::setLogLevel(qe::LogLevel::Error);
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("fallSheet2d.plist");
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gameSheet2d.plist");
    GB2ShapeCache::sharedGB2ShapeCache()->addShapesWithFile("physSheet.plist");

    GlobalManager* gm = GlobalManager::getInstance();
    gm->deathCount = 400;
    gm->highScore = 50;
    gm->lastScore = 3;
    // A fixed seed makes the drand48 family give the same sequence in every run.
    srand48(11);
    qe::Director* d = qe::Director::getInstance();
    qe::View* view = qe::NullView::create("bench", 2272, 1536);
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    d->setOpenGLView(view);
    qe::Scene* scene = DeathScene::createScene(1);
    d->runWithScene(scene);
    auto* death = static_cast<DeathScene*>(scene->getChildren().at(0));
    // The cap is 600 frames, ten seconds of counted time, so the set-up ends even if the burst
    // does not come.
    for (int i = 0; i < 600 && !death->burstDone; ++i) d->mainLoop(kDt);
    return death;
}

// Copies every body of the scene's world (type, state, fixtures, mass) into a new world.
b2World* copyOfTheWorld(b2World* from) {
    auto* world = new b2World(from->GetGravity());
    // Without sleeping, bodies that have come to rest still cost solver time in every step.
    world->SetAllowSleeping(false);
    world->SetContinuousPhysics(true);
    for (b2Body* b = from->GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.angularDamping = b->GetAngularDamping();
        def.fixedRotation = b->IsFixedRotation();
        b2Body* copy = world->CreateBody(&def);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the copy does not depend on the scene's world
            // afterwards.
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.filter = f->GetFilterData();
            copy->CreateFixture(&fd);
        }
        b2MassData mass;
        b->GetMassData(&mass);
        // Creating fixtures recomputes the mass from their densities, so the source's mass data
        // has to be set after the last fixture.
        if (def.type == b2_dynamicBody) copy->SetMassData(&mass);
    }
    return world;
}

// Built by whichever benchmark runs first and then kept, because the framework may call a
// benchmark function several times and the set-up is long. Each later call goes on from the state
// the previous one left.
DeathScene* shared = nullptr;

void BM_DeathSceneFrame(benchmark::State& state) {
    if (!shared) shared = sceneAfterTheBurst();
    qe::Director* d = qe::Director::getInstance();
    for (auto _ : state) d->mainLoop(kDt);
    state.counters["bodies"] = double(shared->world->GetBodyCount());
}
BENCHMARK(BM_DeathSceneFrame)->Unit(benchmark::kMicrosecond);

void BM_BareWorldSameBodies(benchmark::State& state) {
    if (!shared) shared = sceneAfterTheBurst();
    // Taken from the scene as it stands at this call, and owned here until the delete below.
    b2World* world = copyOfTheWorld(shared->world);
    const double step = 1.0f / 60;
    double backlog = 0;
    for (auto _ : state) {
        // Each iteration adds 0.0125 s against a step of about 0.0167 s. The first only adds; the
        // second reaches 0.025, steps once and keeps about 0.0083. In the long run about three
        // iterations in four step the world.
        backlog += (double)(0.75f * kDt);
        // A backlog of more than five steps is cut to one. At this fixed frame time it stays below
        // two steps, so the cut does not come into play.
        if (5.0 * step < backlog) backlog = step;
        while (backlog >= step) {
            backlog -= step;
            world->Step((float)step, 6, 6);
            world->ClearForces();
        }
    }
    // Nothing here adds or removes bodies, so this is the number copied at the start; the ratio
    // compares like with like when the scene's row shows the same count.
    state.counters["bodies"] = double(world->GetBodyCount());
    delete world;
}
BENCHMARK(BM_BareWorldSameBodies)->Unit(benchmark::kMicrosecond);

}  // namespace
