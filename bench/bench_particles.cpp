// CPU cost of ten particle systems of 200 live particles each: one frame of updates plus drawing
// them into the offscreen GL view (visiting, building quads, batching, submitting). glFinish runs
// outside the timed region. With the software rasteriser here, submitUs (handing the batch to GL)
// includes Mesa's vertex work on this thread; updateUs + visitBatchUs is our own cost.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Ref.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"

namespace {

constexpr float kDt = 1.0f / 60;

void BM_TenSystemsOfTwoHundred(benchmark::State& state) {
    qe::OffscreenGLView* view = qe::OffscreenGLView::create("bench", 1136, 768);
    if (!view) {
        state.SkipWithError("no offscreen GL ES context on this machine");
        return;
    }
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    qe::FileUtils::getInstance().setResourceRoot(std::string(QM_SOURCE_DIR) + "/tests/data");
    qe::ParticleSystem::seedRandom(1);
    qe::Node* root = qe::Node::create();
    root->retain();
    std::vector<qe::ParticleSystem*> systems;
    for (int i = 0; i < 10; ++i) {
        // Moving, accelerating, spinning and fading; about 200 alive once warmed up.
        qe::ParticleSystem* ps = qe::ParticleSystem::create("fx_busy.plist");
        ps->setPosition(200.0f + 180.0f * float(i), 700.0f);
        root->addChild(ps);
        systems.push_back(ps);
    }
    qe::AutoreleasePool::instance().drain();
    for (int f = 0; f < 120; ++f)
        for (auto* ps : systems) ps->update(kDt);
    unsigned live = 0;
    for (auto* ps : systems) live += ps->getParticleCount();

    qe::Renderer& r = *view->getRenderer();
    using Clock = std::chrono::steady_clock;
    double updateSeconds = 0, drawSeconds = 0, submitSeconds = 0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (auto* ps : systems) ps->update(kDt);
        auto t1 = Clock::now();
        r.beginFrame();
        r.pushProjection(qe::Rect(0, 0, 2272, 1536));
        root->visit(r, qe::Affine::identity(), 255);
        auto t2 = Clock::now();
        r.flush();
        r.popProjection();
        auto t3 = Clock::now();
        updateSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        submitSeconds += std::chrono::duration<double>(t3 - t2).count();
        ++frames;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["liveParticles"] = double(live);
    state.counters["updateUs"] = updateSeconds / double(frames) * 1e6;
    state.counters["visitBatchUs"] = drawSeconds / double(frames) * 1e6;
    state.counters["submitUs"] = submitSeconds / double(frames) * 1e6;
    state.counters["drawCalls"] = double(r.getDrawCalls());
    root->release();
    qe::AutoreleasePool::instance().drain();
    view->release();
    qe::Director::destroyInstance();
}

BENCHMARK(BM_TenSystemsOfTwoHundred)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
