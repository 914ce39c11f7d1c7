#ifdef __EMSCRIPTEN__
#include "engine/platform/WebCanvasView.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Application.h"
#include "engine/scene/Node.h"

// Where the canvas sits on the page, so client coordinates of events on the window can be mapped.
EM_JS(double, qe_canvas_left, (const char* selector), {
    var c = document.querySelector(UTF8ToString(selector));
    return c ? c.getBoundingClientRect().left : 0;
});
// Measured on each call, so scrolling or a new page layout is taken into account. With no matching
// element it gives 0, and client coordinates then pass through unshifted.
EM_JS(double, qe_canvas_top, (const char* selector), {
    var c = document.querySelector(UTF8ToString(selector));
    return c ? c.getBoundingClientRect().top : 0;
});

// The page's safe-area insets in CSS pixels (side 0 top, 1 right, 2 bottom, 3 left), as its style sheet
// gives them in the custom properties --qm-safe-*: a hidden probe is padded by them, and the browser
// resolves env() and the page's own values alike into pixels.
EM_JS(double, qe_safe_inset, (int side), {
    var probe = document.getElementById('qe-safe-probe');
    if (!probe) {
        probe = document.createElement('div');
        probe.id = 'qe-safe-probe';
        probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;width:0;height:0;' +
            'padding:var(--qm-safe-top,0px) var(--qm-safe-right,0px) var(--qm-safe-bottom,0px) var(--qm-safe-left,0px)';
        document.body.appendChild(probe);
    }
    var cs = getComputedStyle(probe);
    var v = parseFloat([cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft][side]);
    return isFinite(v) ? v : 0;
});

