/*
 * Hands the shared audio engine one backend; when the mixer factory yields nothing, the window
 * falls through to silence.
 */
#include "desktop/Audio.h"

#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"

void chooseWindowAudio() {
    if (auto mixer = qe::makeSdlMixerBackend()) {
        qe::AudioEngine::getInstance().setBackend(std::move(mixer));
        return;
    }
    chooseSilentAudio();
}

void chooseSilentAudio() { qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend()); }
