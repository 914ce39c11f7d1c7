#pragma once
// The two sound switches, music and sound effects, shared by the menu, the pause overlay and the
// mute key: each flips the game state's setting, makes the audio follow it and saves.
namespace qe::ui {
class Button;
}

namespace tq {

// Music on starts "bgMusic.mp3" looping; off stops it, keeping its data.
void SetMusicOn(bool on);
// Effects off silences every effect the game plays from now on.
void SetSfxOn(bool on);
// The mute key: both off if either is on, else both on.
void ToggleAllSound();
// Makes the audio engine follow the loaded settings (effects only; the loading scene starts the music).
void ApplySoundSettings();

// The toggle buttons' looks, as the settings are now.
void DressMusicButton(qe::ui::Button* button);
void DressSfxButton(qe::ui::Button* button);
// A new sound-effects toggle, dressed; the caller gives it its place and handler.
qe::ui::Button* CreateSfxButton();

}  // namespace tq
