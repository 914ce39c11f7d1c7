#pragma once
// What the offscreen and the window views share: a GL context, the renderer, and drawing a frame
// (clear, the design area's projection with the no-border crop, the tree, the statistics display).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/gfx/Renderer.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/ViewFrame.h"
#include "engine/scene/View.h"

namespace qe {

class GLContextView : public View {
public:
    ~GLContextView() override;
    Renderer* getRenderer() override { return renderer_.get(); }
    void drawScene(Node* root) override;
    // Reads back the frame last drawn (opaque RGB, top row first on disk).
    bool saveFrame(const std::string& pngPath) override;
    unsigned lastDrawCalls() const override { return lastDrawCalls_; }
    bool lastFrameSkipped() const override { return !lastRedrawn_; }
    // Straight RGBA8 of the frame last drawn, top row first.
    bool readFrame(std::vector<uint8_t>& rgba, int& w, int& h);

protected:
    GLContextView(const std::string& name, std::unique_ptr<GLContext> context);
    // The framebuffer to draw into and its size in pixels, made ready for this frame; pictureKept:
    // whether it still holds (and shows) the last frame sent to it.
    virtual unsigned prepareTarget(int& w, int& h, bool& pictureKept) = 0;
    GLContext& context() { return *context_; }
    const GLContext& context() const { return *context_; }
    void destroyGL();
    // Frames sent to GL so far (a window compares it with the frames it has shown).
    uint64_t redrawnFrames() const { return redrawnFrames_; }

private:
    std::unique_ptr<GLContext> context_;
    std::unique_ptr<Renderer> renderer_;
    unsigned lastDrawCalls_ = 0;
    bool lastRedrawn_ = true;
    uint64_t redrawnFrames_ = 0;
    unsigned lastTarget_ = 0;
    int lastW_ = 0, lastH_ = 0;
    FrameRateMeter frameRate_;
};

}  // namespace qe
