#include "desktop/Audio.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"

// Filled in once the audio backends header lands; until then the engine's default backend stays.
void chooseWindowAudio() {}
void chooseSilentAudio() {}
