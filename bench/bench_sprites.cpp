// CPU cost of drawing 2,000 sprites of one sheet in the offscreen GL view at the full design frame:
// visiting, building quads, batching and submitting. glFinish runs outside the timed region, so the
// figure is our CPU time per frame, not the software rasteriser's.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"

namespace {

void BM_TwoThousandSheetSprites(benchmark::State& state) {
    qe::OffscreenGLView* view = qe::OffscreenGLView::create("bench", 2272, 1536);
    if (!view) {
        state.SkipWithError("no offscreen GL ES context on this machine");
        return;
    }
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    // A 256x256 sheet of sixteen 64x64 frames.
    std::vector<uint8_t> px(256 * 256 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37) ^ (i >> 9));
    qe::Texture* sheet = qe::Texture::createWithRGBA(px.data(), 256, 256);
    std::vector<qe::SpriteFrame*> frames;
    for (int f = 0; f < 16; ++f) {
        frames.push_back(qe::SpriteFrame::create(sheet, qe::Rect(float(f % 4) * 64, float(f / 4) * 64, 64, 64)));
        frames.back()->retain();
    }
    qe::Node* root = qe::Node::create();
    root->retain();
    const int count = int(state.range(0));
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < count; ++i) {
        qe::Sprite* s = qe::Sprite::createWithSpriteFrame(frames[size_t(i) % frames.size()]);
        s->setPosition(float(next() % 2272), float(next() % 1536));
        s->setRotation(float(next() % 360));
        s->setScale(0.5f + float(next() % 100) / 100.0f);
        s->setOpacity(uint8_t(128 + next() % 128));
        root->addChild(s);
    }
    qe::AutoreleasePool::instance().drain();
    unsigned maxCalls = 0;
    // The same picture again every iteration: each must still be drawn to measure drawing it.
    view->getRenderer()->setSkipUnchangedFrames(false);
    for (auto _ : state) {
        view->drawScene(root);
        maxCalls = std::max(maxCalls, view->lastDrawCalls());
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["drawCalls"] = double(maxCalls);

    // The same frame taken apart: our visiting and batching, then handing the batch to GL. With the
    // software rasteriser here, the second part includes Mesa's vertex work on this thread.
    qe::Renderer& r = *view->getRenderer();
    using Clock = std::chrono::steady_clock;
    double visitSeconds = 0, submitSeconds = 0;
    const int samples = 200;
    for (int i = 0; i < samples; ++i) {
        r.beginFrame();
        r.clear(0, 0, 0, 1);
        r.pushProjection(qe::Rect(0, 0, 2272, 1536));
        auto t0 = Clock::now();
        root->visit(r, qe::Affine::identity(), 255);
        auto t1 = Clock::now();
        r.flush();
        auto t2 = Clock::now();
        r.popProjection();
        glFinish();
        visitSeconds += std::chrono::duration<double>(t1 - t0).count();
        submitSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["visitBatchUs"] = visitSeconds / samples * 1e6;
    state.counters["submitUs"] = submitSeconds / samples * 1e6;
    if (maxCalls > 4) state.SkipWithError("more than 4 draw calls for one sheet");
    root->release();
    for (auto* f : frames) f->release();
    qe::AutoreleasePool::instance().drain();
    view->release();
    qe::Director::destroyInstance();
}

BENCHMARK(BM_TwoThousandSheetSprites)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
