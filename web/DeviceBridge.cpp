// The page's side of the engine's device services (engine/base/DeviceServices.h): sharing through the
// browser's share sheet (or a download of the picture where it has none), the screen wake lock and
// vibration. The work is done by web/shell/boot.js; a share's outcome comes back through
// qm_share_done, called by the page on the main thread whenever the player closes the sheet.
#include <emscripten/emscripten.h>

#include <map>
#include <string>

#include "engine/base/DeviceServices.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace {

std::map<int, qe::ShareDone>& pendingShares() {
    static std::map<int, qe::ShareDone> pending;
    return pending;
}

EM_JS(void, qm_js_share, (int id, int isImage, const char* path, const char* text, const char* link), {
    if (!Module['qmShare']) {
        Module.ccall('qm_share_done', null, ['number', 'number', 'string'], [id, 2, 'the page cannot share']);
        return;
    }
    Module['qmShare'](id, !!isImage, UTF8ToString(path), UTF8ToString(text), UTF8ToString(link));
});

EM_JS(void, qm_js_keep_awake, (int on), {
    if (Module['qmKeepAwake']) Module['qmKeepAwake'](!!on);
});

EM_JS(void, qm_js_vibrate, (int ms), {
    if (Module['qmVibrate']) Module['qmVibrate'](ms);
});

qe::ShareHook pageShare(bool image) {
    return [image](const qe::ShareRequest& r, qe::ShareDone done) {
        static int nextId = 1;
        int id = nextId++;
        pendingShares()[id] = std::move(done);
        qm_js_share(id, image ? 1 : 0, r.imagePath.c_str(), r.text.c_str(), r.link.c_str());
    };
}

}  // namespace

// 0 completed, 1 cancelled, anything else failed. An unknown or repeated id is ignored.
extern "C" EMSCRIPTEN_KEEPALIVE void qm_share_done(int id, int outcome, const char* detail) {
    auto found = pendingShares().find(id);
    if (found == pendingShares().end()) {
        QE_LOGW(qe::logtag::kWeb, "share %d finished twice or never started", id);
        return;
    }
    qe::ShareDone done = std::move(found->second);
    pendingShares().erase(found);
    qe::ShareOutcome o = outcome == 0 ? qe::ShareOutcome::Completed
                         : outcome == 1 ? qe::ShareOutcome::Cancelled
                                        : qe::ShareOutcome::Failed;
    done(o, detail ? detail : "");
}

void installWebDeviceHooks() {
    qe::DeviceHooks hooks;
    hooks.shareImage = pageShare(true);
    hooks.shareLink = pageShare(false);
    hooks.keepAwake = [](bool on) { qm_js_keep_awake(on ? 1 : 0); };
    hooks.vibrate = [](int ms) { qm_js_vibrate(ms); };
    qe::DeviceServices::getInstance().install(std::move(hooks));
}
