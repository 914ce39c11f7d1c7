#ifdef __EMSCRIPTEN__
#include "engine/platform/WebCanvasView.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Node.h"

// Where the canvas sits on the page, so client coordinates of events on the window can be mapped.
EM_JS(double, qe_canvas_left, (const char* selector), {
    var c = document.querySelector(UTF8ToString(selector));
    return c ? c.getBoundingClientRect().left : 0;
});
EM_JS(double, qe_canvas_top, (const char* selector), {
    var c = document.querySelector(UTF8ToString(selector));
    return c ? c.getBoundingClientRect().top : 0;
});

namespace qe {

namespace {

EventDispatcher* touches() { return Director::getInstance()->getEventDispatcher(); }

WebCanvasView* self(void* user) { return static_cast<WebCanvasView*>(user); }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebCanvasView* view = self(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        double x = double(t.targetX), y = double(t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) view->fingerDown(t.identifier, x, y);
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) view->fingerMoved(t.identifier, x, y);
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) view->fingerUp(t.identifier, x, y, false);
        if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) view->fingerUp(t.identifier, x, y, true);
    }
    // Handled: the page neither scrolls nor zooms, nor makes mouse events of the same touch.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebCanvasView* view = self(user);
    double x = double(e->targetX), y = double(e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && e->button == 0) view->mouseButton(true, x, y);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) view->mouseMoved(x, y);
    return EM_FALSE;
}

// Release is watched on the whole window, so a drag that leaves the canvas still ends.
struct WindowMouse {
    WebCanvasView* view;
    std::string selector;
};

