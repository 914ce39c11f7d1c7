/*
 * Passes the game's sound calls on to one backend, which starts as the silent one and can be
 * swapped at run time but is never null. Each path first goes through resolve, which finds the
 * file, checks its contents and remembers the verdict, so the backend is handed only full paths
 * that passed. Calls are noted before their path is resolved, so the log also shows requests for
 * missing or damaged files, under the name the game used.
 */
#include "engine/audio/AudioEngine.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/audio/AudioBackends.h"
#include "engine/audio/SoundFileCheck.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {
namespace {

std::string formatFloat(float v) {
    char buf[32];
    // %g drops trailing zeros, so 0.25 is logged as "0.25" and 1 as "1"; tests compare this text.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string describeEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    std::string call = "playEffect " + path;
    if (loop) call += " loop";
    if (pitch != 1.0f) call += " pitch=" + formatFloat(pitch);
    if (pan != 0.0f) call += " pan=" + formatFloat(pan);
    if (gain != 1.0f) call += " gain=" + formatFloat(gain);
    return call;
}

}  // namespace

// Takes a callable instead of a string so that the text is put together only after keepsCallLog
// has said yes.
template <class Describe>
void AudioEngine::record(Describe describe) {
    if (backend_->keepsCallLog()) backend_->noteCall(describe());
}

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine() : backend_(makeSilentBackend()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) return;
    // Must come before the move below, which destroys the old backend and its volume with it. Only
    // the volume is carried over, not the music being played.
    backend->setMusicVolume(backend_->getMusicVolume());
    backend_ = std::move(backend);
    QE_LOGI(logtag::kAudio, "using the %s backend", backend_->name());
}

std::string AudioEngine::resolve(const std::string& path) {
    std::string full = FileUtils::getInstance().findFullPath(path);
    // insert reports true only the first time a path is added, which keeps a sound requested every
    // frame from flooding the log.
    if (full.empty() && reportedMissing_.insert(path).second) {
        QE_LOGW(logtag::kAudio, "file not found: %s", path.c_str());
    }
    if (full.empty()) return full;
    // Looked at once per version of the file: a file replaced under the same name is looked at again.
    std::error_code ec;
    // With ec passed, a failed size or time query yields an error value that becomes part of the
    // key instead of throwing.
    const std::string key = full + '\n' + std::to_string(std::filesystem::file_size(full, ec)) + '\n' +
                            std::to_string(static_cast<long long>(std::filesystem::last_write_time(full, ec).time_since_epoch().count()));
    auto known = checked_.find(key);
    if (known == checked_.end()) {
        std::vector<uint8_t> bytes;
        // An unreadable file gets a verdict too, so it stays silent without being read again until
        // its size or time changes.
        std::string problem = FileUtils::getInstance().getData(full, bytes) ? soundFileProblem(full, bytes)
                                                                            : std::string("cannot be read");
        if (!problem.empty()) QE_LOGW(logtag::kAudio, "%s: %s; it plays silent", path.c_str(), problem.c_str());
        known = checked_.emplace(key, problem.empty()).first;
    }
    return known->second ? full : std::string();
}

void AudioEngine::preloadEffect(const std::string& path) {
    record([&] { return "preloadEffect " + path; });
    std::string full = resolve(path);
    if (!full.empty()) backend_->preloadEffect(full);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    if (!effectsEnabled_) {
        // The gain noted here is the game's own, because the volume is applied only further down.
        record([&] { return describeEffect(path, loop, pitch, pan, gain) + " muted"; });
        return 0;
    }
    // The backend (and its call log) gets the gain the player hears: the game's times the volume.
    gain *= effectsVolume_;
    // With a gain of 0.5 and a volume of 0.5 this notes gain=0.25.
    record([&] { return describeEffect(path, loop, pitch, pan, gain); });
    std::string full = resolve(path);
    if (full.empty()) return 0;
    return backend_->playEffect(full, loop, pitch, pan, gain);
}

// The volume enters only when playEffect starts a sound, so effects already playing keep their
// gain.
void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = volume > 1.0f ? 1.0f : volume > 0.0f ? volume : 0.0f;  // NaN becomes 0
}

void AudioEngine::stopAllEffects() {
    record([] { return std::string("stopAllEffects"); });
    backend_->stopAllEffects();
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    record([&] { return "playMusic " + path + (loop ? " loop" : " once"); });
    std::string full = resolve(path);
    // When the path resolves to nothing the backend is not called, so music already playing is
    // left alone.
    if (!full.empty()) backend_->playMusic(full, loop);
}

void AudioEngine::stopBackgroundMusic(bool release) {
    record([&] { return std::string(release ? "stopMusic release" : "stopMusic"); });
    backend_->stopMusic(release);
}

void AudioEngine::pauseBackgroundMusic() {
    record([] { return std::string("pauseMusic"); });
    backend_->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    record([] { return std::string("resumeMusic"); });
    backend_->resumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    record([&] { return "setMusicVolume " + formatFloat(volume); });
    backend_->setMusicVolume(volume);
}

float AudioEngine::getBackgroundMusicVolume() const { return backend_->getMusicVolume(); }

}  // namespace qe
