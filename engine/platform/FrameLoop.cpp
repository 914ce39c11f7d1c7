/*
 * Drives the game one frame at a time, either with a fixed step for a given number of frames or
 * against the steady clock. Both ways go through runFrame, which checks for a quit signal, lets
 * the autopilot act, runs the script commands due on this frame, and then steps the director and
 * counts the frame. Scripted touches, keys and wheel moves enter the same input object as the
 * events of the view, which launch connects. The frame counter ties it together: script commands
 * are matched against it, and it advances only after the director's turn.
 */
#include "engine/platform/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cmath>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/platform/QuitSignal.h"
#include "engine/platform/RunReport.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "engine/ui/UiTree.h"
#include "engine/base/WholeFile.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/View.h"

namespace qe {

using Clock = std::chrono::steady_clock;

// Infinity and NaN give 0, not the cap. The finite test has to come first, since NaN fails every
// comparison and std::min would hand it straight back.
float clampFrameDt(float measuredSeconds) {
    if (!std::isfinite(measuredSeconds) || measuredSeconds < 0.0f) return 0.0f;
    return std::min(measuredSeconds, kMaxFrameDt);
}

FrameLoop::FrameLoop(Application& app) : app_(app), input_(app) {}

bool FrameLoop::launch() {
    app_.initGLContextAttrs();
    if (!app_.applicationDidFinishLaunching()) return false;
    // Looked up only after the application has launched, so a view created during launch gets the
    // sink too. The lambda holds this, so the loop must outlive the sink and stay at its address.
    if (View* view = Director::getInstance()->getOpenGLView())
        view->setInputSink([this](const InputEvent& e) { input_.apply(e); });
    return true;
}

// Commands must come sorted by frame, because the cursor only moves forward. With frame_ at 5 and
// commands for frames 3, 5 and 9, the cursor starts at the second one.
void FrameLoop::setScript(std::vector<ScriptCommand> commands) {
    script_ = std::move(commands);
    nextCommand_ = 0;
    // Commands of frames already gone are dropped rather than replayed late.
    while (nextCommand_ < script_.size() && script_[nextCommand_].frame < frame_) ++nextCommand_;
}

namespace {

// The scene the player is looking at: during a transition, the one coming in.
Scene* shownScene(Director* director) {
    Scene* running = director->getRunningScene();
    if (auto* t = dynamic_cast<TransitionScene*>(running)) return t->getInScene();
    return running;
}

bool writeUiTree(const std::string& path, unsigned frame) {
    Director* director = Director::getInstance();
    View* view = director->getOpenGLView();
    Scene* scene = shownScene(director);
    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
    ui::UiTree tree = ui::UiTree::capture(scene, visible);
    Size screen = view ? view->getFrameSize() : director->getWinSize();
    // Written whole under a fresh name and renamed over the target: a symlink planted at the
    // script's file name is replaced, never written through.
    const std::string text = tree.toJson(frame, reportSceneName(scene), screen).dump(1) + "\n";
    return writeFileWhole(path, text.data(), text.size());
}

}  // namespace

void FrameLoop::runCommand(const ScriptCommand& c) {
    Director* director = Director::getInstance();
    View* view = director->getOpenGLView();
    using T = InputEvent::Type;
    switch (c.kind) {
    case ScriptCommand::Kind::Down: input_.apply(InputEvent::fingerDown(c.id, Vec2(c.x, c.y))); break;
    case ScriptCommand::Kind::Move: input_.apply(InputEvent::fingerMove(c.id, Vec2(c.x, c.y))); break;
    case ScriptCommand::Kind::Up: input_.apply(InputEvent::fingerUp(c.id, Vec2(c.x, c.y))); break;
    case ScriptCommand::Kind::Background: input_.apply(InputEvent::of(T::FocusLost)); break;
    case ScriptCommand::Kind::Foreground: input_.apply(InputEvent::of(T::FocusGained)); break;
    case ScriptCommand::Kind::Key:
        input_.apply(c.pressed ? InputEvent::keyDown(c.key) : InputEvent::keyUp(c.key));
        break;
    case ScriptCommand::Kind::Pad:
        input_.apply(c.pressed ? InputEvent::padDown(0, c.button) : InputEvent::padUp(0, c.button));
        break;
    case ScriptCommand::Kind::Wheel: input_.apply(InputEvent::wheel(c.amount)); break;
    case ScriptCommand::Kind::Shot:
        // The renderer is tested first, so saveFrame is not called on a view that has none; a
        // failed shot logs a warning and the run goes on.
        if (!view || !view->getRenderer())
            QE_LOGW(logtag::kRunner, "frame %u: shot %s skipped: nothing is drawn without a renderer", frame_,
                    c.file.c_str());
        else if (!view->saveFrame(c.file))
            QE_LOGW(logtag::kRunner, "frame %u: could not save the shot %s", frame_, c.file.c_str());
        else
            QE_LOGI(logtag::kRunner, "frame %u: saved %s", frame_, c.file.c_str());
        break;
    case ScriptCommand::Kind::Ui:
        if (!writeUiTree(c.file, frame_))
            QE_LOGW(logtag::kRunner, "frame %u: could not write the UI tree %s", frame_, c.file.c_str());
        else
            QE_LOGI(logtag::kRunner, "frame %u: wrote %s", frame_, c.file.c_str());
        break;
    case ScriptCommand::Kind::Resize:
        if (view) view->setFrameSize(float(c.width), float(c.height));
        QE_LOGI(logtag::kRunner, "frame %u: frame size %dx%d", frame_, c.width, c.height);
        break;
    case ScriptCommand::Kind::Quit: break;  // handled by runCommands
    }
}

bool FrameLoop::runCommands() {
    for (; nextCommand_ < script_.size() && script_[nextCommand_].frame == frame_; ++nextCommand_) {
        if (script_[nextCommand_].kind == ScriptCommand::Kind::Quit) {
            // Steps past the quit before stopping. frame_ has not advanced, so a further runFrame
            // would otherwise meet the same quit again.
            ++nextCommand_;
            return false;
        }
        runCommand(script_[nextCommand_]);
    }
    return true;
}

// The observer gets a sample on every call; while the director is not animating it is a default
// one, with stepped not set here.
void FrameLoop::stepDirector(float dt) {
    Director* director = Director::getInstance();
    FrameSample sample;
    if (director->isAnimating()) {
        float frameDt = director->takeResumeDt(dt);
        View* view = director->getOpenGLView();
        auto start = Clock::now();
        director->mainLoop(frameDt);
        double total = std::chrono::duration<double>(Clock::now() - start).count();
        // Clamped to the measured total so the update share cannot go negative: a total of 10 ms
        // with 4 ms of drawing leaves 6 ms, and a reported 12 ms would leave 0.
        double draw = view ? std::clamp(view->lastDrawSeconds(), 0.0, total) : 0.0;
        sample.stepped = true;
        sample.drawSeconds = draw;
        sample.updateSeconds = total - draw;
        sample.drawCalls = view ? view->lastDrawCalls() : 0;
        sample.notRedrawn = view && view->lastFrameSkipped();
        // Asked again because mainLoop may have stopped the animation. Presenting is timed apart,
        // so it counts as neither update nor drawing.
        if (view && director->isAnimating()) {
            auto presentStart = Clock::now();
            view->present();
            sample.presentSeconds = std::chrono::duration<double>(Clock::now() - presentStart).count();
        }
    }
    if (observer_) observer_(sample);
}

bool FrameLoop::runFrame(float dt) {
    Director* director = Director::getInstance();
    if (quitSignalReceived()) return false;
    if (autopilot_ && director->isAnimating()) autopilot_(frame_);
    // A quit command ends the run before this frame, so "100 quit" runs frames 0 to 99.
    if (!runCommands()) return false;
    stepDirector(dt);
    ++frame_;
    // A quit requested during the step still counts this frame, unlike a signal or script quit,
    // which returns before the increment.
    return !director->isQuitRequested();
}

void FrameLoop::finish() {
    if (finished_) return;
    // Set before the call, so a finish() made from within applicationWillTerminate returns at
    // once.
    finished_ = true;
    app_.applicationWillTerminate();
}

// Returns the frames completed by this call, not the overall count: starting at frame 100 with a
// limit of 60, a script quit at frame 130 gives 30.
unsigned FrameLoop::runFixed(unsigned maxFrames, float dt) {
    unsigned first = frame_;
    Director* director = Director::getInstance();
    director->setFixedFrameTime(true);
    while (frame_ - first < maxFrames && runFrame(dt)) {
        // Without a window there is no one to show the error screen to: the run ends with the frame
        // that raised it.
        if (errorStopRaised()) break;
    }
    return frame_ - first;
}

void FrameLoop::runRealtime() {
    Director* director = Director::getInstance();
    director->setFixedFrameTime(false);
    Clock::time_point last = Clock::now();
    while (!director->isQuitRequested()) {
        View* view = director->getOpenGLView();
        if (view && !view->pollEvents()) break;
        Clock::time_point start = Clock::now();
        float measured = std::chrono::duration<float>(start - last).count();
        // Measured from start to start, so the next step covers both this frame's work and its
        // sleep.
        last = start;
        if (!runFrame(clampFrameDt(measured))) break;
        auto interval = std::chrono::duration<double>(director->getAnimationInterval());
        // The deadline counts from this frame's start: with a 16 ms interval, 5 ms of work sleeps
        // about 11 ms. A frame that overruns does not sleep, and the lost time is not made up by
        // shorter waits later.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(interval));
    }
}

}  // namespace qe
