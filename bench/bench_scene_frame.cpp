// Cost of one logic frame (actions, updates, timers, scene step; the view draws nothing) on a scene
// of 2,000 nodes in 20 layers of 100, with 500 running actions, 300 per-frame updates and 50 timers.
// Target: under 0.2 ms a frame. "allocs/frame" counts heap allocations inside mainLoop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/action/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// The counting allocator hands out malloc's memory, so its delete must give it back with free; the
// compiler cannot see that both sides were replaced together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace qe;

class Ticker : public Node {
public:
    static Ticker* create() { return createAutoreleased<Ticker>(); }
    void update(float dt) override { setRotation(getRotation() + dt); }
};

constexpr int kLayers = 20;
constexpr int kPerLayer = 100;
constexpr int kActions = 500;
constexpr int kUpdates = 300;
constexpr int kTimers = 50;

Action* makeAction(int i) {
    switch (i % 3) {
        case 0:
            return RepeatForever::create(
                Sequence::create(MoveBy::create(0.5f, Vec2(40, 0)), MoveBy::create(0.5f, Vec2(-40, 0))));
        case 1:
            return RepeatForever::create(RotateBy::create(1.0f, 180));
        default:
            return RepeatForever::create(Sequence::create(FadeTo::create(1.0f, 50), FadeTo::create(1.0f, 255)));
    }
}

// Builds the scene: every fourth node runs an action, 300 of the others update every frame.
void buildScene(Scene* scene) {
    int index = 0;
    for (int l = 0; l < kLayers; ++l) {
        Node* layer = Node::create();
        scene->addChild(layer, l);
        for (int k = 0; k < kPerLayer; ++k, ++index) {
            Node* n = (index % 4 == 1 && index / 4 < kUpdates) ? Ticker::create() : Node::create();
            n->setPosition(float(k * 20), float(l * 70));
            layer->addChild(n);
            if (index % 4 == 0 && index / 4 < kActions) n->runAction(makeAction(index / 4));
            if (index % 4 == 1 && index / 4 < kUpdates) n->scheduleUpdate();
            if (index % 4 == 2 && index / 4 < kTimers) {
                n->schedule([n](float) { n->setVisible(!n->isVisible()); }, 0.1f, "blink");
            }
        }
    }
}

void BM_SceneFrame(benchmark::State& state) {
    Director* director = Director::getInstance();
    View* view = new View("null");
    director->setOpenGLView(view);
    view->release();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    buildScene(scene);
    const float dt = 1.0f / 60;
    for (int i = 0; i < 120; ++i) director->mainLoop(dt);  // warm up past the first rounds

    long allocations = 0;
    for (auto _ : state) {
        long before = g_allocations.load(std::memory_order_relaxed);
        director->mainLoop(dt);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["actions"] = double(kActions);
    Director::destroyInstance();
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
