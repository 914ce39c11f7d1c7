#include "engine/platform/SdlWindowView.h"

#include <SDL2/SDL.h>

#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

namespace qe {

namespace {
EventDispatcher* touches() { return Director::getInstance()->getEventDispatcher(); }
}  // namespace

SdlWindowView* SdlWindowView::create(const std::string& title, int w, int h, bool fullscreen) {
    auto ctx = GLContext::createWindow(title, w, h, fullscreen);
    if (!ctx) return nullptr;
    auto* view = new SdlWindowView(title, std::move(ctx));
    view->syncFrameSize();
    return view;
}

SdlWindowView::SdlWindowView(const std::string& title, std::unique_ptr<GLContext> context)
    : GLContextView(title, std::move(context)) {
    SDL_GL_SetSwapInterval(1);
}

SdlWindowView::~SdlWindowView() { destroyGL(); }

void SdlWindowView::syncFrameSize() {
    int w = 0, h = 0;
    context().drawableSize(w, h);
    if (w > 0 && h > 0 && (float(w) != getFrameSize().width || float(h) != getFrameSize().height))
        setFrameSize(float(w), float(h));
}

unsigned SdlWindowView::prepareTarget(int& w, int& h) {
    syncFrameSize();
    context().drawableSize(w, h);
    return 0;
}

void SdlWindowView::present() { context().swapBuffers(); }

Vec2 SdlWindowView::windowToDesign(int x, int y) const {
    // Mouse positions are in window units; the frame is in drawable pixels (more on high DPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(const_cast<SdlWindowView*>(this)->context().window(), &ww, &wh);
    float sx = getFrameSize().width / float(ww > 0 ? ww : 1);
    float sy = getFrameSize().height / float(wh > 0 ? wh : 1);
    return frameToDesign(Vec2(float(x) * sx, float(y) * sy));
}

Vec2 SdlWindowView::keyFingerPoint(bool left) const {
    Vec2 o = getVisibleOrigin();
    Size s = getVisibleSize();
    return Vec2(o.x + s.width * (left ? 0.25f : 0.75f), o.y + s.height * 0.5f);
}

int SdlWindowView::fingerId(int64_t sdlFinger, bool allocate) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    if (!allocate) return -1;
    int id = nextFinger_++;
    if (nextFinger_ == kLeftKeyFinger) nextFinger_ = kRightKeyFinger + 1;  // keep the key fingers free
    fingers_[sdlFinger] = id;
    return id;
}

void SdlWindowView::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    Application* app = Application::getInstance();
    if (!app) return;
    if (background)
        app->applicationDidEnterBackground();
    else
        app->applicationWillEnterForeground();
}

void SdlWindowView::handleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: setBackground(true); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: setBackground(false); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: syncFrameSize(); break;
    default: break;
    }
}

void SdlWindowView::handleKey(const SDL_Event& e) {
    if (e.key.repeat) return;
    bool down = e.type == SDL_KEYDOWN;
    SDL_Keycode k = e.key.keysym.sym;
    if (k == SDLK_LEFT || k == SDLK_RIGHT) {
        bool left = k == SDLK_LEFT;
        int id = left ? kLeftKeyFinger : kRightKeyFinger;
        if (down)
            touches()->touchBegan(id, keyFingerPoint(left));
        else
            touches()->touchEnded(id, keyFingerPoint(left));
    } else if (k == SDLK_ESCAPE && down && backKey_) {
        backKey_();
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
    case SDL_MOUSEBUTTONUP:
        // Touch screens also send mouse events of their own; the finger events cover those.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        if (mouseDown_)
            touches()->touchBegan(kMouseFinger, windowToDesign(e.button.x, e.button.y));
        else
            touches()->touchEnded(kMouseFinger, windowToDesign(e.button.x, e.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_)
            touches()->touchMoved(kMouseFinger, windowToDesign(e.motion.x, e.motion.y));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        Vec2 p = frameToDesign(Vec2(e.tfinger.x * frame.width, e.tfinger.y * frame.height));
        int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) break;
        if (e.type == SDL_FINGERDOWN) touches()->touchBegan(id, p);
        if (e.type == SDL_FINGERMOTION) touches()->touchMoved(id, p);
        if (e.type == SDL_FINGERUP) {
            touches()->touchEnded(id, p);
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e); break;
    default: break;
    }
    return true;
}

bool SdlWindowView::pollEvents() {
    SDL_Event e;
    bool keepGoing = true;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e)) keepGoing = false;
    return keepGoing;
}

}  // namespace qe