EM_BOOL onWindowMouseUp(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* w = static_cast<WindowMouse*>(user);
    if (e->button != 0) return EM_FALSE;
    double x = double(e->clientX) - qe_canvas_left(w->selector.c_str());
    double y = double(e->clientY) - qe_canvas_top(w->selector.c_str());
    w->view->mouseButton(false, x, y);
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    self(user)->setHidden(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

WebCanvasView* WebCanvasView::create(const std::string& name, const std::string& selector, int frameW, int frameH) {
    auto* view = new WebCanvasView(name, selector);
    if (!view->makeContext()) {
        view->release();
        return nullptr;
    }
    if (frameW > 0 && frameH > 0) view->setFrameSize(float(frameW), float(frameH));
    view->registerCallbacks();
    return view;
}

WebCanvasView::WebCanvasView(const std::string& name, const std::string& selector) : View(name), selector_(selector) {}

WebCanvasView::~WebCanvasView() {
    const char* sel = selector_.c_str();
    emscripten_set_touchstart_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(sel, nullptr, EM_TRUE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
    if (context_) {
        emscripten_webgl_make_context_current(context_);
        if (Renderer::current() == renderer_.get()) Renderer::setCurrent(nullptr);
        renderer_.reset();
        emscripten_webgl_destroy_context(context_);
        noteNewGLContext();
    }
}

bool WebCanvasView::makeContext() {
    GLContextAttrs want = Application::getGLContextAttrs();
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    // An opaque canvas: blending leaves alpha below 1 in the back buffer, and the page would show
    // through the picture.
    a.alpha = EM_FALSE;
    a.depth = want.depth > 0;
    a.stencil = want.stencil > 0;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.majorVersion = 2;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    if (context_ <= 0) {
        a.majorVersion = 1;
        context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    }
    if (context_ <= 0) {
        QE_LOGE("GL", "no WebGL context on %s (error %d)", selector_.c_str(), int(context_));
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    noteNewGLContext();
    QE_LOGI("GL", "WebGL %d on %s", a.majorVersion, selector_.c_str());
    renderer_.reset(new Renderer());
    Renderer::setCurrent(renderer_.get());
    return true;
}

void WebCanvasView::registerCallbacks() {
    const char* sel = selector_.c_str();
    emscripten_set_touchstart_callback(sel, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(sel, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(sel, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(sel, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(sel, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(sel, this, EM_TRUE, onMouse);
    // Lives as long as the page: the browser keeps calling it.
    static WindowMouse windowMouse;
    windowMouse = {this, selector_};
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &windowMouse, EM_TRUE, onWindowMouseUp);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
}

void WebCanvasView::syncFrameSize() {
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS) return;
    // A hidden or collapsed canvas keeps the last frame rather than a zero one.
    if (cssW < 1 || cssH < 1) return;
    cssW_ = cssW;
    cssH_ = cssH;
    double ratio = emscripten_get_device_pixel_ratio();
    int w = int(std::lround(cssW * ratio)), h = int(std::lround(cssH * ratio));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(selector_.c_str(), &cw, &ch);
    if (cw != w || ch != h) emscripten_set_canvas_element_size(selector_.c_str(), w, h);
    if (float(w) != getFrameSize().width || float(h) != getFrameSize().height) setFrameSize(float(w), float(h));
}

bool WebCanvasView::pollEvents() {
    syncFrameSize();
    return true;
}

Vec2 WebCanvasView::cssToDesign(double x, double y) const {
    if (cssW_ <= 0 || cssH_ <= 0) {
        double w = 0, h = 0;
        emscripten_get_element_css_size(selector_.c_str(), &w, &h);
        const_cast<WebCanvasView*>(this)->cssW_ = w;
        const_cast<WebCanvasView*>(this)->cssH_ = h;
    }
    Size frame = getFrameSize();
    double sx = cssW_ > 0 ? frame.width / cssW_ : 1, sy = cssH_ > 0 ? frame.height / cssH_ : 1;
    return frameToDesign(Vec2(float(x * sx), float(y * sy)));
}

void WebCanvasView::fingerDown(long browserId, double x, double y) {
    if (fingers_.count(browserId)) return;
    int id = nextFinger_++;
    fingers_[browserId] = id;
    Vec2 at = cssToDesign(x, y);
    lastAt_[browserId] = at;
    touches()->touchBegan(id, at);
}

void WebCanvasView::fingerMoved(long browserId, double x, double y) {
    auto it = fingers_.find(browserId);
    if (it == fingers_.end()) return;
    Vec2 at = cssToDesign(x, y);
    lastAt_[browserId] = at;
    touches()->touchMoved(it->second, at);
}

void WebCanvasView::fingerUp(long browserId, double x, double y, bool cancelled) {
    auto it = fingers_.find(browserId);
    if (it == fingers_.end()) return;
    Vec2 at = cssToDesign(x, y);
    if (cancelled)
        touches()->touchCancelled(it->second, at);
    else
        touches()->touchEnded(it->second, at);
    fingers_.erase(it);
    lastAt_.erase(browserId);
}

void WebCanvasView::mouseButton(bool down, double x, double y) {
    if (down == mouseDown_) return;
    mouseDown_ = down;
    if (down)
        touches()->touchBegan(kMouseFinger, cssToDesign(x, y));
    else
        touches()->touchEnded(kMouseFinger, cssToDesign(x, y));
}

void WebCanvasView::mouseMoved(double x, double y) {
    if (mouseDown_) touches()->touchMoved(kMouseFinger, cssToDesign(x, y));
}

void WebCanvasView::cancelAllFingers() {
    for (auto& f : fingers_) touches()->touchCancelled(f.second, lastAt_[f.first]);
    fingers_.clear();
    lastAt_.clear();
    if (mouseDown_) touches()->touchCancelled(kMouseFinger, Vec2(0, 0));
    mouseDown_ = false;
}

void WebCanvasView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    Application* app = Application::getInstance();
    if (hidden) cancelAllFingers();
    if (!app) return;
    if (hidden)
        app->applicationDidEnterBackground();
    else
        app->applicationWillEnterForeground();
}

// Draws as the other GL views do; the browser shows the frame when the callback returns.
void WebCanvasView::drawScene(Node* root) {
    if (!renderer_) return;
    emscripten_webgl_make_context_current(context_);
    Renderer::setCurrent(renderer_.get());
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(selector_.c_str(), &w, &h);
    lastDrawCalls_ = drawViewFrame(*renderer_, *this, root, 0, w, h, frameRate_);
}

}  // namespace qe
#endif
