#include "desktop/Autopilot.h"

#include "Autoplay.h"

// >>> AUTOPLAY: the game's built-in player (Classes/Autoplay.h).
std::function<void(unsigned frame)> makeAutopilot() {
    return [](unsigned frame) { Autoplay::instance().frame(frame); };
}
// <<< AUTOPLAY
