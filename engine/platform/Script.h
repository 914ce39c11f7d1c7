#pragma once
// The headless runner's input script: one command a line, "FRAME VERB ARGS", '#' starts a comment.
//   FRAME down ID X Y | FRAME move ID X Y | FRAME up ID X Y   (positions in design points, y up)
//   FRAME tap X Y        down now and up at the same place the next frame, with an id of its own
//   FRAME shot FILE.png  saves the frame as the player sees it (the last one drawn)
//   FRAME ui FILE.json   writes the UI tree of the frame as the player sees it (see UiTree.h)
//   FRAME resize WxH     gives the view a new frame size in pixels, as a window or a browser does
//   FRAME background | FRAME foreground | FRAME quit
//   FRAME key NAME down|up   NAME: escape left right a d space enter p m f11
//   FRAME pad BUTTON down|up BUTTON: a b back start dpleft dpright leftshoulder rightshoulder
//   FRAME wheel DY           DY in notches, positive scrolls a list up
// A key or button goes down before it goes up, and up before it goes down again.
// Frames are 0-based; the commands of frame F act before the director's frame F, in file order.
// The parser is pure: it reads the whole text and either returns every command sorted by frame or
// the first error as "script FILE:LINE: reason".
#include <string>
#include <vector>

#include "engine/scene/InputEvent.h"

namespace qe {

struct ScriptCommand {
    enum class Kind { Down, Move, Up, Shot, Ui, Resize, Background, Foreground, Quit, Key, Pad, Wheel };
    unsigned frame = 0;
    Kind kind = Kind::Quit;
    int id = 0;      // touches
    float x = 0, y = 0;
    std::string file;  // shot, ui
    int width = 0, height = 0;  // resize
    Key key = Key::Escape;            // key
    PadButton button = PadButton::A;  // pad
    bool pressed = false;             // key, pad: down (else up)
    float amount = 0;                 // wheel
    int line = 0;      // where it came from, for messages
};

struct ScriptParseResult {
    bool ok = false;
    std::vector<ScriptCommand> commands;  // stable-sorted by frame
    std::string error;
};

// Touch ids a script may use; taps draw theirs from kTapIdBase upwards so they never collide, with
// each other or with the fingers of held keys (kKeyFingerBase and up).
constexpr int kMaxScriptTouchId = 9999;
constexpr int kTapIdBase = kKeyFingerEnd;

ScriptParseResult parseScript(const std::string& text, const std::string& fileName);
// Reads the file and parses it; a file that cannot be read is an error too.
ScriptParseResult loadScript(const std::string& path);

}  // namespace qe
