// The desktop game and the headless runner: one binary. Without --headless it opens the window;
// with it, the runner drives the same game without one (see engine/platform/RunnerOptions.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameApp.h"
#include "desktop/Audio.h"
#include "desktop/Autopilot.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/HeapPolicy.h"
#include "engine/base/Log.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/HeadlessRunner.h"
#include "engine/platform/PicturesFolderShare.h"
#include "engine/platform/ProcessEnd.h"
#include "engine/platform/QuitSignal.h"
#include "engine/platform/RunnerOptions.h"
#include "engine/platform/RunnerSetup.h"
#include "engine/base/FileUtils.h"
#include "engine/nodes/ErrorScreen.h"
#include "engine/platform/SdlWindowView.h"
#include "engine/platform/WindowPlacement.h"
#include "engine/platform/ViewFactories.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/View.h"

namespace {

const char* const kCompiledResources = QM_SOURCE_DIR "/Resources";

// The window opens where and as large as it was last time, else at half the design size; --frame-size
// and --fullscreen win over what it remembers.
int runWindow(const qe::RunnerOptions& o, GameApp& app) {
    qe::SetupResult setup = qe::applyCommonOptions(o, kCompiledResources);
    // Without resources the game cannot launch, but the window still tells the player why.
    const bool errorStop = setup.status == qe::kExitDataError;
    if (setup.status != qe::kExitOk && !errorStop) {
        qe::printRunnerError(setup.error, false);
        return setup.status;
    }
    // A second copy on the same folder says so in its window and leaves every file there alone.
    qe::SetupResult locked = errorStop ? qe::SetupResult{} : qe::lockWritableFolder();
    const bool alreadyRunning = locked.status == qe::kExitAlreadyRunning;
    if (alreadyRunning) qe::printRunnerError(locked.error, false);
    chooseWindowAudio();
    int w = o.frameSizeGiven ? o.frameWidth : 1136;
    int h = o.frameSizeGiven ? o.frameHeight : 768;
    const std::string dir = qe::FileUtils::getInstance().getWritablePath();
    std::optional<qe::WindowPlacement> remembered;
    if (!o.frameSizeGiven && !o.fullscreen && !alreadyRunning) remembered = qe::loadWindowPlacement(dir);
    qe::View* window = qe::createWindowView("Vorrik", w, h, o.fullscreen);
    if (!window || !window->getRenderer()) {
        if (window) window->release();
        // Started where no window can be shown (no display, no GL): one line and the usage status, as
        // for any other run that cannot begin as asked.
        qe::printRunnerError("cannot open a window here (no display or no GL); --headless runs without one", false);
        return qe::kExitUsage;
    }
    auto* sdlWindow = dynamic_cast<qe::SdlWindowView*>(window);
    if (sdlWindow && remembered) sdlWindow->restorePlacement(*remembered);
    // The game finds the window on the director; anyone asking the factory gets the same one.
    qe::Director::getInstance()->setOpenGLView(window);
    qe::View::setFactory([window](const std::string&) {
        window->retain();
        return window;
    });
    window->release();
    qe::FrameLoop loop(app);
    if (errorStop || alreadyRunning) {
        window->setDesignResolutionSize(float(w), float(h), qe::ResolutionPolicy::NoBorder);
        qe::Director::getInstance()->runWithScene(
            alreadyRunning ? qe::createErrorScene(locked.error, "The game is already running.")
                           : qe::createErrorScene(setup.error));
    } else if (!loop.launch()) {
        qe::printRunnerError("the game did not launch", false);
        qe::Director::destroyInstance();
        return qe::kExitFailure;
    }
    loop.runRealtime();
    if (alreadyRunning) {
        qe::Director::destroyInstance();
        return qe::kExitAlreadyRunning;
    }
    if (sdlWindow)
        if (std::optional<qe::WindowPlacement> place = sdlWindow->placement()) qe::saveWindowPlacement(dir, *place);
    loop.finish();
    qe::Director::destroyInstance();
    // The player has closed the error screen.
    if (qe::errorStopRaised()) {
        qe::printRunnerError(qe::errorStopMessage(), false);
        return qe::kExitDataError;
    }
    return qe::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    qe::keepLargeBlocksReturnable();
    std::vector<std::string> args(argv + 1, argv + argc);
    qe::RunnerOptionsResult parsed = qe::parseRunnerOptions(args);
    if (!parsed.ok) {
        qe::printRunnerError(parsed.error, true);
        return qe::kExitUsage;
    }
    qe::RunnerOptions& o = parsed.options;
    if (o.help) {
        std::printf("%s\n", qe::runnerUsage());
        return qe::kExitOk;
    }
    // Before SDL starts, so that these reach the frame loop's flag rather than SDL's own handlers.
    qe::installQuitSignalHandlers();
    // A desktop "share" saves the picture where the player keeps pictures; links stay with the stand-in.
    qe::DeviceHooks hooks;
    hooks.shareImage = qe::makePicturesFolderShare();
    qe::DeviceServices::getInstance().install(std::move(hooks));
    GameApp app;
    if (!o.record.empty()) app.setRecordTarget(o.record);
    if (!o.replay.empty()) {
        std::string error;
        int w = 0, h = 0;
        if (!app.setLaunchReplay(o.replay, error, w, h)) {
            qe::printRunnerError(error, false);
            return qe::kExitUsage;
        }
        // Headless, the run is played on the screen it was recorded on unless told otherwise.
        if (o.headless && !o.frameSizeGiven && w > 0 && h > 0) {
            o.frameWidth = w;
            o.frameHeight = h;
        }
    }
    // Saved, and the window closed: the process ends at once rather than after the whole teardown.
    if (!o.headless) return qe::endProcessAfterSaving(runWindow(o, app));
    // Headless runs are silent: nothing to hear, and no audio device needed on a build machine. Tests
    // that need the real decoders set QM_HEADLESS_AUDIO=mixer (with SDL_AUDIODRIVER=dummy).
    const char* audio = std::getenv("QM_HEADLESS_AUDIO");
    if (audio && std::string(audio) == "mixer")
        chooseWindowAudio();
    else
        chooseSilentAudio();
    return qe::runHeadless(o, app, o.autoplay ? makeAutopilot() : nullptr, kCompiledResources);
}
