#pragma once
// The one input-event type every platform produces (the window, the browser canvas, the headless
// runner's script, Android), and the controls a scene sees once the platform's applier has read them
// (engine/platform/InputApplier.h). Finger positions are in design points, y up.
#include "engine/base/Geometry.h"

namespace qe {

// The keys the game knows; any other key is never turned into an event.
enum class Key { Escape, Left, Right, A, D, Space, Enter, P, M, F11 };
// Gamepad buttons in the usual controller layout (A bottom, B right).
enum class PadButton { A, B, Back, Start, DpLeft, DpRight, LeftShoulder, RightShoulder };

struct InputEvent {
    enum class Type {
        FingerDown, FingerMove, FingerUp, FingerCancel,
        KeyDown, KeyUp,
        PadDown, PadUp,
        PadAxis,     // the left stick's x, value -1 (left) .. 1 (right)
        PadRemoved,  // a controller went away: whatever it held is let go
        Wheel,       // value in notches, positive scrolls a list up (its content moves down)
        Back,        // the system's back button (Android, the browser's history)
        FocusLost, FocusGained,
    };
    Type type = Type::FocusLost;
    int finger = 0;     // Finger*: the platform's id for it (kKeyFingerBase and up are the applier's own)
    Vec2 at;            // Finger*
    Key key = Key::Escape;
    bool repeat = false;  // KeyDown sent again while the key is held
    int pad = 0;        // Pad*: which controller
    PadButton button = PadButton::A;
    float value = 0;    // PadAxis, Wheel

    static InputEvent makeFinger(Type t, int id, Vec2 p) { InputEvent e; e.type = t; e.finger = id; e.at = p; return e; }
    static InputEvent fingerDown(int id, Vec2 p) { return makeFinger(Type::FingerDown, id, p); }
    static InputEvent fingerMove(int id, Vec2 p) { return makeFinger(Type::FingerMove, id, p); }
    static InputEvent fingerUp(int id, Vec2 p) { return makeFinger(Type::FingerUp, id, p); }
    static InputEvent fingerCancel(int id, Vec2 p) { return makeFinger(Type::FingerCancel, id, p); }
    static InputEvent keyDown(Key k, bool repeat = false) { InputEvent e; e.type = Type::KeyDown; e.key = k; e.repeat = repeat; return e; }
    static InputEvent keyUp(Key k) { InputEvent e; e.type = Type::KeyUp; e.key = k; return e; }
    static InputEvent padDown(int pad, PadButton b) { InputEvent e; e.type = Type::PadDown; e.pad = pad; e.button = b; return e; }
    static InputEvent padUp(int pad, PadButton b) { InputEvent e; e.type = Type::PadUp; e.pad = pad; e.button = b; return e; }
    static InputEvent padAxis(int pad, float x) { InputEvent e; e.type = Type::PadAxis; e.pad = pad; e.value = x; return e; }
    static InputEvent padRemoved(int pad) { InputEvent e; e.type = Type::PadRemoved; e.pad = pad; return e; }
    static InputEvent wheel(float notches) { InputEvent e; e.type = Type::Wheel; e.value = notches; return e; }
    static InputEvent of(Type t) { InputEvent e; e.type = t; return e; }
};

// Fingers the applier makes for held keys, pad directions and the stick; platforms keep their own
// finger ids below this.
constexpr int kKeyFingerBase = 10000;
constexpr int kKeyFingerEnd = 20000;

// What a key or button means to the scene on screen. The pillow's directions are not controls:
// they arrive as fingers holding a half of the screen.
struct Control {
    enum class Kind {
        Back,    // Escape, a pad's B or back, the system's back
        Main,    // Space, Enter, a pad's A: the scene's main button
        Pause,   // P, a pad's start
        Mute,    // M
        Scroll,  // the mouse wheel; amount in notches, positive scrolls up
    };
    Kind kind = Kind::Back;
    float amount = 0;
};

}  // namespace qe
