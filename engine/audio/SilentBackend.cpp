/*
 * Stands in for an audio device by tracking state only: effect calls report success or hand out
 * increasing ids, and music calls just update path, flags and volume.
 */
#include <algorithm>

#include "engine/audio/AudioBackends.h"

namespace qe {

void SilentBackend::noteCall(std::string call) {
    if (callLogLimit_ == 0) return;
    // Drops the oldest entries before the push, so the log never exceeds the limit. With limit 3
    // and 3 stored, 3 - 3 + 1 = 1 goes.
    if (calls_.size() >= callLogLimit_) calls_.erase(calls_.begin(), calls_.begin() + long(calls_.size() - callLogLimit_ + 1));
    calls_.push_back(std::move(call));
}

bool SilentBackend::preloadEffect(const std::string&) { return true; }

unsigned SilentBackend::playEffect(const std::string&, bool, float, float, float) { return nextId_++; }

void SilentBackend::playMusic(const std::string& fullPath, bool loop) {
    if (fullPath != music_) {
        music_ = fullPath;
        ++musicLoads_;
    }
    playing_ = true;
    paused_ = false;
    loop_ = loop;
}

void SilentBackend::stopMusic(bool release) {
    playing_ = false;
    paused_ = false;
    if (release) music_.clear();
}

void SilentBackend::pauseMusic() {
    if (playing_) paused_ = true;
}

void SilentBackend::resumeMusic() { paused_ = false; }

void SilentBackend::setMusicVolume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }

std::unique_ptr<AudioBackend> makeSilentBackend(size_t callLogLimit) {
    return std::make_unique<SilentBackend>(callLogLimit);
}

}  // namespace qe
