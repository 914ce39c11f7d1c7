/*
 * Runs the game's desktop window on SDL: it turns SDL events into input events in design points
 * and tells the drawing code when the window's picture can be reused. pollEvents drains the queue
 * through handleEvent, which passes window, key and controller events to their own handlers and
 * deals with mouse, wheel and touch itself. The event handlers and the draw path share
 * pictureLost_: events raise it, and prepareTarget reads and clears it before a frame. present
 * then swaps and records which redrawn frame reached the screen, so the two must be called in that
 * order for each frame.
 */
#include "engine/platform/SdlWindowView.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

namespace {

// Matches the keycode, not the scancode, so letters follow the user's keyboard layout. On false,
// out is left unset and must not be read.
bool keyOf(SDL_Keycode k, Key& out) {
    switch (k) {
    case SDLK_ESCAPE: out = Key::Escape; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_a: out = Key::A; return true;
    case SDLK_d: out = Key::D; return true;
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = Key::Enter; return true;
    case SDLK_p: out = Key::P; return true;
    case SDLK_m: out = Key::M; return true;
    case SDLK_F11: out = Key::F11; return true;
    default: return false;
    }
}

bool buttonOf(uint8_t b, PadButton& out) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DpLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DpRight; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
    default: return false;
    }
}

}  // namespace

// The caller owns the returned view. The last step reads the drawable size, so the first frame
// already has real pixels: on a high-DPI display a window 800 units wide may have 1600.
SdlWindowView* SdlWindowView::create(const std::string& title, int w, int h, bool fullscreen) {
    auto ctx = GLContext::createWindow(title, w, h, fullscreen);
    if (!ctx) return nullptr;
    auto* view = new SdlWindowView(title, std::move(ctx));
    SDL_SetWindowMinimumSize(view->context().window(), kMinWindowWidth, kMinWindowHeight);
    // Where leaving fullscreen goes when the window opened in it.
    view->windowed_.x = view->windowed_.y = int(SDL_WINDOWPOS_CENTERED);
    // framed is still false here, so a window that opened in fullscreen is given this size and the
    // centred position by the first toggleFullscreen.
    view->windowed_.w = w;
    view->windowed_.h = h;
    view->syncFrameSize();
    return view;
}

SdlWindowView::SdlWindowView(const std::string& title, std::unique_ptr<GLContext> context)
    : GLContextView(title, std::move(context)) {
    // The swap interval belongs to the current GL context, so this has to come after the context
    // is made. With 1, swaps wait for the display's refresh.
    SDL_GL_SetSwapInterval(1);
    // Controllers already plugged in arrive as "device added" events on the first poll.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        QE_LOGW(logtag::kInput, "no game controller support: %s", SDL_GetError());
}

// Controllers are closed before their subsystem quits, since quitting it would leave the stored
// pointers dangling.
SdlWindowView::~SdlWindowView() {
    for (auto& c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c.second));
    controllers_.clear();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    destroyGL();
}

