/*
 * Forwards the game's device requests to whichever hooks are installed, and answers for the hooks
 * that are absent. Both share calls go through one helper, so a missing hook ends in a Failed
 * completion.
 */
#include "engine/base/DeviceServices.h"

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

const char* shareOutcomeName(ShareOutcome outcome) {
    switch (outcome) {
        case ShareOutcome::Completed: return "completed";
        case ShareOutcome::Cancelled: return "cancelled";
        case ShareOutcome::Failed: return "failed";
    }
    return "?";
}

DeviceServices& DeviceServices::getInstance() {
    static DeviceServices instance;
    return instance;
}

void DeviceServices::install(DeviceHooks hooks) {
    hooks_ = std::move(hooks);
    // The wish may predate the hooks, so the new one is told the current state, even when that is
    // false.
    if (hooks_.keepAwake) hooks_.keepAwake(awake_);
}

void DeviceServices::reset() {
    hooks_ = DeviceHooks();
    awake_ = false;
}

static void share(const ShareHook& hook, const char* what, const ShareRequest& request, ShareDone done) {
    // Calling an empty std::function throws, so a no-op stands in and neither the hook nor the
    // fallback below has to check.
    if (!done) done = [](ShareOutcome, const std::string&) {};
    if (!hook) {
        log(LogLevel::Warning, logtag::kDevice, "no %s share on this device", what);
        done(ShareOutcome::Failed, "sharing is not available here");
        return;
    }
    hook(request, std::move(done));
}

void DeviceServices::shareImage(const ShareRequest& request, ShareDone done) {
    share(hooks_.shareImage, "picture", request, std::move(done));
}

void DeviceServices::shareLink(const ShareRequest& request, ShareDone done) {
    share(hooks_.shareLink, "link", request, std::move(done));
}

void DeviceServices::setKeepAwake(bool on) {
    // Comparing with the stored wish is what filters repeats.
    if (on == awake_) return;
    awake_ = on;
    if (hooks_.keepAwake) hooks_.keepAwake(on);
}

void DeviceServices::vibrate(int ms) {
    if (hooks_.vibrate && ms > 0) hooks_.vibrate(ms);
}

}  // namespace qe
