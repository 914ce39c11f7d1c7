/*
 * Turns input events into touches and controls on the director's event dispatcher. Direction keys,
 * pad buttons and the stick become entries in holds_, changed by press, release and releaseDevice;
 * follow then brings the single key finger into line with the last entry. Other code can lift
 * touches through the same dispatcher, so those three first call forgetIfLifted, which compares
 * the dispatcher's lift round with the one last seen here.
 */
#include "engine/platform/InputApplier.h"

#include <algorithm>

#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/View.h"

namespace qe {

namespace {

// A Key and a PadButton may share a number, so a hold is matched by device and source together.
constexpr int kKeyboard = -1;

EventDispatcher& touches() { return *Director::getInstance()->getEventDispatcher(); }

// The middle of the left or right half of what the screen shows.
Vec2 halfPoint(bool left) {
    Director* d = Director::getInstance();
    Vec2 o = d->getVisibleOrigin();
    Size s = d->getVisibleSize();
    // With origin (0, 0) and size 800 x 600, left gives (200, 300) and right (600, 300).
    return Vec2(o.x + s.width * (left ? 0.25f : 0.75f), o.y + s.height * 0.5f);
}

// -1 left, 1 right, 0 not a direction.
int keySide(Key k) {
    if (k == Key::Left || k == Key::A) return -1;
    if (k == Key::Right || k == Key::D) return 1;
    return 0;
}

int padSide(PadButton b) {
    if (b == PadButton::DpLeft || b == PadButton::LeftShoulder) return -1;
    if (b == PadButton::DpRight || b == PadButton::RightShoulder) return 1;
    return 0;
}

}  // namespace

void InputApplier::control(int kind, float amount) {
    Control c;
    c.kind = static_cast<Control::Kind>(kind);
    c.amount = amount;
    touches().dispatchControl(c);
}

void InputApplier::forgetIfLifted() {
    // Someone lifted every finger (a pause): what was held counts as let go.
    if (touches().liftRound() == liftRound_) return;
    // The dispatcher has already ended the finger, so only the records are dropped; sending
    // touchEnded here would end it twice.
    liftRound_ = touches().liftRound();
    holds_.clear();
    finger_ = -1;
}

// With Left held, pressing Right ends the left finger and starts one on the right. Releasing Right
// makes Left the last entry again, so a fresh finger starts on the left.
void InputApplier::follow() {
    bool want = !holds_.empty();
    bool left = want && holds_.back().left;
    if (finger_ >= 0 && (!want || left != fingerLeft_)) {
        // The finger ends on the side where it began, which fingerLeft_ still holds at this point.
        touches().touchEnded(finger_, halfPoint(fingerLeft_));
        finger_ = -1;
    }
    if (want && finger_ < 0) {
        finger_ = nextFinger_;
        // Ids run from kKeyFingerBase to kKeyFingerEnd - 1, then start over.
        nextFinger_ = nextFinger_ + 1 < kKeyFingerEnd ? nextFinger_ + 1 : kKeyFingerBase;
        fingerLeft_ = left;
        touches().touchBegan(finger_, halfPoint(left));
    }
    liftRound_ = touches().liftRound();
}

void InputApplier::press(int device, int source, bool left) {
    forgetIfLifted();
    for (const Hold& h : holds_)
        if (h.device == device && h.source == source) return;  // already held
    holds_.push_back({device, source, left});
    follow();
}

void InputApplier::release(int device, int source) {
    forgetIfLifted();
    auto gone = std::remove_if(holds_.begin(), holds_.end(),
                               [&](const Hold& h) { return h.device == device && h.source == source; });
    // The hold may be gone already, for example after a pause lifted it; its late key-up then
    // changes nothing.
    if (gone == holds_.end()) return;
    holds_.erase(gone, holds_.end());
    follow();
}

void InputApplier::releaseDevice(int device) {
    forgetIfLifted();
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.device == device; }),
                 holds_.end());
    // If the keyboard still holds the same side, follow keeps the finger down without a break.
    follow();
}

void InputApplier::stick(int pad, float x) {
    // The limits themselves count as centred: 0.35 gives 0, 0.5 gives 1 and -0.5 gives -1.
    int side = x < -kStickDeadZone ? -1 : x > kStickDeadZone ? 1 : 0;
    for (const Hold& h : holds_) {
        if (h.device != pad || h.source != kStickSource) continue;
        if (side != 0 && h.left == (side < 0)) return;  // still the same side
        release(pad, kStickSource);
        // release erases from holds_, which invalidates this loop's iterators, so the loop must
        // not go on.
        break;
    }
    if (side != 0) press(pad, kStickSource, side < 0);
}

void InputApplier::liftEverything() {
    // Our own records go first, so anything that runs during the lift finds no direction held.
    holds_.clear();
    finger_ = -1;
    touches().liftAllTouches();
    liftRound_ = touches().liftRound();
}

void InputApplier::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    // Touches end before the app is told it goes to the background, and background_ is already set
    // by then.
    if (background) {
        liftEverything();
        app_.applicationDidEnterBackground();
    } else {
        app_.applicationWillEnterForeground();
    }
}

void InputApplier::apply(const InputEvent& e) {
    using T = InputEvent::Type;
    EventDispatcher& d = touches();
    switch (e.type) {
    case T::FingerDown: d.touchBegan(e.finger, e.at); break;
    case T::FingerMove: d.touchMoved(e.finger, e.at); break;
    case T::FingerUp: d.touchEnded(e.finger, e.at); break;
    case T::FingerCancel: d.touchCancelled(e.finger, e.at); break;
    case T::KeyDown: {
        if (e.repeat) break;
        // Direction keys leave here, so they never reach the control checks below.
        if (int side = keySide(e.key)) {
            press(kKeyboard, int(e.key), side < 0);
            break;
        }
        if (e.key == Key::Escape) control(int(Control::Kind::Back));
        if (e.key == Key::Space || e.key == Key::Enter) control(int(Control::Kind::Main));
        if (e.key == Key::P) control(int(Control::Kind::Pause));
        if (e.key == Key::M) control(int(Control::Kind::Mute));
        if (e.key == Key::F11)
            if (View* v = Director::getInstance()->getOpenGLView()) v->toggleFullscreen();
        break;
    }
    case T::KeyUp:
        // Only directions need their key-up; controls fire once, on the press.
        if (keySide(e.key)) release(kKeyboard, int(e.key));
        break;
    case T::PadDown:
        if (int side = padSide(e.button)) {
            press(e.pad, int(e.button), side < 0);
            break;
        }
        if (e.button == PadButton::A) control(int(Control::Kind::Main));
        if (e.button == PadButton::B || e.button == PadButton::Back) control(int(Control::Kind::Back));
        if (e.button == PadButton::Start) control(int(Control::Kind::Pause));
        break;
    case T::PadUp:
        if (padSide(e.button)) release(e.pad, int(e.button));
        break;
    case T::PadAxis: stick(e.pad, e.value); break;
    case T::PadRemoved: releaseDevice(e.pad); break;
    case T::Wheel:
        if (e.value != 0) control(int(Control::Kind::Scroll), e.value);
        break;
    case T::Back: control(int(Control::Kind::Back)); break;
    case T::FocusLost: setBackground(true); break;
    case T::FocusGained: setBackground(false); break;
    }
}

}  // namespace qe
