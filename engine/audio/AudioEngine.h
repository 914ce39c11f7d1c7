#pragma once
// Sound effects and one background-music stream. Effects are identified by path; preloading decodes
// and keeps them, playing one that was not preloaded loads it first. Stop keeps the music's data for a
// quick restart; pause and resume keep its position. A silent backend takes over when no audio device
// opens; a test can have it keep a bounded log of the calls to assert them.
#include <memory>
#include <map>
#include <set>
#include <string>

namespace qe {

class AudioBackend;

class AudioEngine {
public:
    static AudioEngine& getInstance();
    // Replaces the backend (tests install the silent one; the platform picks SDL2_mixer when it opens).
    // nullptr keeps the current one. The music volume carries over to the new backend.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    void preloadEffect(const std::string& path);
    // Returns an id for the playing sound, 0 when it could not play.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopAllEffects();
    // Off: playEffect plays nothing (and returns 0) until switched on again; the music is apart.
    void setEffectsEnabled(bool enabled) { effectsEnabled_ = enabled; }
    bool areEffectsEnabled() const { return effectsEnabled_; }
    // Scales every effect's gain from now on, 0 to 1 (outside is clamped); the music is apart.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    void playBackgroundMusic(const std::string& path, bool loop);
    // Stops; with release the decoded data is dropped as well.
    void stopBackgroundMusic(bool release = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True from play until stop (or until music that does not loop ends). A pause does not change
    // it: the stream is still the current one and resume goes on from where it was. Every backend
    // reports it this way.
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const;

private:
    AudioEngine();
    // The full path of a sound file that is there and sound (see SoundFileCheck.h); empty, logged
    // once, when it is missing or damaged: it then plays silent.
    std::string resolve(const std::string& path);
    // Describes a call to a backend that keeps a call log; builds nothing for one that does not.
    template <class Describe>
    void record(Describe describe);
    std::unique_ptr<AudioBackend> backend_;
    std::set<std::string> reportedMissing_;
    std::map<std::string, bool> checked_;  // full path, size and time: whether the file is sound
    bool effectsEnabled_ = true;
    float effectsVolume_ = 1.0f;
};

// What a backend must provide.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual bool preloadEffect(const std::string& fullPath) = 0;
    virtual unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void playMusic(const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic(bool release) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual float getMusicVolume() const = 0;
    // A backend that keeps a log of calls (only the silent one, when a test asks) is told every call
    // as the game made it, with the name it gave: "preloadEffect save/ohoo.wav", "playEffect
    // cannon/p.wav" (non-default loop, pitch, pan or gain follow, e.g. "playEffect a.wav loop
    // pitch=1.5"), "stopAllEffects", "playMusic bgMusic.mp3 loop" (or "once"), "stopMusic" (or
    // "stopMusic release"), "pauseMusic", "resumeMusic", "setMusicVolume 0.25".
    virtual bool keepsCallLog() const { return false; }
    virtual void noteCall(std::string call) {}
};

}  // namespace qe
