// What the software rasteriser spends filling one frame at the full design frame (2272x1536),
// glFinish included: the clear alone, then the clear and a full-screen picture drawn blended (one
// translucent texel keeps it so), opaque at one texel per pixel on whole pixels (sampled nearest),
// opaque half a pixel off (filtered), and a frame of a sheet half a pixel off (transparent texels
// around it, as the backdrops have: opaque inside a blended one-texel ring). Wall time per frame;
// the machine is shared, so compare the rows of one run.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"

namespace {

constexpr int kW = 2272, kH = 1536;

enum Picture { kClearOnly, kBlended, kOpaqueTexelAligned, kOpaqueFiltered, kOpaqueInsideRing };

void BM_FullScreenFill(benchmark::State& state) {
    qe::OffscreenGLView* view = qe::OffscreenGLView::create("bench", kW, kH);
    if (!view) {
        state.SkipWithError("no offscreen GL ES context on this machine");
        return;
    }
    view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
    const auto kind = Picture(state.range(0));
    // A sheet frame has 4 transparent texels around it; a whole picture has none.
    const int pad = kind == kOpaqueInsideRing ? 4 : 0;
    const int tw = kW + 2 * pad, th = kH + 2 * pad;
    std::vector<uint8_t> px(size_t(tw) * size_t(th) * 4);
    uint32_t seed = 99;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(tw) + size_t(x)) * 4];
            seed = seed * 1664525u + 1013904223u;
            p[0] = uint8_t(x + (seed >> 28));
            p[1] = uint8_t(y + (seed >> 29));
            p[2] = uint8_t((x ^ y) >> 3);
            bool inside = x >= pad && x < tw - pad && y >= pad && y < th - pad;
            p[3] = inside ? 255 : 0;
        }
    if (kind == kBlended) px[3] = 254;
    qe::Texture* texture = qe::Texture::createWithRGBA(px.data(), tw, th);
    qe::Node* root = qe::Node::create();
    root->retain();
    if (kind != kClearOnly) {
        qe::Sprite* s = qe::Sprite::createWithTexture(texture, qe::Rect(float(pad), float(pad), kW, kH));
        // Half a pixel off, the picture is filtered (and a sheet frame's border reads the texels around it).
        float off = kind == kOpaqueFiltered || kind == kOpaqueInsideRing ? 0.5f : 0;
        s->setPosition(kW / 2.0f + off, kH / 2.0f + off);
        root->addChild(s);
    }
    qe::AutoreleasePool::instance().drain();
    unsigned opaqueBatches = 0;
    // The same picture again every iteration: each must still be drawn to measure the fill.
    view->getRenderer()->setSkipUnchangedFrames(false);
    view->getRenderer()->setBatchObserver(
        [&](const qe::Vertex*, size_t, const uint16_t*, size_t, qe::BlendMode b) {
            opaqueBatches += qe::isOpaque(b);
        });
    view->drawScene(root);
    glFinish();
    view->getRenderer()->setBatchObserver(nullptr);
    for (auto _ : state) {
        view->drawScene(root);
        glFinish();
    }
    state.counters["opaque_batches"] = opaqueBatches;
    state.counters["draw_calls"] = view->lastDrawCalls();
    root->release();
    qe::AutoreleasePool::instance().drain();
    view->release();
    qe::Director::destroyInstance();
}

BENCHMARK(BM_FullScreenFill)
    ->ArgName("picture")
    ->Arg(kClearOnly)
    ->Arg(kBlended)
    ->Arg(kOpaqueTexelAligned)
    ->Arg(kOpaqueFiltered)
    ->Arg(kOpaqueInsideRing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
