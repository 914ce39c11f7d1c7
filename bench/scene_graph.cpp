// Costs of the scene layer without drawing: a frame of updates and timers over a large tree, a touch
// offered through many listeners, and adding/removing nodes as the game does every shot.
#include <benchmark/benchmark.h>

#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

namespace {

constexpr float kDt = 1.0f / 60;

// The update is a single addition, so it adds little to the measured time.
class Ticker : public qe::Node {
public:
    static Ticker* create() {
        auto* t = new Ticker();
        t->autorelease();
        return t;
    }
    void update(float dt) override { acc += dt; }
    float acc = 0;
};

// A scene with `groups` nodes of 4 children each; every node updates, every group has a timer.
qe::Scene* buildScene(int groups) {
    qe::Scene* scene = qe::Scene::create();
    for (int g = 0; g < groups; ++g) {
        Ticker* parent = Ticker::create();
        // The second argument cycles through -1, 0 and 1 (g = 0, 1, 2, 3 gives -1, 0, 1, -1), so
        // the groups do not arrive in ascending order.
        scene->addChild(parent, g % 3 - 1);
        for (int c = 0; c < 4; ++c) {
            Ticker* child = Ticker::create();
            parent->addChild(child, c);
            child->scheduleUpdate();
        }
        parent->scheduleUpdate();
        // At kDt per frame the 0.5 interval spans about 30 frames, so a typical frame advances
        // this timer without firing it.
        parent->schedule([](float) {}, 0.5f, "tick");
    }
    return scene;
}

// Building the tree stays outside the timed loop. The director is shared, so it is destroyed
// before and after to keep one benchmark's scene out of the next.
void BM_FrameWithUpdatesAndTimers(benchmark::State& state) {
    qe::Director::destroyInstance();
    qe::Director* d = qe::Director::getInstance();
    d->setOpenGLView(qe::NullView::create("bench", 2272, 1536));
    d->runWithScene(buildScene(static_cast<int>(state.range(0))));
    for (auto _ : state) d->mainLoop(kDt);
    // Five per group, the parent and its 4 children: 200 groups report 1000 nodes. The scene
    // itself is not counted.
    state.counters["nodes"] = static_cast<double>(state.range(0) * 5);
    qe::Director::destroyInstance();
}
BENCHMARK(BM_FrameWithUpdatesAndTimers)->Arg(200)->Arg(1000);

// The argument changes the size of the tree but not the number of listeners, which is 21 for both
// 200 and 1000 groups.
void BM_TouchThroughManyListeners(benchmark::State& state) {
    qe::Director::destroyInstance();
    qe::Director* d = qe::Director::getInstance();
    qe::Scene* scene = buildScene(static_cast<int>(state.range(0)));
    d->runWithScene(scene);
    qe::EventDispatcher* events = d->getEventDispatcher();
    int listeners = 0;
    for (qe::Node* n : scene->getChildren()) {
        // Counts before testing, so the 21st child ends the loop and 20 children get a declining
        // listener.
        if (++listeners > 20) break;
        auto* l = qe::EventListenerTouchOneByOne::create();
        l->onTouchBegan = [](qe::Touch*, qe::Event*) { return false; };
        events->addEventListenerWithSceneGraphPriority(l, n);
    }
    auto* last = qe::EventListenerTouchOneByOne::create();
    last->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    last->setSwallowTouches(true);
    events->addEventListenerWithSceneGraphPriority(last, scene);
    // This first frame runs before timing starts, so its cost stays out of the result.
    d->mainLoop(kDt);
    for (auto _ : state) {
        events->touchBegan(1, {100, 100});
        events->touchMoved(1, {110, 100});
        events->touchEnded(1, {110, 100});
    }
    qe::Director::destroyInstance();
}
BENCHMARK(BM_TouchThroughManyListeners)->Arg(200)->Arg(1000);

// Each iteration adds, schedules and removes one node before the frame runs. Its time also
// includes that frame over the 200-group tree.
void BM_AddAndRemoveRunningChildren(benchmark::State& state) {
    qe::Director::destroyInstance();
    qe::Director* d = qe::Director::getInstance();
    qe::Scene* scene = buildScene(200);
    d->runWithScene(scene);
    for (auto _ : state) {
        Ticker* n = Ticker::create();
        scene->addChild(n, 5);
        n->scheduleUpdate();
        scene->removeChild(n);
        d->mainLoop(kDt);
    }
    qe::Director::destroyInstance();
}
BENCHMARK(BM_AddAndRemoveRunningChildren);

}  // namespace
