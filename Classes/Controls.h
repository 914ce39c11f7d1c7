#pragma once
// Keys and buttons beside touches: the platform turns them into controls (back, main button, pause,
// mute, wheel) and this routes each to the scene on screen. Nothing arrives during a transition.
namespace qe {
struct Control;
}

namespace tq {

// Makes the engine's control handler route to the scenes; called once at launch.
void InstallControls();
void HandleControl(const qe::Control& control);

}  // namespace tq
