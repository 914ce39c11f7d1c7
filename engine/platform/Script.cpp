/*
 * Parses a text script of timed input and runner commands into a list ordered by frame. loadScript
 * reads the file within a size limit and passes it to parseScript, which cuts lines into tokens,
 * lets parseLine turn them into commands and sorts the result. The order checks run on the sorted
 * list, since whether a touch, key or button is down depends on frame order, not line order. The
 * first error clears the commands and returns a message with the script name and line number.
 */
#include "engine/platform/Script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/base/BoundedRead.h"

namespace qe {
namespace {

using Kind = ScriptCommand::Kind;

// The digit test keeps out the spaces and signs strtol would take, so v is never negative and fits
// unsigned.
bool parseFrame(const std::string& t, unsigned& out) {
    if (t.empty() || t[0] < '0' || t[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // INT_MAX - 1 leaves room for the up of a tap on the last frame.
    if (errno != 0 || *end != '\0' || v > INT_MAX - 1) return false;
    out = static_cast<unsigned>(v);
    return true;
}

// Negative values pass, for positions as well as wheel notches. inf and nan, which strtof reads,
// do not.
bool parseCoord(const std::string& t, float& out) {
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(t.c_str(), &end);
    if (t.empty() || errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The upper limit applies to ids written in a script; taps are numbered from kTapIdBase by
// parseLine and skip this check.
bool parseId(const std::string& t, int& out) {
    if (t.empty() || t[0] < '0' || t[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > kMaxScriptTouchId) return false;
    out = static_cast<int>(v);
    return true;
}

// "WxH" with both sides whole numbers from 1 to 16384.
bool parseFrameSize(const std::string& t, int& w, int& h) {
    size_t x = t.find('x');
    if (x == std::string::npos) return false;
    std::string ws = t.substr(0, x), hs = t.substr(x + 1);
    auto side = [](const std::string& s, int& out) {
        // At most five characters, which is enough for 16384 and keeps std::stoi from overflowing:
        // the largest text to reach it is 99999. Leading zeros count, so "001024" is refused.
        if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoi(s);
        return out >= 1 && out <= 16384;
    };
    return side(ws, w) && side(hs, h);
}

std::vector<std::string> tokens(const std::string& line) {
    // A # starts a comment wherever it stands, even inside a file name. Without one, find gives
    // npos and substr keeps the whole line. Blank and comment-only lines give an empty vector,
    // which parseScript skips before parseLine reads tok[0].
    std::string body = line.substr(0, line.find('#'));
    std::istringstream in(body);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    // Strictly longer, so a bare ".png" with no name before it is refused. Case matters: "a.PNG"
    // fails too.
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct KeyName {
    const char* name;
    Key key;
};
// Read both ways: parsePress goes from name to key, checkPressOrder from key back to name for its
// messages.
const KeyName kKeys[] = {{"escape", Key::Escape}, {"left", Key::Left},   {"right", Key::Right},
                         {"a", Key::A},           {"d", Key::D},         {"space", Key::Space},
                         {"enter", Key::Enter},   {"p", Key::P},         {"m", Key::M},
                         {"f11", Key::F11}};
struct PadName {
    const char* name;
    PadButton button;
};
const PadName kPadButtons[] = {{"a", PadButton::A},
                               {"b", PadButton::B},
                               {"back", PadButton::Back},
                               {"start", PadButton::Start},
                               {"dpleft", PadButton::DpLeft},
                               {"dpright", PadButton::DpRight},
                               {"leftshoulder", PadButton::LeftShoulder},
                               {"rightshoulder", PadButton::RightShoulder}};

// NAME down|up of a key or pad line; returns a reason or "".
std::string parsePress(const std::vector<std::string>& tok, ScriptCommand& c) {
    bool found = false;
    if (c.kind == Kind::Key) {
        for (const KeyName& k : kKeys)
            if (tok[2] == k.name) c.key = k.key, found = true;
        if (!found) return "unknown key '" + tok[2] + "'";
    } else {
        for (const PadName& b : kPadButtons)
            if (tok[2] == b.name) c.button = b.button, found = true;
        if (!found) return "unknown pad button '" + tok[2] + "'";
    }
    if (tok[3] != "down" && tok[3] != "up") return "want down or up, got '" + tok[3] + "'";
    c.pressed = tok[3] == "down";
    return "";
}

struct Verb {
    const char* name;
    Kind kind;
    int args;  // after the verb
};
// "tap" is listed as Down; it is expanded below.
const Verb kVerbs[] = {{"down", Kind::Down, 3}, {"move", Kind::Move, 3},  {"up", Kind::Up, 3},
                       {"tap", Kind::Down, 2},  {"shot", Kind::Shot, 1},  {"ui", Kind::Ui, 1},
                       {"resize", Kind::Resize, 1}, {"background", Kind::Background, 0},
                       {"foreground", Kind::Foreground, 0}, {"quit", Kind::Quit, 0},
                       {"key", Kind::Key, 2},   {"pad", Kind::Pad, 2},    {"wheel", Kind::Wheel, 1}};

// Parses one line's tokens into out (one command, two for a tap); returns a reason or "".
std::string parseLine(const std::vector<std::string>& tok, int line, int& nextTapId,
                      std::vector<ScriptCommand>& out) {
    ScriptCommand c;
    c.line = line;
    if (!parseFrame(tok[0], c.frame)) return "bad frame number '" + tok[0] + "'";
    if (tok.size() < 2) return "missing command after the frame number";
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
        if (tok[1] == v.name) verb = &v;
    if (!verb) return "unknown command '" + tok[1] + "'";
    // Leaves out the frame and the verb: "10 tap 100 200" has 4 tokens and gives 2. The exact
    // match below is what makes the later tok indexes valid.
    int given = static_cast<int>(tok.size()) - 2;
    if (given != verb->args)
        return std::string(verb->name) + " takes " + std::to_string(verb->args) + " argument(s), got " +
               std::to_string(given);
    c.kind = verb->kind;
    bool tap = tok[1] == "tap";
    // Index of the x coordinate: 2 for "10 tap 100 200", 3 for "10 down 0 100 200", where the
    // touch id comes first.
    size_t xy = 2;
    if (c.kind == Kind::Down || c.kind == Kind::Move || c.kind == Kind::Up) {
        if (tap) {
            // A fresh id per tap lets taps overlap in time without the order check taking the
            // second for a touch already down.
            c.id = nextTapId++;
        } else {
            if (!parseId(tok[2], c.id))
                return "bad touch id '" + tok[2] + "' (0 to " + std::to_string(kMaxScriptTouchId) + ")";
            xy = 3;
        }
        if (!parseCoord(tok[xy], c.x) || !parseCoord(tok[xy + 1], c.y))
            return "bad position '" + tok[xy] + " " + tok[xy + 1] + "'";
    } else if (c.kind == Kind::Key || c.kind == Kind::Pad) {
        std::string err = parsePress(tok, c);
        if (!err.empty()) return err;
    } else if (c.kind == Kind::Wheel) {
        if (!parseCoord(tok[2], c.amount)) return "bad wheel notches '" + tok[2] + "'";
    } else if (c.kind == Kind::Shot) {
        if (!endsWith(tok[2], ".png")) return "shot wants a .png file, got '" + tok[2] + "'";
        c.file = tok[2];
    } else if (c.kind == Kind::Ui) {
        if (!endsWith(tok[2], ".json")) return "ui wants a .json file, got '" + tok[2] + "'";
        c.file = tok[2];
    } else if (c.kind == Kind::Resize) {
        if (!parseFrameSize(tok[2], c.width, c.height)) return "bad frame size '" + tok[2] + "' (WxH, 1 to 16384)";
    }
    out.push_back(c);
    // The lift reuses the id, position and line of the press one frame later: a tap at 10 goes
    // down at 10 and up at 11. parseFrame's limit keeps this addition in range.
    if (tap) {
        c.kind = Kind::Up;
        c.frame += 1;
        out.push_back(c);
    }
    return "";
}

// A key or pad button goes down before it goes up, and up before it goes down again.
std::string checkPressOrder(const ScriptCommand& c, std::set<int>& keys, std::set<int>& buttons) {
    bool isKey = c.kind == Kind::Key;
    // Separate sets, since a key and a button may share the same integer code.
    std::set<int>& held = isKey ? keys : buttons;
    int code = isKey ? int(c.key) : int(c.button);
    std::string name;
    if (isKey) {
        for (const KeyName& k : kKeys)
            if (k.key == c.key) name = std::string("key ") + k.name;
    } else {
        for (const PadName& b : kPadButtons)
            if (b.button == c.button) name = std::string("pad button ") + b.name;
    }
    // insert reports false when the code was already held and erase returns 0 when it was not, so
    // each test also updates the set.
    if (c.pressed && !held.insert(code).second) return name + " is already down";
    if (!c.pressed && held.erase(code) == 0) return name + " is not down";
    return "";
}

// A touch must go down before it moves or lifts, and lift before it goes down again.
std::string checkTouchOrder(const std::vector<ScriptCommand>& cmds, int& badLine) {
    std::set<int> held, keys, buttons;
    for (const ScriptCommand& c : cmds) {
        // Set before each check so that on failure it holds the line at fault; a tap's lift
        // carries the line of the tap.
        badLine = c.line;
        if (c.kind == Kind::Key || c.kind == Kind::Pad) {
            std::string err = checkPressOrder(c, keys, buttons);
            if (!err.empty()) return err;
            continue;
        }
        if (c.kind == Kind::Down && !held.insert(c.id).second)
            return "touch " + std::to_string(c.id) + " is already down";
        if ((c.kind == Kind::Move || c.kind == Kind::Up) && !held.count(c.id))
            return "touch " + std::to_string(c.id) + " is not down";
        if (c.kind == Kind::Up) held.erase(c.id);
    }
    return "";
}

}  // namespace

ScriptParseResult parseScript(const std::string& text, const std::string& fileName) {
    ScriptParseResult r;
    std::istringstream in(text);
    int lineNo = 0;
    int nextTapId = kTapIdBase;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::vector<std::string> tok = tokens(line);
        if (tok.empty()) continue;
        std::string err = parseLine(tok, lineNo, nextTapId, r.commands);
        if (!err.empty()) {
            r.commands.clear();
            r.error = "script " + fileName + ":" + std::to_string(lineNo) + ": " + err;
            return r;
        }
    }
    // A tap puts its lift in the list ahead of later lines, so even a script written in order
    // needs sorting: "10 tap 5 5" then "10 key a down" gives frames 10, 11, 10. Stability keeps
    // commands of the same frame in line order, which a down and up in one frame depend on.
    std::stable_sort(r.commands.begin(), r.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.frame < b.frame; });
    int badLine = 0;
    std::string err = checkTouchOrder(r.commands, badLine);
    if (!err.empty()) {
        r.commands.clear();
        r.error = "script " + fileName + ":" + std::to_string(badLine) + ": " + err;
        return r;
    }
    r.ok = true;
    return r;
}

ScriptParseResult loadScript(const std::string& path) {
    std::string text, reason;
    ReadStatus read = readFileWithin(path, readlimit::kScript, text, &reason);
    if (read != ReadStatus::Ok) {
        ScriptParseResult r;
        // reason is used only for TooLarge; other failures share one message.
        r.error = read == ReadStatus::TooLarge ? "script " + reason : "script " + path + ": cannot read the file";
        return r;
    }
    return parseScript(text, path);
}

}  // namespace qe
