#pragma once
// The two audio backends. The platform tries SDL2_mixer and keeps the silent one when it fails:
//   if (auto b = qe::makeSdlMixerBackend()) qe::AudioEngine::getInstance().setBackend(std::move(b));
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace qe {

// Plays nothing and keeps the state a real device would have, so tests can assert it. Music counts
// as playing from play to stop, paused or not (as the SDL2_mixer backend reports it).
class SilentBackend : public AudioBackend {
public:
    // callLogLimit 0 keeps no log (a long headless run must not grow); otherwise the latest
    // callLogLimit calls are kept, the oldest dropped first.
    explicit SilentBackend(size_t callLogLimit = 0) : callLogLimit_(callLogLimit) {}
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
    bool keepsCallLog() const override { return callLogLimit_ > 0; }
    void noteCall(std::string call) override;

    // The calls noted so far, oldest first (a test may clear it).
    std::vector<std::string>& calls() { return calls_; }
    bool isMusicPaused() const { return paused_; }
    bool isMusicLoaded() const { return !music_.empty(); }
    bool isMusicLooping() const { return loop_; }
    const std::string& musicPath() const { return music_; }
    // Times music data was decoded; a restart after a stop without release decodes nothing.
    int musicLoads() const { return musicLoads_; }

private:
    size_t callLogLimit_;
    std::vector<std::string> calls_;
    std::string music_;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    float volume_ = 1.0f;
    int musicLoads_ = 0;
    unsigned nextId_ = 1;
};

std::unique_ptr<AudioBackend> makeSilentBackend(size_t callLogLimit = 0);
// Opens the audio device at 22050 Hz; nullptr (logged) when there is none.
std::unique_ptr<AudioBackend> makeSdlMixerBackend();

}  // namespace qe
