#pragma once
// A resizable, high-DPI aware SDL window with a GL ES 2 context; the frame size is the drawable size
// in pixels. Input becomes input events (engine/scene/InputEvent.h) for the view's sink: the left
// mouse button is finger 0, touch-screen fingers get the lowest free id from 1, the game's keys, game
// controllers (opened as they are plugged in) and the wheel pass on as they are; losing focus or
// minimising is focus lost, getting it back focus gained. The window is never smaller than
// kMinWindowWidth x kMinWindowHeight.
#include <optional>
#include <vector>

#include "engine/platform/WindowPlacement.h"
#include <cstdint>
#include <functional>
#include <map>

#include "engine/platform/GLContextView.h"

union SDL_Event;

namespace qe {

class SdlWindowView : public GLContextView {
public:
    static constexpr int kMouseFinger = 0;

    // nullptr when no window or context can be made (logged).
    static SdlWindowView* create(const std::string& title, int w, int h, bool fullscreen);
    ~SdlWindowView() override;

    bool pollEvents() override;
    // Swaps buffers after a frame that was drawn; the screen keeps showing a frame not drawn again.
    void present() override;
    // Handles one event as pollEvents does; false for a quit. Public so tests can feed events.
    bool handleEvent(const SDL_Event& e);
    void toggleFullscreen() override;
    bool canGoFullscreen() const override { return true; }
    bool isFullscreen() const override;
    // Where the window is and how large (window units), for the next launch; nothing in fullscreen,
    // whose size is the display's and no window to come back to.
    std::optional<WindowPlacement> placement() const;
    // Opens the window where it was, fitted to the display it opens on (fitToDisplays): never
    // larger than that display's usable area, and wholly on it.
    void restorePlacement(const WindowPlacement& p);
    // The displays' rectangles in the desktop's coordinates; with usable, without panels and docks.
    static std::vector<Rect> displayBounds(bool usable = false);

protected:
    // The window keeps its picture unless the system said otherwise (exposed, shown, resized) or the
    // last frame drawn never reached the screen.
    unsigned prepareTarget(int& w, int& h, bool& pictureKept) override;

private:
    SdlWindowView(const std::string& title, std::unique_ptr<GLContext> context);
    void syncFrameSize();
    Vec2 windowToDesign(int x, int y) const;
    int fingerId(int64_t sdlFinger, bool allocate);
    void handleWindowEvent(const SDL_Event& e);
    void handleKey(const SDL_Event& e);
    void handleController(const SDL_Event& e);
    std::map<int64_t, int> fingers_;
    std::map<int, void*> controllers_;  // instance id -> SDL_GameController
    bool mouseDown_ = false;
    bool pictureLost_ = true;
    uint64_t shownFrames_ = 0;  // redrawnFrames() at the last swap
    // Where the window was (window units) before it went fullscreen, and whether a window manager
    // framed it there.
    struct {
        int x = 0, y = 0, w = 0, h = 0;
        bool framed = false;
    } windowed_;
};

}  // namespace qe