bool SdlWindowView::isFullscreen() const {
    return (SDL_GetWindowFlags(context().window()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindowView::toggleFullscreen() {
    SDL_Window* w = context().window();
    bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    // Where no window manager resizes windows (a bare X server, a kiosk: the window has no frame),
    // SDL would draw for the display's size into the window as it was, so the window itself is laid
    // over its display on the way in and given its place back on the way out. A window manager that
    // frames the window does both itself.
    if (!full) {
        // The place and size must be read before anything below moves the window, or leaving
        // fullscreen would restore the display's rectangle.
        SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
        int top = 0, left = 0;
        // A failed query counts as no frame, and so do borders of zero at the top and left.
        windowed_.framed = SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0 && (top > 0 || left > 0);
        SDL_Rect display;
        if (!windowed_.framed && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &display) == 0) {
            SDL_SetWindowPosition(w, display.x, display.y);
            SDL_SetWindowSize(w, display.w, display.h);
        }
    }
    if (SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        QE_LOGW(logtag::kInput, "cannot switch fullscreen: %s", SDL_GetError());
    // Size and place are set only after fullscreen is off, so that they apply to the ordinary
    // window.
    if (full && windowed_.w > 0 && windowed_.h > 0) {
        SDL_SetWindowSize(w, windowed_.w, windowed_.h);
        // A frame's window manager puts its window back itself; SDL would place it by the frame the
        // fullscreen window did not have.
        if (!windowed_.framed) SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
    }
    pictureLost_ = true;
    syncFrameSize();
}

// Brings the frame size in line with the drawable. It does nothing when the size is unchanged, so
// it can be called from events and before each frame alike. A zero size is ignored and the last
// usable one stays.
void SdlWindowView::syncFrameSize() {
    int w = 0, h = 0;
    context().drawableSize(w, h);
    if (w > 0 && h > 0 && (float(w) != getFrameSize().width || float(h) != getFrameSize().height)) {
        setFrameSize(float(w), float(h));
        pictureLost_ = true;
    }
}

unsigned SdlWindowView::prepareTarget(int& w, int& h, bool& pictureKept) {
    syncFrameSize();
    context().drawableSize(w, h);
    // The counts differ when a frame was drawn but not swapped: with 8 redrawn and 7 shown, the
    // picture on screen is not the last one drawn, so it can't stand in for the next frame.
    pictureKept = !pictureLost_ && shownFrames_ == redrawnFrames();
    // Cleared only after it was read; a loss reported from here on counts for the following frame.
    pictureLost_ = false;
    // 0 is the window's own framebuffer.
    return 0;
}

void SdlWindowView::present() {
    // After a swap the back buffer's contents are undefined, so swapping without drawing could
    // bring up an old picture.
    if (lastFrameSkipped()) return;
    context().swapBuffers();
    shownFrames_ = redrawnFrames();
}

Vec2 SdlWindowView::windowToDesign(int x, int y) const {
    // Mouse positions are in window units; the frame is in drawable pixels (more on high DPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(const_cast<SdlWindowView*>(this)->context().window(), &ww, &wh);
    // With a window 800 units wide and a drawable of 1600 pixels, sx is 2 and x = 100 becomes
    // frame pixel 200. A zero window size is replaced by 1 to avoid dividing by zero.
    float sx = getFrameSize().width / float(ww > 0 ? ww : 1);
    float sy = getFrameSize().height / float(wh > 0 ? wh : 1);
    return frameToDesign(Vec2(float(x) * sx, float(y) * sy));
}

// Gives the small id that stands for an SDL finger. Only a finger going down may allocate one; a
// move or release of an unknown finger gets -1, which handleEvent drops.
int SdlWindowView::fingerId(int64_t sdlFinger, bool allocate) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    int id = 1;  // the lowest free one, so ids stay small however long the game runs
    // The map is ordered by SDL's id, not ours, so one pass isn't enough. With ids 2 and 1 in map
    // order, the first pass raises id to 2, the second to 3, and the third finds 3 free.
    for (bool used = true; used; ) {
        used = false;
        for (auto& f : fingers_)
            if (f.second == id) used = true, ++id;
    }
    fingers_[sdlFinger] = id;
    return id;
}

// Two switches, because restoring, regaining focus and changing size each need both an action and
// a redraw. Minimising can bring focus lost as well, so the sink may get FocusLost twice in a row.
void SdlWindowView::handleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: emitInput(InputEvent::of(InputEvent::Type::FocusLost)); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: emitInput(InputEvent::of(InputEvent::Type::FocusGained)); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: syncFrameSize(); break;
    default: break;
    }
    // The system may have painted over the window, or given it new buffers: draw the next frame
    // whether it changed or not.
    switch (e.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED: pictureLost_ = true; break;
    default: break;
    }
}

void SdlWindowView::handleKey(const SDL_Event& e) {
    if (e.key.keysym.sym == SDLK_AC_BACK) {  // Android's back button
        // Back is a single event without a release, so held-key repeats are dropped here; other
        // keys pass theirs on, marked as repeats.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) emitInput(InputEvent::of(InputEvent::Type::Back));
        return;
    }
    Key k;
    if (!keyOf(e.key.keysym.sym, k)) return;
    emitInput(e.type == SDL_KEYDOWN ? InputEvent::keyDown(k, e.key.repeat != 0) : InputEvent::keyUp(k));
}

void SdlWindowView::handleController(const SDL_Event& e) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            // An added event carries a device index, while removal, button and axis events carry
            // the instance id. The map is therefore keyed by the instance id, read from the opened
            // controller.
            int id = int(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)));
            // Opening a controller twice returns the same pointer with one more reference. This
            // close gives back only that reference, so c stays valid for the log line.
            if (controllers_.count(id)) SDL_GameControllerClose(c);  // already open
            else controllers_[id] = c;
            QE_LOGI(logtag::kInput, "controller %d: %s", id, SDL_GameControllerName(c));
        }
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        int id = int(e.cdevice.which);
        auto it = controllers_.find(id);
        if (it != controllers_.end()) {
            SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
            controllers_.erase(it);
        }
        emitInput(InputEvent::padRemoved(id));
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadButton b;
        if (!buttonOf(e.cbutton.button, b)) break;
        int pad = int(e.cbutton.which);
        emitInput(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::padDown(pad, b) : InputEvent::padUp(pad, b));
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        // Only the left stick's horizontal axis is used, with no dead zone applied here. Full
        // right, 32767, becomes 1.0.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            emitInput(InputEvent::padAxis(int(e.caxis.which), float(e.caxis.value) / 32767.0f));
        break;
    default: break;
    }
}

