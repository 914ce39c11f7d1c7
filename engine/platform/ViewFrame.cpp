#include "engine/platform/ViewFrame.h"

#include "engine/base/Geometry.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/StatsOverlay.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/View.h"

namespace qe {

namespace {
constexpr double kPreloadUploadBudgetSeconds = 0.004;
}  // namespace

float FrameRateMeter::tick() {
    auto now = std::chrono::steady_clock::now();
    if (haveLast_) {
        double dt = std::chrono::duration<double>(now - last_).count();
        if (dt > 0) fps_ = fps_ == 0 ? float(1.0 / dt) : fps_ * 0.9f + float(1.0 / dt) * 0.1f;
    }
    last_ = now;
    haveLast_ = true;
    return fps_;
}

ViewFrameResult drawViewFrame(Renderer& r, const View& view, Node* root, unsigned fbo, int w, int h,
                              FrameRateMeter& meter, bool pictureKept) {
    // Pictures decoded ahead on the pool go to the GPU here, between frames, a few milliseconds'
    // worth at a time. A loop with a fixed frame time runs its frames as fast as it can, so the
    // workers would fall behind the frames and the frame that first draws a picture would wait for
    // its whole decode: there each frame gives the preloads half a frame's worth of time instead,
    // as a real frame's wall time would (a step can run past it: a sheet's first band makes its
    // whole texture).
    TextureCache& textures = TextureCache::getInstance();
    const Director* director = Director::getInstance();
    if (director->isFixedFrameTime() && director->getFrameDt() > 0)
        textures.advancePreloads(director->getFrameDt() * 0.5);
    else
        textures.uploadPreloaded(kPreloadUploadBudgetSeconds);
    r.beginFrame(pictureKept);
    r.setDefaultTarget(fbo, w, h);
    r.clear(0, 0, 0, 1);
    Rect visible(view.getVisibleOrigin(), view.getVisibleSize());
    r.pushProjection(visible);
    if (root) root->visit(r, Affine::identity(), 255);
    r.popProjection();  // ends the tree's last batch
    unsigned calls = r.getDrawCalls();
    float fps = meter.tick();
    if (Director::getInstance()->isDisplayStats()) {
        r.pushProjection(visible);
        drawStats(r, visible, fps, calls);
        r.popProjection();
    }
    ViewFrameResult result;
    result.redrawn = r.endFrame();
    result.drawCalls = result.redrawn ? calls : 0;
    return result;
}

}  // namespace qe
