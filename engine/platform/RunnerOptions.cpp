/*
 * Turns the argument list into a RunnerOptions or one error text. parseRunnerOptions walks the
 * arguments once: findFlag looks each up in kFlags, the table says whether the next argument is
 * its value, and apply checks that value and stores it. Rules that join several flags are tested
 * after the walk, so flags may come in any order. The first error ends the parse with ok still
 * false, and the options then hold whatever was stored before it.
 */
#include "engine/platform/RunnerOptions.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/base/FrameStep.h"

namespace qe {
namespace {

// Whole-string signed parse. errno is cleared first because strtol sets it on overflow but never
// resets it. Text without digits, such as "-", leaves end at its start, so the same test that
// refuses "12x" refuses it; out is written only on success.
bool parseLong(const std::string& text, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// The digit test rules out negative results, so callers can cast to unsigned. A number above
// maxValue returns false but has already been stored in out.
bool parseCount(const std::string& text, long maxValue, long& out) {
    // strtol accepts leading spaces and signs; a count is plain digits.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    return parseLong(text, out) && out <= maxValue;
}

// strtof also reads "inf" and "nan", hence the isfinite test; "0.05s" fails on the leftover s.
bool parseSeconds(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= 0.0f) return false;
    out = v;
    return true;
}

bool parseFrameSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long lw = 0, lh = 0;
    const long kMaxSide = 16384;
    // Splits at the first x: "1920x1080" gives 1920 and 1080, while "1x2x3" leaves "2x3" for the
    // height and fails. w and h change only once both sides have passed.
    if (!parseCount(text.substr(0, x), kMaxSide, lw) || !parseCount(text.substr(x + 1), kMaxSide, lh)) return false;
    if (lw <= 0 || lh <= 0) return false;
    w = static_cast<int>(lw);
    h = static_cast<int>(lh);
    return true;
}

enum class Flag { Headless, Fullscreen, Help, FrameSize, Frames, Dt, Seed, WritableDir, Resources, Script,
                  Autoplay, NoRender, Log, Report, Loops, LoopScene, Record, Replay };

struct FlagInfo {
    const char* name;
    Flag flag;
    bool takesValue;
};

// One row per spelling, so --help and -h share a Flag. A new flag needs a row here, an enumerator
// and a case in apply.
const FlagInfo kFlags[] = {
    {"--headless", Flag::Headless, false},   {"--fullscreen", Flag::Fullscreen, false},
    {"--help", Flag::Help, false},           {"-h", Flag::Help, false},
    {"--frame-size", Flag::FrameSize, true}, {"--frames", Flag::Frames, true},
    {"--dt", Flag::Dt, true},                {"--seed", Flag::Seed, true},
    {"--writable-dir", Flag::WritableDir, true}, {"--resources", Flag::Resources, true},
    {"--script", Flag::Script, true},        {"--autoplay", Flag::Autoplay, false},
    {"--no-render", Flag::NoRender, false},  {"--log", Flag::Log, true},
    {"--report", Flag::Report, true},        {"--loops", Flag::Loops, true},
    {"--loop-scene", Flag::LoopScene, true}, {"--record", Flag::Record, true},
    {"--replay", Flag::Replay, true},
};

const FlagInfo* findFlag(const std::string& arg) {
    for (const FlagInfo& f : kFlags)
        if (arg == f.name) return &f;
    return nullptr;
}

// Applies one flag with its value; returns an error text or "" on success.
std::string apply(const FlagInfo& f, const std::string& value, RunnerOptions& o) {
    long n = 0;
    switch (f.flag) {
    case Flag::Headless: o.headless = true; break;
    case Flag::Fullscreen: o.fullscreen = true; break;
    case Flag::Help: o.help = true; break;
    case Flag::Autoplay: o.autoplay = true; break;
    case Flag::NoRender: o.noRender = true; break;
    case Flag::FrameSize:
        if (!parseFrameSize(value, o.frameWidth, o.frameHeight))
            return "--frame-size wants WIDTHxHEIGHT in pixels (1 to 16384), got '" + value + "'";
        o.frameSizeGiven = true;
        break;
    case Flag::Frames:
        if (!parseCount(value, INT_MAX, n)) return "--frames wants a whole number, got '" + value + "'";
        o.frames = static_cast<unsigned>(n);
        break;
    case Flag::Dt:
        if (!parseSeconds(value, o.dt)) return "--dt wants a positive number of seconds, got '" + value + "'";
        if (o.dt > kMaxFrameDt)
            return "--dt " + value + " is above the longest frame step the game takes (0.1 s)";
        o.dtGiven = true;
        break;
    case Flag::Seed:
        // parseLong rather than parseCount, so a negative seed is accepted.
        if (!parseLong(value, n)) return "--seed wants an integer, got '" + value + "'";
        o.seed = n;
        o.seedGiven = true;
        break;
    case Flag::WritableDir: o.writableDir = value; break;
    case Flag::Resources: o.resources = value; break;
    case Flag::Script: o.script = value; break;
    case Flag::Log: o.logFile = value; break;
    case Flag::Report: o.reportFile = value; break;
    case Flag::Loops:
        // Zero is refused since loops == 0 stands for no limit.
        if (!parseCount(value, INT_MAX, n) || n == 0) return "--loops wants a positive whole number, got '" + value + "'";
        o.loops = static_cast<unsigned>(n);
        break;
    case Flag::LoopScene: o.loopScene = value; break;
    case Flag::Record: o.record = value; break;
    case Flag::Replay: o.replay = value; break;
    }
    // Catches an empty string for the text flags, whose cases store it unchecked; the number and
    // size flags have already failed on it above.
    if (f.takesValue && value.empty()) return std::string(f.name) + " wants a non-empty value";
    return "";
}

}  // namespace

