#pragma once
// A view that draws into a framebuffer of the frame size in an offscreen GL ES context: no display
// needed. The headless runner and the tests draw through it and read the pixels back.
#include "engine/gfx/RenderTarget.h"
#include "engine/platform/GLContextView.h"

namespace qe {

class OffscreenGLView : public GLContextView {
public:
    // nullptr when no GL context can be made here (logged).
    static OffscreenGLView* create(const std::string& name, int w, int h);
    ~OffscreenGLView() override;
    // Nothing is shown, but the frame must still be finished: without a swap the driver keeps queueing
    // frames (and their buffers) and memory grows without bound. A frame not drawn again has
    // nothing to finish.
    void present() override;

protected:
    // The framebuffer keeps its picture until its size changes.
    unsigned prepareTarget(int& w, int& h, bool& pictureKept) override;

private:
    OffscreenGLView(const std::string& name, std::unique_ptr<GLContext> context);
    std::unique_ptr<RenderTarget> target_;
};

}  // namespace qe
