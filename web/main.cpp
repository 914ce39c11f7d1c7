// The game in a browser page. The page (web/shell/) picks the asset tier from the canvas size, loads
// that tier's package and the shared one, mounts the save folder on IndexedDB and copies it in, and
// only then lets main run. main makes the canvas view, launches the game as the desktop does, and
// hands the frames to the browser.
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "Autoplay.h"
#include "GameApp.h"
#include "PlatformManager.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/WebCanvasView.h"
#include "engine/platform/WebMainLoop.h"
#include "engine/platform/WebPictureEncoder.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace {

// Where the page put the packages and the IndexedDB-backed folder (web/shell/boot.js).
const char* const kResourceRoot = "/res/";
const char* const kWritableDir = "/save/";
const char* const kCanvas = "#canvas";

// The frame the page measured when it chose the tier, so the game picks the same tier from it.
EM_JS(int, qm_launch_frame_width, (), { return Module['launchFrame'] ? Module['launchFrame'][0] : 0; });
EM_JS(int, qm_launch_frame_height, (), { return Module['launchFrame'] ? Module['launchFrame'][1] : 0; });
// The page's own address, shared as the game's link.
EM_JS(char*, qm_page_link, (), {
    var link = location.origin + location.pathname;
    return stringToNewUTF8(link);
});

qe::FrameLoop* theLoop = nullptr;

void chooseAudio() {
    // The browser holds sound back until the first tap; SDL resumes its audio context then.
    if (auto mixer = qe::makeSdlMixerBackend()) {
        qe::AudioEngine::getInstance().setBackend(std::move(mixer));
        return;
    }
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
}

}  // namespace

void installWebDeviceHooks();

// The game's built-in player (Classes/Autoplay.h), switched on and off from the page's script (the
// browser test uses it to reach a new best score).
extern "C" EMSCRIPTEN_KEEPALIVE void qm_set_autoplay(int on, int seed) {
    if (!theLoop) return;
    if (!on) {
        theLoop->setAutopilot(nullptr);
        return;
    }
    Autoplay::instance().reset(static_cast<uint32_t>(seed));
    theLoop->setAutopilot([](unsigned frame) { Autoplay::instance().frame(frame); });
}

// Another tab of the site takes the game over (web/shell/boot.js): what changed is saved (the page
// then copies the save out and lets its lock go), the sound stops and no frame runs again here.
extern "C" EMSCRIPTEN_KEEPALIVE void qm_hand_over() {
    if (!theLoop) return;
    theLoop->finish();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    emscripten_cancel_main_loop();
    QE_LOGI(qe::logtag::kWeb, "handed the game over to another tab");
}

int main() {
    qe::FileUtils& files = qe::FileUtils::getInstance();
    files.setResourceRoot(kResourceRoot);
    files.setWritablePath(kWritableDir);
    // The save file lives in memory; the page copies it to IndexedDB after each commit.
    qe::KeyValueStore::setCommitListener([] { EM_ASM({ if (Module['onStoreCommitted']) Module['onStoreCommitted'](); }); });
    chooseAudio();
    installWebDeviceHooks();
    // The result picture is encoded in a page worker, so no frame holds the page while it is written.
    qe::installWebPictureEncoder();
    if (char* link = qm_page_link()) {
        PlatformManager::getInstance()->shareLink.storeLink = link;
        free(link);
    }

    qe::View* view = qe::WebCanvasView::create("Vorrik", kCanvas, qm_launch_frame_width(), qm_launch_frame_height());
    if (!view) {
        QE_LOGE(qe::logtag::kWeb, "this browser gives no WebGL; the game cannot start");
        EM_ASM({ if (Module['onNoWebGL']) Module['onNoWebGL'](); });
        return 1;
    }
    qe::Director::getInstance()->setOpenGLView(view);
    qe::View::setFactory([view](const std::string&) {
        view->retain();
        return view;
    });
    view->release();

    // Both live as long as the page: the browser calls the frames after main has returned.
    static GameApp app;
    static qe::FrameLoop loop(app);
    theLoop = &loop;
    if (!loop.launch()) {
        QE_LOGE(qe::logtag::kWeb, "the game did not launch");
        return 1;
    }
    EM_ASM({ if (Module['onGameStarted']) Module['onGameStarted'](); });
    qe::runWebMainLoop(loop);
    return 0;
}