RunnerOptionsResult parseRunnerOptions(const std::vector<std::string>& args) {
    RunnerOptionsResult r;
    for (size_t i = 0; i < args.size(); ++i) {
        const FlagInfo* f = findFlag(args[i]);
        if (!f) {
            r.error = "unknown flag '" + args[i] + "'";
            return r;
        }
        std::string value;
        if (f->takesValue) {
            // "--log --report r.json" is a forgotten value, not a log file named "--report".
            if (i + 1 >= args.size() || findFlag(args[i + 1])) {
                r.error = std::string(f->name) + " needs a value";
                return r;
            }
            value = args[++i];
        }
        std::string err = apply(*f, value, r.options);
        if (!err.empty()) {
            r.error = err;
            return r;
        }
    }
    // True when just one of the two was given: --loops 3 alone compares true with false.
    if ((r.options.loops > 0) != !r.options.loopScene.empty()) {
        r.error = "--loops and --loop-scene go together";
        return r;
    }
    if (!r.options.replay.empty()) {
        const RunnerOptions& o = r.options;
        // seedGiven and dtGiven are tested instead of the values, because seed 0 and the default
        // dt can also be typed by the user. Only the first clash in this order is named.
        const char* clash = !o.script.empty() ? "--script" : o.autoplay ? "--autoplay" : o.seedGiven ? "--seed" : o.dtGiven ? "--dt" : nullptr;
        if (clash) {
            r.error = std::string("--replay brings its own input, seed and frame times; it cannot go with ") + clash;
            return r;
        }
    }
    r.ok = true;
    return r;
}

const char* runnerUsage() {
    return "usage: quillmoor [--fullscreen] | --headless [--frame-size WxH] [--frames N] [--dt SECONDS] "
           "[--seed N] [--writable-dir DIR] [--resources DIR] [--script FILE] [--autoplay] [--no-render] "
           "[--log FILE] [--report FILE] [--loop-scene NAME --loops N] [--record FILE|DIR/] [--replay FILE]\n"
           "       headless defaults: --frame-size 2272x1536 --frames 600 --dt 1/60 (float, at most 0.1)";
}

}  // namespace qe
