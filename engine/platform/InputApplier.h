#pragma once
// The one place where input events (engine/scene/InputEvent.h) take effect, whichever platform made
// them:
// - fingers go to the director's touch dispatcher as they are;
// - the arrow keys, A/D, a pad's d-pad and shoulders and its left stick (outside a dead zone) hold a
//   half of the screen with a finger of their own (ids kKeyFingerBase and up, a new one per hold), at
//   the middle of the left or right half of the visible area. Among them the last pressed wins;
//   letting it go ends its finger and, if another direction is still held, starts one for the latest
//   of those. Directions on the same side share one finger. Auto-repeat is ignored, and so is a second
//   down of something already held;
// - Escape, B and back are Back; Space, Enter and A are Main; P and start are Pause; M is Mute; the
//   wheel is Scroll: all go to the dispatcher's control handler; F11 toggles the view's fullscreen;
// - focus lost lifts every finger and held direction (as lifts, not cancels) and sends the app to the
//   background; focus gained brings it back. Each only once per trip.
// When someone else lifts every finger (a pause does), held directions count as let go: pressing
// again starts a new hold.
#include <vector>

#include "engine/scene/InputEvent.h"

namespace qe {

class Application;

class InputApplier {
public:
    // The stick's x must pass this (of 1) to hold a side.
    static constexpr float kStickDeadZone = 0.35f;

    explicit InputApplier(Application& app) : app_(app) {}
    void apply(const InputEvent& e);
    // The finger now held for a direction, or -1.
    int heldFinger() const { return finger_; }
    bool inBackground() const { return background_; }

private:
    // A held direction: the device (-1 the keyboard, else the pad) and what holds it.
    struct Hold {
        int device;
        int source;  // a Key or PadButton value, or kStickSource
        bool left;
    };
    static constexpr int kStickSource = 1000;

    void press(int device, int source, bool left);
    void release(int device, int source);
    void releaseDevice(int device);
    void stick(int pad, float x);
    // Makes the held finger match the latest hold (ending, starting or keeping it).
    void follow();
    void forgetIfLifted();
    void liftEverything();
    void setBackground(bool background);
    void control(int kind, float amount = 0);

    Application& app_;
    std::vector<Hold> holds_;  // in press order; the last one wins
    int finger_ = -1;
    bool fingerLeft_ = false;
    int nextFinger_ = kKeyFingerBase;
    unsigned liftRound_ = 0;
    bool background_ = false;
};

}  // namespace qe
