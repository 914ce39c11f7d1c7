/*
 * Pairs an offscreen GL context with a render target made on the first prepareTarget and remade
 * when the rounded frame size changes.
 */
#include "engine/platform/OffscreenGLView.h"

#include <cmath>

#include <GLES2/gl2.h>

#include "engine/scene/Application.h"

namespace qe {

OffscreenGLView* OffscreenGLView::create(const std::string& name, int w, int h) {
    auto ctx = GLContext::createOffscreen();
    if (!ctx) return nullptr;
    auto* view = new OffscreenGLView(name, std::move(ctx));
    view->setFrameSize(float(w), float(h));
    return view;
}

OffscreenGLView::OffscreenGLView(const std::string& name, std::unique_ptr<GLContext> context)
    : GLContextView(name, std::move(context)) {}

OffscreenGLView::~OffscreenGLView() {
    // GL objects are deleted in the current context. The target is reset by hand because members
    // are destroyed only after this body, when destroyGL has already run.
    context().makeCurrent();
    target_.reset();
    destroyGL();
}

void OffscreenGLView::present() {
    if (!lastFrameSkipped()) glFinish();
}

unsigned OffscreenGLView::prepareTarget(int& w, int& h, bool& pictureKept) {
    w = int(std::lround(getFrameSize().width));
    h = int(std::lround(getFrameSize().height));
    pictureKept = target_ && target_->width() == w && target_->height() == h;
    if (!pictureKept) {
        target_.reset();
        GLContextAttrs a = Application::getGLContextAttrs();
        target_ = RenderTarget::create(w, h, a.depth > 0 || a.stencil > 0);
    }
    // 0 when the target could not be made.
    return target_ ? target_->framebuffer() : 0;
}

}  // namespace qe
