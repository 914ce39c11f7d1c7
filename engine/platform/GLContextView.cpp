/*
 * Draws a scene through a GL context and renderer that the view owns, and reads the result back as
 * pixels or a PNG. drawScene gets its framebuffer from the derived class and remembers it with its
 * size, which is what readFrame and then saveFrame work from.
 */
#include "engine/platform/GLContextView.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/ImageIO.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace qe {

GLContextView::GLContextView(const std::string& name, std::unique_ptr<GLContext> context)
    : View(name), context_(std::move(context)) {
    context_->makeCurrent();
    renderer_.reset(new Renderer());
    Renderer::setCurrent(renderer_.get());
}

GLContextView::~GLContextView() { destroyGL(); }

// The renderer goes first, while its context is still current, and is unset as the current one
// only if it is this view's. A second call finds no context and does nothing, so a derived class
// may call this before the destructor does.
void GLContextView::destroyGL() {
    if (!context_) return;
    context_->makeCurrent();
    if (Renderer::current() == renderer_.get()) Renderer::setCurrent(nullptr);
    renderer_.reset();
    context_.reset();
}

void GLContextView::drawScene(Node* root) {
    if (!renderer_) return;
    context_->makeCurrent();
    Renderer::setCurrent(renderer_.get());
    int w = 0, h = 0;
    bool kept = false;
    unsigned fbo = prepareTarget(w, h, kept);
    ViewFrameResult f = drawViewFrame(*renderer_, *this, root, fbo, w, h, frameRate_, kept);
    lastDrawCalls_ = f.drawCalls;
    lastRedrawn_ = f.redrawn;
    redrawnFrames_ += f.redrawn;
    lastTarget_ = fbo;
    lastW_ = w;
    lastH_ = h;
}

bool GLContextView::readFrame(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!renderer_ || lastW_ <= 0 || lastH_ <= 0) return false;
    context_->makeCurrent();
    w = lastW_;
    h = lastH_;
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, lastTarget_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    size_t stride = size_t(w) * 4;
    // GL returns the bottom row first, so the rows are copied in reverse: with h = 3, row 0 of the
    // result comes from row 2.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[size_t(y) * stride], &rows[size_t(h - 1 - y) * stride], stride);
    unpremultiplyAlpha(rgba);
    return true;
}

bool GLContextView::saveFrame(const std::string& pngPath) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!readFrame(rgba, w, h)) return false;
    if (!writePng(pngPath, rgba.data(), w, h, false)) {
        QE_LOGW(logtag::kView, "cannot write %s", pngPath.c_str());
        return false;
    }
    return true;
}

}  // namespace qe
