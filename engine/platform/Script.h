#pragma once
// The headless runner's input script: one command a line, "FRAME VERB ARGS", '#' starts a comment.
//   FRAME down ID X Y | FRAME move ID X Y | FRAME up ID X Y   (positions in design points, y up)
//   FRAME tap X Y        down now and up at the same place the next frame, with an id of its own
//   FRAME shot FILE.png  saves the frame as the player sees it (the last one drawn)
//   FRAME background | FRAME foreground | FRAME quit
// Frames are 0-based; the commands of frame F act before the director's frame F, in file order.
// The parser is pure: it reads the whole text and either returns every command sorted by frame or
// the first error as "script FILE:LINE: reason".
#include <string>
#include <vector>

namespace qe {

struct ScriptCommand {
    enum class Kind { Down, Move, Up, Shot, Background, Foreground, Quit };
    unsigned frame = 0;
    Kind kind = Kind::Quit;
    int id = 0;      // touches
    float x = 0, y = 0;
    std::string file;  // shot
    int line = 0;      // where it came from, for messages
};

struct ScriptParseResult {
    bool ok = false;
    std::vector<ScriptCommand> commands;  // stable-sorted by frame
    std::string error;
};

// Touch ids a script may use; taps draw theirs from kTapIdBase upwards so they never collide.
constexpr int kMaxScriptTouchId = 9999;
constexpr int kTapIdBase = 10000;

ScriptParseResult parseScript(const std::string& text, const std::string& fileName);
// Reads the file and parses it; a file that cannot be read is an error too.
ScriptParseResult loadScript(const std::string& path);

}  // namespace qe
