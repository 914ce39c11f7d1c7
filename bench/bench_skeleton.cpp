// 100 skeletons of 20 bones and 20 slots, all animated: the pose update alone, and update plus
// drawing through the real renderer in an offscreen GL frame. Target: under 1 ms per frame.
// "allocs_per_frame" counts heap allocations inside the timed loop (it should be 0).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/gfx/Renderer.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "skeleton/SkeletonAnimation.h"
#include "skeleton/SkeletonCache.h"

static std::atomic<long> g_allocations{0};

// The counting operator new hands out malloc'ed memory, so free() is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kSkeletons = 100;
constexpr int kBones = 20;
constexpr float kDt = 1.0f / 60;

// A tree of 20 bones, one slot per bone, and a looping animation that moves every bone.
std::string skeletonJson() {
    std::string bones, slots, skin, timelines, colours;
    for (int i = 0; i < kBones; ++i) {
        std::string n = "b" + std::to_string(i);
        std::string parent = i == 0 ? "" : ", \"parent\": \"b" + std::to_string((i - 1) / 2) + "\"";
        bones += (i ? "," : "") + std::string("{ \"name\": \"") + n + "\"" + parent + ", \"x\": 12, \"y\": 4 }";
        slots += (i ? "," : "") + std::string("{ \"name\": \"") + n + "\", \"bone\": \"" + n + "\", \"attachment\": \"a\" }";
        skin += (i ? "," : "") + std::string("\"") + n + "\": { \"a\": { \"region\": \"r" + std::to_string(i % 5) +
                "\", \"width\": 24, \"height\": 24 } }";
        timelines += (i ? "," : "") + std::string("\"") + n + "\": { " +
                     "\"rotate\": [ { \"time\": 0, \"angle\": 0, \"curve\": \"easeInOut\" }, { \"time\": 0.5, \"angle\": 20 }, { \"time\": 1, \"angle\": 0 } ], " +
                     "\"translate\": [ { \"time\": 0, \"x\": 0, \"y\": 0 }, { \"time\": 1, \"x\": 3, \"y\": 2 } ], " +
                     "\"scale\": [ { \"time\": 0, \"x\": 1, \"y\": 1, \"curve\": \"easeOut\" }, { \"time\": 1, \"x\": 1.2, \"y\": 0.9 } ] }";
        colours += (i ? "," : "") + std::string("\"") + n +
                   "\": { \"color\": [ { \"time\": 0, \"color\": \"ffffffff\" }, { \"time\": 1, \"color\": \"ff8080c0\" } ] }";
    }
    return "{ \"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": { \"default\": {" + skin +
           "} }, \"animations\": { \"idle\": { \"duration\": 1, \"bones\": {" + timelines + "}, \"slots\": {" +
           colours + "} } } }";
}

std::string atlasJson() {
    std::string regions;
    for (int i = 0; i < 5; ++i)
        regions += (i ? "," : "") + std::string("\"r") + std::to_string(i) + "\": { \"x\": " + std::to_string(i * 4) +
                   ", \"y\": 0, \"w\": 4, \"h\": 4 }";
    return "{ \"page\": \"" + std::string(QM_SOURCE_DIR) + "/tests/data/skeleton_arm.png\", \"regions\": {" + regions +
           "} }";
}

// Writes the two files once into a temporary resource root.
void prepareFiles() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = (std::filesystem::temp_directory_path() / "qm-bench-skeleton").string() + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "bench.json") << skeletonJson();
    std::ofstream(dir + "bench.atlas") << atlasJson();
    qe::FileUtils::getInstance().setResourceRoot(dir);
    qe::setLogLevel(qe::LogLevel::Warning);
}

// 100 animated skeletons spread over the frame, each at a different point of the animation.
qe::Node* makeCrowd() {
    prepareFiles();
    qe::Node* root = qe::Node::create();
    root->retain();
    for (int i = 0; i < kSkeletons; ++i) {
        auto* s = qe::SkeletonAnimation::createWithFile("bench.json", "bench.atlas", 1.0f);
        s->setPosition(float(40 + (i % 10) * 100), float(40 + (i / 10) * 70));
        s->setAnimation(0, "idle", true);
        s->update(i * 0.013f);
        root->addChild(s);
    }
    qe::AutoreleasePool::instance().drain();
    return root;
}

void updateAll(qe::Node* root) {
    for (qe::Node* child : root->getChildren()) child->update(kDt);
}

void BM_SkeletonUpdate(benchmark::State& state) {
    qe::Node* root = makeCrowd();
    updateAll(root);
    long before = g_allocations.load();
    for (auto _ : state) updateAll(root);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    root->release();
}
BENCHMARK(BM_SkeletonUpdate)->Unit(benchmark::kMicrosecond);

// Update and drawing into a frame of the given width (the 1136x768-point area scaled onto it). Here GL
// is Mesa's software rasteriser, so the pixel fill, not the skeleton code, dominates the larger frame.
void BM_SkeletonUpdateAndDraw(benchmark::State& state) {
    int w = int(state.range(0)), h = w * 2 / 3;
    qe::OffscreenGLView* view = qe::OffscreenGLView::create("bench", w, h);
    if (!view) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    view->setDesignResolutionSize(1136, 768, qe::ResolutionPolicy::NoBorder);
    qe::Node* root = makeCrowd();
    updateAll(root);
    view->drawScene(root);
    long before = g_allocations.load();
    for (auto _ : state) {
        updateAll(root);
        view->drawScene(root);
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    state.counters["draw_calls"] = benchmark::Counter(double(view->lastDrawCalls()));
    root->release();
    qe::SkeletonCache::getInstance().clear();
    view->release();
    qe::Director::destroyInstance();
}
BENCHMARK(BM_SkeletonUpdateAndDraw)->Arg(284)->Arg(1136)->Unit(benchmark::kMicrosecond);

// The CPU side of a frame: updates plus building the quads in the renderer's batch. GL's work on
// the batch (the flush) is left out of the timing.
void BM_SkeletonUpdateAndSubmit(benchmark::State& state) {
    qe::OffscreenGLView* view = qe::OffscreenGLView::create("bench", 1136, 768);
    if (!view) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    view->setDesignResolutionSize(1136, 768, qe::ResolutionPolicy::NoBorder);
    qe::Node* root = makeCrowd();
    view->drawScene(root);
    qe::Renderer& renderer = *view->getRenderer();
    renderer.pushProjection(qe::Rect(0, 0, 1136, 768));
    long before = g_allocations.load();
    for (auto _ : state) {
        updateAll(root);
        root->visit(renderer, qe::Affine::identity(), 255);
        state.PauseTiming();
        renderer.flush();
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(g_allocations.load() - before) / double(state.iterations()));
    renderer.popProjection();
    root->release();
    qe::SkeletonCache::getInstance().clear();
    view->release();
    qe::Director::destroyInstance();
}
BENCHMARK(BM_SkeletonUpdateAndSubmit)->Unit(benchmark::kMicrosecond);

}  // namespace
