#include "desktop/Autopilot.h"

#include "engine/base/Log.h"

// >>> AUTOPLAY: wire the game's player (Classes/Autoplay.h) here once it exists:
//     return [player](unsigned frame) { player->step(frame); };
std::function<void(unsigned frame)> makeAutopilot() {
    QE_LOGW("RUNNER", "--autoplay: no autoplay player in this build; running without it");
    return nullptr;
}
// <<< AUTOPLAY
