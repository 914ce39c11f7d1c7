#pragma once
// The built-in player behind --autoplay.
#include <functional>

// The per-frame hook of the player, or an empty function (logged) when this build has none.
std::function<void(unsigned frame)> makeAutopilot();
