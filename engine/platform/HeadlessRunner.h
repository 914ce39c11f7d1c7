#pragma once
// The headless runner: the real game without a window, driven by fixed frames, a script and an
// optional autopilot. See RunnerOptions.h for the flags and Script.h for the script.
#include <functional>
#include <string>

#include "engine/platform/RunnerOptions.h"

namespace qe {

class Application;

// Runs app headless and returns the exit status (RunnerSetup.h). A bad script stops the run before
// the game launches. Views are made through View's factory: a NullView with --no-render, else the
// offscreen GL view. autopilot may be empty. compiledRoot is the build's default resource folder.
int runHeadless(const RunnerOptions& options, Application& app, std::function<void(unsigned)> autopilot,
                const std::string& compiledRoot);

}  // namespace qe