bool SdlWindowView::handleEvent(const SDL_Event& e) {
    Size frame = getFrameSize();
    switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
        handleWindowEvent(e);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touch screens also send mouse events of their own; the finger events cover those.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Drops a press while already pressed and a release without a press, so finger 0's downs
        // and ups strictly alternate.
        if (down == mouseDown_) break;
        mouseDown_ = down;
        Vec2 at = windowToDesign(e.button.x, e.button.y);
        emitInput(down ? InputEvent::fingerDown(kMouseFinger, at) : InputEvent::fingerUp(kMouseFinger, at));
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_)
            emitInput(InputEvent::fingerMove(kMouseFinger, windowToDesign(e.motion.x, e.motion.y)));
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        float dy = float(e.wheel.y);
        // A flipped direction means SDL reports the values reversed, so they are turned back. A
        // purely horizontal scroll has y 0 and sends nothing.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        if (dy != 0) emitInput(InputEvent::wheel(dy));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // SDL gives touch positions as fractions of the window, so 0.5 on a frame 1600 pixels wide
        // is pixel 800.
        Vec2 p = frameToDesign(Vec2(e.tfinger.x * frame.width, e.tfinger.y * frame.height));
        int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        if (e.type == SDL_FINGERDOWN) emitInput(InputEvent::fingerDown(id, p));
        if (e.type == SDL_FINGERMOTION) emitInput(InputEvent::fingerMove(id, p));
        if (e.type == SDL_FINGERUP) {
            emitInput(InputEvent::fingerUp(id, p));
            // The id is freed only after the release is sent; the next finger down may then reuse
            // it.
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    }
    // A phone coming back, or a driver that lost its buffers: the surface may hold anything.
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: pictureLost_ = true; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e); break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: handleController(e); break;
    default: break;
    }
    return true;
}

bool SdlWindowView::pollEvents() {
    SDL_Event e;
    bool keepGoing = true;
    // A quit doesn't end the loop: events queued behind it are still handled, and the result stays
    // false.
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) keepGoing = false;
    return keepGoing;
}

std::optional<WindowPlacement> SdlWindowView::placement() const {
    SDL_Window* w = const_cast<SdlWindowView*>(this)->context().window();
    if (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) return std::nullopt;
    WindowPlacement p;
    SDL_GetWindowPosition(w, &p.x, &p.y);
    SDL_GetWindowSize(w, &p.width, &p.height);
    p.hasPosition = true;
    return p;
}

void SdlWindowView::restorePlacement(const WindowPlacement& remembered) {
    SDL_Window* w = context().window();
    // The window's frame (title bar, borders) must fit on the display too: the placement is of the
    // inside, so each display's usable area is shrunk by the frame.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    std::vector<Rect> usable = displayBounds(true);
    // With a usable area of 1920 x 1040 at (0, 0), a 30-unit title bar and 1-unit borders
    // elsewhere, the inside may span 1918 x 1009 from (1, 30).
    for (Rect& d : usable)
        d = Rect(d.minX() + float(left), d.minY() + float(top), std::max(0.0f, d.size.width - float(left + right)),
                 std::max(0.0f, d.size.height - float(top + bottom)));
    int opening = SDL_GetWindowDisplayIndex(w);
    WindowPlacement p = fitToDisplays(remembered, usable, opening < 0 ? 0 : size_t(opening));
    SDL_SetWindowSize(w, p.width, p.height);
    if (p.hasPosition) SDL_SetWindowPosition(w, p.x, p.y);
    // Takes the new size at once instead of waiting for the size event.
    syncFrameSize();
}

// A display whose bounds can't be read is left out, and an error's negative count gives an empty
// list.
std::vector<Rect> SdlWindowView::displayBounds(bool usable) {
    std::vector<Rect> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if ((usable ? SDL_GetDisplayUsableBounds(i, &r) : SDL_GetDisplayBounds(i, &r)) == 0)
            out.emplace_back(float(r.x), float(r.y), float(r.w), float(r.h));
    }
    return out;
}

}  // namespace qe
