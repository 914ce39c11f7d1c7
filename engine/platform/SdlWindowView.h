#pragma once
// A resizable, high-DPI aware SDL window with a GL ES 2 context; the frame size is the drawable size
// in pixels. Input: the mouse is finger 0, touch-screen fingers keep ids of their own (from 1), and
// the left/right arrow keys hold a finger (ids 100/101) at the left/right quarter of the visible area.
// Escape calls the back-key hook. Losing focus or minimising sends the application to the background;
// getting it back brings it to the foreground.
#include <cstdint>
#include <functional>
#include <map>

#include "engine/platform/GLContextView.h"

union SDL_Event;

namespace qe {

class SdlWindowView : public GLContextView {
public:
    static constexpr int kMouseFinger = 0;
    static constexpr int kLeftKeyFinger = 100;
    static constexpr int kRightKeyFinger = 101;

    // nullptr when no window or context can be made (logged).
    static SdlWindowView* create(const std::string& title, int w, int h, bool fullscreen);
    ~SdlWindowView() override;

    bool pollEvents() override;
    void present() override;
    // Handles one event as pollEvents does; false for a quit. Public so tests can feed events.
    bool handleEvent(const SDL_Event& e);
    // Unset by default: Escape then does nothing.
    void setBackKeyHook(std::function<void()> hook) { backKey_ = std::move(hook); }

protected:
    unsigned prepareTarget(int& w, int& h) override;

private:
    SdlWindowView(const std::string& title, std::unique_ptr<GLContext> context);
    void syncFrameSize();
    Vec2 windowToDesign(int x, int y) const;
    Vec2 keyFingerPoint(bool left) const;
    int fingerId(int64_t sdlFinger, bool allocate);
    void handleWindowEvent(const SDL_Event& e);
    void handleKey(const SDL_Event& e);
    void setBackground(bool background);
    std::function<void()> backKey_;
    std::map<int64_t, int> fingers_;
    int nextFinger_ = 1;
    bool mouseDown_ = false;
    bool background_ = false;
};

}  // namespace qe
