#pragma once
// Drives the application: launch, then one frame after another. Each frame, in order: the
// autopilot hook (if any), the script commands of this frame (as input events through the loop's one
// InputApplier, the same one the view's events reach), then Director::mainLoop(dt). While the director is stopped (the app
// is in the background) frames still count, so a script keeps its timeline, but the director gets
// no frame; the first frame after a restart takes its dt from Director::takeResumeDt.
#include <functional>
#include <vector>

#include "engine/base/FrameStep.h"
#include "engine/platform/InputApplier.h"
#include "engine/platform/Script.h"

namespace qe {

class Application;
class Director;

// A real window feeds the measured frame time, but never more than kMaxFrameDt.
float clampFrameDt(float measuredSeconds);

// What one frame cost, for the runner's report.
struct FrameSample {
    bool stepped = false;        // false while the director was stopped
    double updateSeconds = 0;    // mainLoop minus drawing
    double drawSeconds = 0;      // submitting the frame's draws
    unsigned drawCalls = 0;
    double presentSeconds = 0;   // handing the frame to the screen (swap, or the offscreen finish)
    bool notRedrawn = false;     // the view found the frame unchanged and sent nothing
};

class FrameLoop {
public:
    explicit FrameLoop(Application& app);

    // Records the application's surface attributes, then runs its launch; the director's view then
    // sends its input to this loop's applier. False if launch failed.
    bool launch();
    InputApplier& input() { return input_; }

    // Called first in every frame that begins with the director running, with the frame index
    // (so it runs in a frame whose script then sends the app away, and not in the one bringing it back).
    void setAutopilot(std::function<void(unsigned frame)> autopilot) { autopilot_ = std::move(autopilot); }
    // Commands sorted by frame, as parseScript returns them.
    void setScript(std::vector<ScriptCommand> commands);
    // Told about every frame after it ran and was presented.
    void setFrameObserver(std::function<void(const FrameSample&)> observer) { observer_ = std::move(observer); }

    // One frame with time dt, presented to the view when the director ran it; false once the run
    // should end. A script quit or a quit signal (QuitSignal.h) ends it before the director's frame
    // (the frame is not counted); Director::end after it.
    bool runFrame(float dt);
    // Fixed-dt frames until maxFrames ran, the run ends or the error stop is raised; returns the
    // frames run.
    unsigned runFixed(unsigned maxFrames, float dt);
    // Measured, clamped dt until the view reports a quit or the director ends; paces to the
    // director's animation interval. The error stop does not end it: the error screen stays up.
    void runRealtime();

    // Tells the application the run is over (applicationWillTerminate), once; the entry point calls
    // it when its loop has ended, before the director goes.
    void finish();

    // Frames started so far (0-based index of the next frame).
    unsigned frameIndex() const { return frame_; }

private:
    // Runs this frame's script commands; false when one of them is quit.
    bool runCommands();
    void runCommand(const ScriptCommand& c);
    void stepDirector(float dt);

    Application& app_;
    InputApplier input_;
    std::function<void(unsigned)> autopilot_;
    std::function<void(const FrameSample&)> observer_;
    std::vector<ScriptCommand> script_;
    size_t nextCommand_ = 0;
    unsigned frame_ = 0;
    bool finished_ = false;
};

}  // namespace qe
