#pragma once
// The player's settings beyond the two sound switches: the volumes, reduced motion, vibration and
// fullscreen. Each is stored under its own key of the save store when it changes and read at start;
// the falling nuts stay GlobalManager's "nuton".
namespace tq {

struct PlayerSettings {
    int musicVolume = 100;    // percent, "musicvol"
    int effectsVolume = 100;  // percent, "sfxvol"
    bool reducedMotion = false;  // "reducedmotion": cuts and short fades instead of slides, shakes, zooms
    bool vibration = true;       // "vibrate": a buzz on a fall and a fox's blast, where the device can
    bool fullscreen = false;     // "fullscreen": the desktop window covers the screen
};

// The settings of this process (defaults until LoadSettings).
PlayerSettings& Settings();
// Reads the store; a stored volume outside 0-100 is clamped.
void LoadSettings();
// Writes every setting in one batch; true when stored.
bool SaveSettings();
// Makes the audio engine follow the settings, and brings a stored fullscreen back (at start).
void ApplySettings();

// Each changes one setting, applies and saves it.
void SetMusicVolume(int percent);
void SetEffectsVolume(int percent);
void SetReducedMotion(bool on);
void SetVibration(bool on);
void SetFullscreen(bool on);
// The window's state where it can go fullscreen (F11 switches it too), else the stored setting.
bool IsFullscreen();
// At quit: stores whether the window is fullscreen now (F11 and the command line switch it too), so
// the next launch opens it the same way.
void RememberFullscreen();

// Whether this device can buzz or go fullscreen (the rows are shown only there).
bool CanVibrate();
bool CanGoFullscreen();
// A buzz of ms milliseconds when vibration is on.
void Vibrate(int ms);

}  // namespace tq
