#pragma once
// What the device around the game can do for it beyond drawing, sound and input: hand a picture or a
// link to the system's share sheet, keep the screen awake, buzz. Each platform's entry point installs
// the hooks it has (the browser page, the desktop); where none is installed the game sees that and
// keeps its own fallback. The engine itself knows nothing of how a hook does its work.
//
// Hooks are called on the main thread, and a share's completion must be called there too, exactly
// once, possibly long after the request (a share sheet stays open while the game runs on).
#include <functional>
#include <string>

namespace qe {

struct ShareRequest {
    std::string imagePath;  // a PNG in the writable folder; empty for a link share
    std::string text;       // a line to go with it
    std::string link;       // the game's link; may be empty
};

enum class ShareOutcome { Completed, Cancelled, Failed };
const char* shareOutcomeName(ShareOutcome outcome);

// outcome, and a line for the player or the log: where a saved picture went, why a share failed.
using ShareDone = std::function<void(ShareOutcome outcome, const std::string& detail)>;
using ShareHook = std::function<void(const ShareRequest& request, ShareDone done)>;

struct DeviceHooks {
    ShareHook shareImage;                  // empty: no way to share a picture here
    ShareHook shareLink;                   // empty: no way to share a link here
    std::function<void(bool on)> keepAwake;  // the screen should (not) dim and lock
    std::function<void(int ms)> vibrate;
};

class DeviceServices {
public:
    static DeviceServices& getInstance();

    // Replaces every hook at once; the awake wish is handed to the new keepAwake hook.
    void install(DeviceHooks hooks);
    // Back to no hooks (tests).
    void reset();

    bool canShareImage() const { return bool(hooks_.shareImage); }
    bool canShareLink() const { return bool(hooks_.shareLink); }
    bool canVibrate() const { return bool(hooks_.vibrate); }
    // Without the hook, done runs at once with Failed.
    void shareImage(const ShareRequest& request, ShareDone done);
    void shareLink(const ShareRequest& request, ShareDone done);

    // The game's wish to keep the screen on (a run is playing). Repeats are not passed on.
    void setKeepAwake(bool on);
    bool keepAwake() const { return awake_; }
    void vibrate(int ms);

private:
    DeviceServices() = default;
    DeviceHooks hooks_;
    bool awake_ = false;
};

}  // namespace qe
