#include "engine/platform/HeadlessRunner.h"

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/NullView.h"
#include "engine/platform/RunReport.h"
#include "engine/platform/RunnerSetup.h"
#include "engine/platform/Script.h"
#include "engine/platform/ViewFactories.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/Node.h"
#include "engine/scene/View.h"

namespace qe {

namespace {
// A guard only: a replay ends itself one frame after its recording runs out at the latest.
constexpr unsigned kReplayFrameLimit = 1u << 30;
}  // namespace

int runHeadless(const RunnerOptions& o, Application& app, std::function<void(unsigned)> autopilot,
                const std::string& compiledRoot) {
    std::vector<ScriptCommand> script;
    if (!o.script.empty()) {
        ScriptParseResult parsed = loadScript(o.script);
        if (!parsed.ok) {
            printRunnerError(parsed.error, false);
            return kExitUsage;
        }
        script = std::move(parsed.commands);
    }
    SetupResult setup = applyCommonOptions(o, compiledRoot);
    if (setup.status != kExitOk) {
        printRunnerError(setup.error, false);
        // An error stop still leaves its report: no frames, no scenes.
        if (setup.status == kExitDataError && !o.reportFile.empty()) RunReport().write(o.reportFile, 0, 0);
        return setup.status;
    }
    // A second copy on the same folder stops here, before anything of the save is opened.
    setup = lockWritableFolder();
    if (setup.status != kExitOk) {
        printRunnerError(setup.error, false);
        return setup.status;
    }

    const int w = o.frameWidth, h = o.frameHeight;
    const bool noRender = o.noRender;
    View::setFactory([w, h, noRender](const std::string& name) -> View* {
        if (noRender) return new NullView(name, w, h);
        if (View* gl = createOffscreenView(name, w, h)) return gl;
        // The game logic still runs; shots are skipped with a warning each.
        QE_LOGE(logtag::kView, "no offscreen GL context; running without drawing");
        return new NullView(name, w, h);
    });

    RunReport report;
    const bool reporting = !o.reportFile.empty();
    Director* director = Director::getInstance();
    unsigned loopsDone = 0;
    director->setSceneEnteredHook([&, director](Scene* s) {
        std::string name = reportSceneName(s);
        if (reporting) report.addScene(name);
        if (o.loops == 0 || name != o.loopScene) return;
        ++loopsDone;
        QE_LOGI(logtag::kRunner, "loop %u: resident %.1f MB, peak %.1f MB, %ld nodes, %ld textures", loopsDone,
                residentMegabytes(), peakResidentMegabytes(), Node::getLiveCount(), Texture::getLiveCount());
        if (loopsDone == o.loops) director->end();
    });

    FrameLoop loop(app);
    if (!loop.launch()) {
        printRunnerError("the game did not launch", false);
        return kExitFailure;
    }
    loop.setAutopilot(std::move(autopilot));
    loop.setScript(std::move(script));
    // Frames are timed only for a report; without one the runner keeps nothing per frame.
    if (reporting) loop.setFrameObserver([&report](const FrameSample& s) { report.addFrame(s); });
    // A replay ends the run itself when its recorded run has ended.
    unsigned frames = loop.runFixed(o.replay.empty() ? o.frames : kReplayFrameLimit, o.dt);
    report.markFramesEnded();
    QE_LOGI(logtag::kRunner, "ran %u frames", frames);
    loop.finish();
    if (o.loops > 0 && loopsDone < o.loops)
        QE_LOGW(logtag::kRunner, "only %u of %u loops ran in %u frames", loopsDone, o.loops, frames);

    int status = kExitOk;
    if (errorStopRaised()) {
        printRunnerError(errorStopMessage(), false);
        status = kExitDataError;
    }
    if (reporting && !report.write(o.reportFile, frames, director->getTotalFrames())) {
        printRunnerError("cannot write the report " + o.reportFile, false);
        if (status == kExitOk) status = kExitFailure;
    }
    director->setSceneEnteredHook(nullptr);
    // Scenes go while every other singleton still lives, not in static destruction.
    Director::destroyInstance();
    return status;
}

}  // namespace qe
