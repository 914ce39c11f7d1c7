#pragma once
// Command-line options of the game binary: the window by default, the headless runner with
// --headless. Parsing is a pure function so the binary and the tests share it.
#include <string>
#include <vector>

namespace qe {

struct RunnerOptions {
    bool headless = false;
    bool fullscreen = false;  // window only
    bool help = false;
    int frameWidth = 2272;    // pixels; decides the asset tier
    int frameHeight = 1536;
    bool frameSizeGiven = false;
    unsigned frames = 600;    // headless: frames to run unless the script quits first
    float dt = 1.0f / 60;     // headless: the fixed frame time (a float, as on a device)
    bool dtGiven = false;
    bool seedGiven = false;   // without a seed the generator keeps its default state
    long seed = 0;
    std::string writableDir;  // empty: FileUtils' default
    std::string resources;    // empty: the compiled-in source tree's Resources, then ./Resources
    std::string script;
    bool autoplay = false;
    bool noRender = false;
    std::string logFile;
    std::string reportFile;
    // --loop-scene NAME --loops N: a loop ends each time the scene NAME is entered; the run ends
    // after N of them. Each loop logs the resident memory and the live nodes and textures.
    std::string loopScene;
    unsigned loops = 0;  // 0: no limit
    // --record FILE: the session's last finished run into FILE; a FILE ending in '/' is a folder
    // that gets every run. --replay FILE: plays the recorded run (in the window or headless) and
    // ends; it brings its own input and frame times, so --script, --autoplay, --seed and --dt are
    // refused with it, and --frames does not apply.
    std::string record;
    std::string replay;
};

struct RunnerOptionsResult {
    bool ok = false;
    RunnerOptions options;
    std::string error;  // e.g. "unknown flag --frmes", without the program name
};

// args excludes the program name.
RunnerOptionsResult parseRunnerOptions(const std::vector<std::string>& args);
// The flags and the headless defaults, for --help and the message after a bad command line.
const char* runnerUsage();

}  // namespace qe
