// The real device: SDL2_mixer at 22050 Hz, effects as cached chunks, one music stream.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <memory>

#include "engine/audio/AudioBackends.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {
namespace {

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;
using MusicPtr = std::unique_ptr<Mix_Music, MusicFree>;

// Plays through SDL2_mixer, whose device must already be open when an object is made, as
// makeSdlMixerBackend ensures. Effects are decoded once and kept by path until destruction, while
// a single piece of music is held at a time. playing_ records that music was started and not
// stopped.
class SdlMixerBackend : public AudioBackend {
public:
    SdlMixerBackend() = default;
    SdlMixerBackend(const SdlMixerBackend&) = delete;  // owns the device and the decoded data
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;
    ~SdlMixerBackend() override;
    const char* name() const override { return "sdl2_mixer"; }
    bool preloadEffect(const std::string& fullPath) override { return chunk(fullPath) != nullptr; }
    unsigned playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override { Mix_HaltChannel(-1); }
    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    // Mix_PlayingMusic stays true during a pause and turns false when music that does not loop
    // runs out, a case in which playing_ is still set.
    bool isMusicPlaying() const override { return playing_ && Mix_PlayingMusic(); }
    void setMusicVolume(float v) override;
    float getMusicVolume() const override { return volume_; }

private:
    Mix_Chunk* chunk(const std::string& fullPath);
    std::map<std::string, ChunkPtr> chunks_;  // null: a file that does not decode
    MusicPtr music_;
    std::string musicPath_;
    bool playing_ = false;
    bool pitchWarned_ = false;
    float volume_ = 1.0f;
    unsigned nextId_ = 1;
};

SdlMixerBackend::~SdlMixerBackend() {
    // Playback stops before the data it reads is freed, and the data is freed before the mixer
    // closes. Left to the members' own destructors, the chunks and music would be freed only after
    // Mix_CloseAudio.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    chunks_.clear();
    music_.reset();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerBackend::chunk(const std::string& fullPath) {
    auto it = chunks_.find(fullPath);
    // A remembered null is returned as well, so a file that failed is not decoded again and its
    // effect keeps returning 0.
    if (it != chunks_.end()) return it->second.get();
    ChunkPtr c(Mix_LoadWAV(fullPath.c_str()));
    // A file that does not decode is remembered as null so it is reported once.
    if (!c) QE_LOGW(logtag::kAudio, "cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
    return (chunks_[fullPath] = std::move(c)).get();
}

unsigned SdlMixerBackend::playEffect(const std::string& fullPath, bool loop, float pitch, float pan, float gain) {
    if (pitch != 1.0f && !pitchWarned_) {
        pitchWarned_ = true;
        QE_LOGW(logtag::kAudio, "pitch %g is not supported; effects play at pitch 1.0", pitch);
    }
    Mix_Chunk* c = chunk(fullPath);
    if (!c) return 0;
    // Channel -1 asks for the first free one. When all are busy the call gives -1 and the new
    // sound is dropped, with no playing one cut off. The last argument counts repeats, so 0 plays
    // once and -1 loops.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;
    // Gain and pan are per playing sound: the channel's volume and panning, not the shared chunk's.
    Mix_Volume(channel, static_cast<int>(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    // Panning only lowers the side turned away from: 0.5 gives left 127 and right 255, -1 gives
    // left 255 and right 0, and 0 leaves both at 255.
    float p = std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(255 * (p > 0 ? 1 - p : 1.0f));
    auto right = static_cast<Uint8>(255 * (p < 0 ? 1 + p : 1.0f));
    Mix_SetPanning(channel, left, right);
    return nextId_++;
}

void SdlMixerBackend::playMusic(const std::string& fullPath, bool loop) {
    // Asking for the same path again skips this and the load below, so music stopped without
    // release restarts from the data in memory.
    if (music_ && fullPath != musicPath_) {
        Mix_HaltMusic();
        music_.reset();
    }
    if (!music_) {
        music_.reset(Mix_LoadMUS(fullPath.c_str()));
        if (!music_) {
            QE_LOGW(logtag::kAudio, "cannot decode music %s: %s", fullPath.c_str(), Mix_GetError());
            // The previous music is already gone at this point, so a failed load leaves nothing
            // playing.
            playing_ = false;
            return;
        }
        musicPath_ = fullPath;
    }
    Mix_VolumeMusic(static_cast<int>(volume_ * MIX_MAX_VOLUME));
    // Unlike the repeat count for effects, this argument counts plays: 1 plays once and -1 loops.
    playing_ = Mix_PlayMusic(music_.get(), loop ? -1 : 1) == 0;
    if (!playing_) QE_LOGW(logtag::kAudio, "cannot play music %s: %s", fullPath.c_str(), Mix_GetError());
}

void SdlMixerBackend::stopMusic(bool release) {
    Mix_HaltMusic();
    playing_ = false;
    // Without release both the data and its path stay, which is what lets playMusic recognise the
    // same music.
    if (release && music_) {
        music_.reset();
        musicPath_.clear();
    }
}

void SdlMixerBackend::pauseMusic() {
    if (playing_) Mix_PauseMusic();
}

void SdlMixerBackend::resumeMusic() { Mix_ResumeMusic(); }

void SdlMixerBackend::setMusicVolume(float v) {
    // The clamped float is kept because the mixer takes whole steps up to 128: 0.3 becomes 38
    // there, while the getter still returns 0.3. playMusic applies it again at each start.
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Mix_VolumeMusic(static_cast<int>(volume_ * MIX_MAX_VOLUME));
}

}  // namespace

// Opens the audio subsystem, the decoders and the device in that order. A failure on the way
// undoes the earlier steps here, since the destructor that would do so belongs to an object not
// yet made.
std::unique_ptr<AudioBackend> makeSdlMixerBackend() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        QE_LOGW(logtag::kAudio, "no audio device (%s); sound is off", SDL_GetError());
        return nullptr;
    }
    // A missing MP3 decoder is only logged, as effects and music in other formats may still play.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) QE_LOGW(logtag::kAudio, "no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        QE_LOGW(logtag::kAudio, "cannot open the audio device (%s); sound is off", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Sets how many effects can sound at once; music has a stream of its own and takes none of
    // these channels.
    Mix_AllocateChannels(32);
    return std::make_unique<SdlMixerBackend>();
}

}  // namespace qe
