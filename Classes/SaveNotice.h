#pragma once
// The one small line that tells the player their progress cannot be saved: shown along the bottom
// edge of whatever scene is on screen while the save store's commits fail, gone with the first one
// that lands. Its words are here and nowhere else, so a translation has one place to take them from.
#include "engine/base/KeyValueStore.h"

namespace tq {

// Starts the per-frame check that keeps the line on the scene on screen; called once at launch
// (again after the director has been torn down and rebuilt).
void InstallSaveNotice();
// The words for a fault of the store; empty while it saves.
const char* SaveNoticeText(qe::KeyValueStore::Health health);

}  // namespace tq
