#pragma once
// The two audio backends. The platform tries SDL2_mixer and keeps the silent one when it fails:
//   if (auto b = qe::makeSdlMixerBackend()) qe::AudioEngine::getInstance().setBackend(std::move(b));
#include <memory>
#include <string>

#include "engine/audio/AudioEngine.h"

namespace qe {

// Plays nothing and keeps the state a real device would have, so tests can assert it. Music counts
// as playing from play to stop, paused or not (as the SDL2_mixer backend reports it).
class SilentBackend : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    bool preloadEffect(const std::string& fullPath) override;
    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override {}
    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return playing_; }
    void setMusicVolume(float v) override;
    float getMusicVolume() const override { return volume_; }

    bool isMusicPaused() const { return paused_; }
    bool isMusicLoaded() const { return !music_.empty(); }
    bool isMusicLooping() const { return loop_; }
    const std::string& musicPath() const { return music_; }
    // Times music data was decoded; a restart after a stop without release decodes nothing.
    int musicLoads() const { return musicLoads_; }

private:
    std::string music_;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    float volume_ = 1.0f;
    int musicLoads_ = 0;
    unsigned nextId_ = 1;
};

std::unique_ptr<AudioBackend> makeSilentBackend();
// Opens the audio device at 22050 Hz; nullptr (logged) when there is none.
std::unique_ptr<AudioBackend> makeSdlMixerBackend();

}  // namespace qe
