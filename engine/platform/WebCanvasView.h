#pragma once
// The browser's view: a WebGL context on a page canvas (WebGL 2 where the browser has it, else 1),
// drawn as the other GL views draw (the design area with the no-border crop, the tree, the statistics
// display). The frame size is the canvas's CSS size times the device pixel ratio, followed every frame,
// so the page decides the layout and a phone's rotation or a resized window just changes the frame.
// The canvas covers the whole page, notch and home bar included; the page's safe-area insets (its
// --qm-safe-* properties, the browser's env(safe-area-inset-*) unless the page says otherwise) are
// followed every frame too and become the view's safe insets.
// Input becomes input events (engine/scene/InputEvent.h) for the view's sink: touch points are fingers
// with the lowest free id from 1, the mouse is finger 0, the game's keys (on the whole page), the
// wheel over the canvas and the gamepads (polled each frame) pass on as they are. The page being
// hidden (visibilitychange), or turned to portrait (where the page asks to turn the phone), is focus
// lost; shown again in landscape, focus gained.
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
    bool lastFrameSkipped() const override { return !lastRedrawn_; }

    // Canvas-relative CSS pixels to design points.
    Vec2 cssToDesign(double x, double y) const;
    void fingerDown(long browserId, double x, double y);
    void fingerMoved(long browserId, double x, double y);
    void fingerUp(long browserId, double x, double y, bool cancelled);
    void mouseButton(bool down, double x, double y);
    void mouseMoved(double x, double y);
    void setHidden(bool hidden);
    void key(int keyCode, bool down, bool repeat);
    void wheel(double deltaY, int deltaMode);
    bool canQuitFromGame() const override { return false; }

private:
    WebCanvasView(const std::string& name, const std::string& selector);
    bool makeContext();
    void registerCallbacks();
    void syncFrameSize();
    void pollGamepads();
    void updateAway();

    std::string selector_;
    intptr_t context_ = 0;
    std::unique_ptr<Renderer> renderer_;
    unsigned lastDrawCalls_ = 0;
    bool lastRedrawn_ = true;
    // The canvas was resized (which clears it) since the last frame drawn.
    bool pictureLost_ = true;
    double cssW_ = 0, cssH_ = 0;
    std::map<long, int> fingers_;
    bool mouseDown_ = false;
    bool hidden_ = false;
    bool portrait_ = false;
    bool away_ = false;
    // Last seen state of each gamepad: buttons of the standard mapping that the game uses, stick side.
    std::map<long, unsigned> padButtons_;
    std::map<long, float> padStick_;
    FrameRateMeter frameRate_;
};

}  // namespace qe
#endif
