#pragma once
// The pictures each scene draws and those of the scenes it can lead to, for the engine's residency:
// entering a scene keeps both lists and lets the texture memory of the rest go. The small frames of
// every sheet sit on the shared page, which stays; what a list really decides is which of the large
// sheet pictures (the backdrops) are in memory.
namespace tq {

enum class SceneKind { Menu, Run, WatchedRun, Result, Shop, Records };

// On entering a scene (its onEnter, also when a pushed scene over it pops): keeps its lists, lets go
// of the others, queues the decodes of what is not on the GPU yet.
void EnterSceneResidency(SceneKind kind);
// Before a scene builds its nodes: makes sure what it draws is loaded, letting go of nothing.
void EnsureSceneDrawn(SceneKind kind);
// The run's pause overlay leads to the menu: its pictures are decoded while the pause is up.
void KeepMenuReachable();

}  // namespace tq