namespace qe {

// The page asks to turn the phone while it is in portrait (web/shell/style.css).
EM_JS(int, qe_is_portrait, (), { return window.matchMedia('(orientation: portrait)').matches ? 1 : 0; });

namespace {

// The pointer must be the view itself, as registerCallbacks passes it. onWindowMouseUp is given a
// WindowMouse instead and must not use this.
WebCanvasView* self(void* user) { return static_cast<WebCanvasView*>(user); }

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebCanvasView* view = self(user);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds touches that are merely still down; without this test one finger
        // lifting would lift the others too.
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
    // Not marked handled, so the browser still does its own part of a click, such as moving the
    // keyboard focus.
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
    // The window's event has no canvas-relative position, so it is worked out here: clientX 250
    // with the canvas at 100 gives 150. A release outside the canvas can give a negative value or
    // one past its size.
    double x = double(e->clientX) - qe_canvas_left(w->selector.c_str());
    double y = double(e->clientY) - qe_canvas_top(w->selector.c_str());
    w->view->mouseButton(false, x, y);
    return EM_FALSE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    // The DOM key codes of the game's keys; others (F11 among them) are left to the browser.
    static const int kKeys[] = {27, 37, 39, 65, 68, 32, 13, 80, 77};
    bool ours = false;
    // This list and the switch in WebCanvasView::key must agree: a code only in the switch never
    // arrives there, and one only here is taken from the browser without any effect.
    for (int k : kKeys) ours = ours || int(e->keyCode) == k;
    if (!ours) return EM_FALSE;
    self(user)->key(int(e->keyCode), type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat != 0);
    return EM_TRUE;  // no page scrolling by the arrows or Space
}

EM_BOOL onWheel(int, const EmscriptenWheelEvent* e, void* user) {
    self(user)->wheel(e->deltaY, int(e->deltaMode));
    // Handled, so the page does not scroll while the pointer is over the canvas.
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    self(user)->setHidden(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

WebCanvasView* WebCanvasView::create(const std::string& name, const std::string& selector, int frameW, int frameH) {
    auto* view = new WebCanvasView(name, selector);
    if (!view->makeContext()) {
        // Drops the only reference, which runs the destructor; makeContext left context_ at 0, so
        // the GL part there is skipped.
        view->release();
        return nullptr;
    }
    // The canvas itself is not resized here. Without a positive size the view keeps its default
    // frame until syncFrameSize first succeeds.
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
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_wheel_callback(sel, nullptr, EM_TRUE, nullptr);
    if (context_) {
        // The renderer must be destroyed while its own context exists and is current, since GL
        // calls go to whichever context is current. The current renderer is cleared only when it
        // is this one, so another view's stays in place.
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
    // WebGL takes only on or off here, not a number of bits: a wish for 24 depth bits becomes
    // true.
    a.depth = want.depth > 0;
    a.stencil = want.stencil > 0;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.majorVersion = 2;
    context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    // Failure is zero or a negative error code. The second try changes only the version in the
    // same attributes, so majorVersion tells the log below which one succeeded.
    if (context_ <= 0) {
        a.majorVersion = 1;
        context_ = emscripten_webgl_create_context(selector_.c_str(), &a);
    }
    if (context_ <= 0) {
        QE_LOGE(logtag::kGl, "no WebGL context on %s (error %d)", selector_.c_str(), int(context_));
        // An error code is nonzero and would pass for a context in the destructor's test.
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    noteNewGLContext();
    QE_LOGI(logtag::kGl, "WebGL %d on %s", a.majorVersion, selector_.c_str());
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
    // Keys are watched on the window because a canvas receives them only while it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_wheel_callback(sel, this, EM_TRUE, onWheel);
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
    if (cw != w || ch != h) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        pictureLost_ = true;
    }
    if (float(w) != getFrameSize().width || float(h) != getFrameSize().height) setFrameSize(float(w), float(h));
    // The canvas covers the whole glass; the insets say which of its edges the phone covers, in frame
    // pixels like the frame size.
    float px = float(w) / float(cssW);
    SafeInsets in{float(qe_safe_inset(0)) * px, float(qe_safe_inset(1)) * px, float(qe_safe_inset(2)) * px,
                  float(qe_safe_inset(3)) * px};
    if (!(in == getSafeInsets())) setSafeInsets(in);
}

bool WebCanvasView::pollEvents() {
    syncFrameSize();
    // Orientation has no callback here; asking once per poll and comparing with the last answer
    // finds the turn.
    bool portrait = qe_is_portrait() != 0;
    if (portrait != portrait_) {
        portrait_ = portrait;
        updateAway();
    }
    pollGamepads();
    return true;
}

void WebCanvasView::updateAway() {
    // Two causes share one state, so overlapping ones give a single focus lost: a page hidden
    // while in portrait and shown again still in portrait emits nothing more until it is turned to
    // landscape.
    bool away = hidden_ || portrait_;
    if (away == away_) return;
    away_ = away;
    // The applier lifts what was held; fingers still on the glass come back as new touches.
    if (away) {
        fingers_.clear();
        mouseDown_ = false;
    }
    emitInput(InputEvent::of(away ? InputEvent::Type::FocusLost : InputEvent::Type::FocusGained));
}

void WebCanvasView::key(int keyCode, bool down, bool repeat) {
    Key k;
    switch (keyCode) {
    case 27: k = Key::Escape; break;
    case 37: k = Key::Left; break;
    case 39: k = Key::Right; break;
    case 65: k = Key::A; break;
    case 68: k = Key::D; break;
    case 32: k = Key::Space; break;
    case 13: k = Key::Enter; break;
    case 80: k = Key::P; break;
    case 77: k = Key::M; break;
    default: return;
    }
    emitInput(down ? InputEvent::keyDown(k, repeat) : InputEvent::keyUp(k));
}

void WebCanvasView::wheel(double deltaY, int deltaMode) {
    // The browser's down is positive; a notch is about 100 pixels or 3 lines.
    double notches = deltaMode == DOM_DELTA_PIXEL ? deltaY / 100.0 : deltaMode == DOM_DELTA_LINE ? deltaY / 3.0 : deltaY;
    if (notches != 0) emitInput(InputEvent::wheel(float(-notches)));
}

// The standard gamepad mapping: 0 A, 1 B, 4/5 shoulders, 8 back, 9 start, 14/15 d-pad left/right.
void WebCanvasView::pollGamepads() {
    // The status calls below read the snapshot taken by this call, so it has to come first in each
    // poll.
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    static const struct { int index; PadButton button; } kButtons[] = {
        {0, PadButton::A},  {1, PadButton::B},     {4, PadButton::LeftShoulder}, {5, PadButton::RightShoulder},
        {8, PadButton::Back}, {9, PadButton::Start}, {14, PadButton::DpLeft},     {15, PadButton::DpRight}};
    int count = emscripten_get_num_gamepads();
    for (long pad = 0; pad < count; ++pad) {
        EmscriptenGamepadEvent g;
        bool connected = emscripten_get_gamepad_status(int(pad), &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected;
        if (!connected) {
            // Both maps must be erased, and + evaluates both sides where || would stop at the
            // first. An entry exists only for a pad seen connected, so the removal is emitted
            // once; held buttons get no padUp of their own.
            if (padButtons_.erase(pad) + padStick_.erase(pad)) emitInput(InputEvent::padRemoved(int(pad)));
            continue;
        }
        unsigned& was = padButtons_[pad];
        for (auto& b : kButtons) {
            bool down = b.index < g.numButtons && g.digitalButton[b.index];
            // The bit is the button's index in the standard mapping: d-pad left, index 14, is bit
            // 1 << 14. Only a difference from the stored bit emits an event, and the toggle then
            // records it.
            unsigned bit = 1u << b.index;
            if (down == ((was & bit) != 0)) continue;
            was ^= bit;
            emitInput(down ? InputEvent::padDown(int(pad), b.button) : InputEvent::padUp(int(pad), b.button));
        }
        float x = g.numAxes > 0 ? float(g.axis[0]) : 0.0f;
        // A new entry starts at 0, so a pad plugged in with its stick centred emits no axis event.
        float& lastX = padStick_[pad];
        if (x != lastX) {
            lastX = x;
            emitInput(InputEvent::padAxis(int(pad), x));
        }
    }
}

Vec2 WebCanvasView::cssToDesign(double x, double y) const {
    // Input can arrive before the first successful syncFrameSize, so the CSS size is fetched here
    // when it is still unknown. If it remains zero, the scale falls back to 1.
    if (cssW_ <= 0 || cssH_ <= 0) {
        double w = 0, h = 0;
        emscripten_get_element_css_size(selector_.c_str(), &w, &h);
        const_cast<WebCanvasView*>(this)->cssW_ = w;
        const_cast<WebCanvasView*>(this)->cssH_ = h;
    }
    Size frame = getFrameSize();
    // With a canvas 400 CSS pixels wide and a frame of 800, x = 100 becomes frame pixel 200, which
    // frameToDesign then maps to design points.
    double sx = cssW_ > 0 ? frame.width / cssW_ : 1, sy = cssH_ > 0 ? frame.height / cssH_ : 1;
    return frameToDesign(Vec2(float(x * sx), float(y * sy)));
}

void WebCanvasView::fingerDown(long browserId, double x, double y) {
    if (fingers_.count(browserId)) return;
    int id = 1;  // the lowest free one
    // The map is ordered by browser id, not by ours, so after each raise the scan starts over.
    // With ids 2 and 1 in that order, 1 is raised to 2, the next pass raises it to 3, and a last
    // pass finds 3 free.
    for (bool used = true; used;) {
        used = false;
        for (auto& f : fingers_)
            if (f.second == id) used = true, ++id;
    }
    fingers_[browserId] = id;
    emitInput(InputEvent::fingerDown(id, cssToDesign(x, y)));
}

void WebCanvasView::fingerMoved(long browserId, double x, double y) {
    auto it = fingers_.find(browserId);
    // Touches not in the map are ignored, such as those forgotten when updateAway emptied it.
    if (it == fingers_.end()) return;
    emitInput(InputEvent::fingerMove(it->second, cssToDesign(x, y)));
}

void WebCanvasView::fingerUp(long browserId, double x, double y, bool cancelled) {
    auto it = fingers_.find(browserId);
    if (it == fingers_.end()) return;
    Vec2 at = cssToDesign(x, y);
    emitInput(cancelled ? InputEvent::fingerCancel(it->second, at) : InputEvent::fingerUp(it->second, at));
    // Frees the id for the next finger; the event above still needed the entry.
    fingers_.erase(it);
}

void WebCanvasView::mouseButton(bool down, double x, double y) {
    // The release handler hears the whole page, so a release whose press was not on the canvas, or
    // came before updateAway cleared the flag, stops here.
    if (down == mouseDown_) return;
    mouseDown_ = down;
    Vec2 at = cssToDesign(x, y);
    emitInput(down ? InputEvent::fingerDown(kMouseFinger, at) : InputEvent::fingerUp(kMouseFinger, at));
}

void WebCanvasView::mouseMoved(double x, double y) {
    // A mouse moving with no button held is no finger and emits nothing.
    if (mouseDown_) emitInput(InputEvent::fingerMove(kMouseFinger, cssToDesign(x, y)));
}

void WebCanvasView::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    updateAway();
}

// Draws as the other GL views do; the browser shows the frame when the callback returns. A canvas
// not drawn to in a callback keeps showing its picture, so an unchanged frame need not be sent.
void WebCanvasView::drawScene(Node* root) {
    if (!renderer_) return;
    emscripten_webgl_make_context_current(context_);
    Renderer::setCurrent(renderer_.get());
    // The target takes the canvas's real pixel size, which can differ from the frame size until
    // syncFrameSize has run.
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(selector_.c_str(), &w, &h);
    // A lost context has lost its picture too, even when the size never changed. The flag is read
    // before it is cleared, so a resize forces just one full frame.
    bool kept = !pictureLost_ && !emscripten_is_webgl_context_lost(context_);
    pictureLost_ = false;
    ViewFrameResult f = drawViewFrame(*renderer_, *this, root, 0, w, h, frameRate_, kept);
    lastDrawCalls_ = f.drawCalls;
    lastRedrawn_ = f.redrawn;
}

}  // namespace qe
#endif
