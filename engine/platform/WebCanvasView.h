#pragma once
// The browser's view: a WebGL context on a page canvas (WebGL 2 where the browser has it, else 1),
// drawn as the other GL views draw (the design area with the no-border crop, the tree, the statistics
// display). The frame size is the canvas's CSS size times the device pixel ratio, followed every frame,
// so the page decides the layout and a phone's rotation or a resized window just changes the frame.
// Input: touch points are fingers with ids of their own (from 1), the mouse is finger 0. The page
// being hidden (visibilitychange) sends the application to the background; shown again, it comes back.
// Only in the browser build: elsewhere this file compiles to nothing.
#ifdef __EMSCRIPTEN__
#include <map>
#include <memory>
#include <string>

#include "engine/gfx/Renderer.h"
#include "engine/platform/ViewFrame.h"
#include "engine/scene/View.h"

namespace qe {

class WebCanvasView : public View {
public:
    static constexpr int kMouseFinger = 0;

    // Makes the context on the canvas named by selector (e.g. "#canvas"); the frame starts at
    // frameW x frameH pixels (what the page measured when it chose the asset tier), and follows the
    // canvas from the first pollEvents on. nullptr (logged) without WebGL.
    static WebCanvasView* create(const std::string& name, const std::string& selector, int frameW, int frameH);
    ~WebCanvasView() override;

    Renderer* getRenderer() override { return renderer_.get(); }
    void drawScene(Node* root) override;
    // Follows the canvas size; input arrives through the browser's own callbacks. Never asks to quit.
    bool pollEvents() override;
    unsigned lastDrawCalls() const override { return lastDrawCalls_; }

    // Canvas-relative CSS pixels to design points.
    Vec2 cssToDesign(double x, double y) const;
    void fingerDown(long browserId, double x, double y);
    void fingerMoved(long browserId, double x, double y);
    void fingerUp(long browserId, double x, double y, bool cancelled);
    void mouseButton(bool down, double x, double y);
    void mouseMoved(double x, double y);
    void setHidden(bool hidden);
    // Lifts every finger still down (the page went away under them).
    void cancelAllFingers();

private:
    WebCanvasView(const std::string& name, const std::string& selector);
    bool makeContext();
    void registerCallbacks();
    void syncFrameSize();

    std::string selector_;
    intptr_t context_ = 0;
    std::unique_ptr<Renderer> renderer_;
    unsigned lastDrawCalls_ = 0;
    double cssW_ = 0, cssH_ = 0;
    std::map<long, int> fingers_;
    std::map<long, Vec2> lastAt_;
    int nextFinger_ = 1;
    bool mouseDown_ = false;
    bool hidden_ = false;
    FrameRateMeter frameRate_;
};

}  // namespace qe
#endif
