/*
 * Keeps one settings object for the process in step with the key-value store, the audio engine and
 * the window. At start LoadSettings has to run before ApplySettings, which reads only the object
 * in memory. The setters change that object, pass volumes and fullscreen on to the engine or the
 * window, and then write the whole set back. The window can also change without them, so
 * RememberFullscreen copies its state into the object.
 */
#include "PlayerSettings.h"

#include <algorithm>

#include "engine/audio/AudioEngine.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/KeyValueStore.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/View.h"

namespace tq {

namespace {

// Applied both when reading the store and when setting, so volume / 100.0f stays within 0 to 1: a
// stored 250 becomes 100, and -5 becomes 0.
int clampPercent(int v) { return std::clamp(v, 0, 100); }

// The result may be null; the callers test it before use.
qe::View* view() { return qe::Director::getInstance()->getOpenGLView(); }

}  // namespace

PlayerSettings& Settings() {
    static PlayerSettings settings;
    return settings;
}

void LoadSettings() {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    PlayerSettings& s = Settings();
    // The fallbacks here and below equal the defaults in PlayerSettings, so a store without these
    // keys changes nothing.
    s.musicVolume = clampPercent(store.getIntegerForKey("musicvol", 100));
    s.effectsVolume = clampPercent(store.getIntegerForKey("sfxvol", 100));
    s.reducedMotion = store.getBoolForKey("reducedmotion", false);
    s.vibration = store.getBoolForKey("vibrate", true);
    s.fullscreen = store.getBoolForKey("fullscreen", false);
}

bool SaveSettings() {
    // After an error stop nothing in memory is the player's: the save stays as it was.
    if (qe::errorStopRaised()) return false;
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    const PlayerSettings& s = Settings();
    store.beginBatch();
    store.setIntegerForKey("musicvol", s.musicVolume);
    store.setIntegerForKey("sfxvol", s.effectsVolume);
    store.setBoolForKey("reducedmotion", s.reducedMotion);
    store.setBoolForKey("vibrate", s.vibration);
    store.setBoolForKey("fullscreen", s.fullscreen);
    // The setters ignore this result: after a failed commit the new value stays in force in
    // memory, and the next save writes it again.
    return store.commitBatch();
}

void ApplySettings() {
    const PlayerSettings& s = Settings();
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    audio.setBackgroundMusicVolume(s.musicVolume / 100.0f);
    audio.setEffectsVolume(s.effectsVolume / 100.0f);
    // A window started fullscreen by its command line stays so; a stored fullscreen is brought back.
    qe::View* v = view();
    if (s.fullscreen && v && v->canGoFullscreen() && !v->isFullscreen()) v->toggleFullscreen();
}

void SetMusicVolume(int percent) {
    Settings().musicVolume = clampPercent(percent);
    qe::AudioEngine::getInstance().setBackgroundMusicVolume(Settings().musicVolume / 100.0f);
    SaveSettings();
}

void SetEffectsVolume(int percent) {
    Settings().effectsVolume = clampPercent(percent);
    qe::AudioEngine::getInstance().setEffectsVolume(Settings().effectsVolume / 100.0f);
    SaveSettings();
}

void SetReducedMotion(bool on) {
    Settings().reducedMotion = on;
    SaveSettings();
}

void SetVibration(bool on) {
    Settings().vibration = on;
    SaveSettings();
}

void SetFullscreen(bool on) {
    Settings().fullscreen = on;
    qe::View* v = view();
    // The view offers only a toggle here, so the states are compared first; asking for fullscreen
    // while already fullscreen would otherwise leave it. The wish is stored even where the window
    // cannot follow it.
    if (v && v->canGoFullscreen() && v->isFullscreen() != on) v->toggleFullscreen();
    SaveSettings();
}

bool IsFullscreen() {
    qe::View* v = view();
    return v && v->canGoFullscreen() ? v->isFullscreen() : Settings().fullscreen;
}

void RememberFullscreen() {
    qe::View* v = view();
    // Where the window cannot go fullscreen its state says nothing about the player's wish, so the
    // stored setting is kept.
    if (!v || !v->canGoFullscreen() || v->isFullscreen() == Settings().fullscreen) return;
    Settings().fullscreen = v->isFullscreen();
    SaveSettings();
}

bool CanVibrate() { return qe::DeviceServices::getInstance().canVibrate(); }

bool CanGoFullscreen() {
    qe::View* v = view();
    return v && v->canGoFullscreen();
}

void Vibrate(int ms) {
    if (Settings().vibration) qe::DeviceServices::getInstance().vibrate(ms);
}

}  // namespace tq
