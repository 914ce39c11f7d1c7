/*
 * Keeps musicOn and sfxOn in GlobalManager as the one record of the sound settings and pushes each
 * change to the audio engine. The setters touch no button, so a caller showing one has to dress it
 * again after a switch. ApplySoundSettings goes from the stored flag to the engine without writing
 * or saving anything.
 */
#include "SoundSettings.h"

#include "GlobalManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/Button.h"

namespace tq {

void SetMusicOn(bool on) {
    GlobalManager* gm = GlobalManager::getInstance();
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    gm->musicOn = on;
    if (on)
        audio.playBackgroundMusic("bgMusic.mp3", true);
    else
        audio.stopBackgroundMusic(false);
    gm->saveGameState();
}

void SetSfxOn(bool on) {
    GlobalManager* gm = GlobalManager::getInstance();
    gm->sfxOn = on;
    qe::AudioEngine::getInstance().setEffectsEnabled(on);
    gm->saveGameState();
}

void ToggleAllSound() {
    GlobalManager* gm = GlobalManager::getInstance();
    // With music on and effects off this gives false, so only the music changes; with both off it
    // gives true and both setters run, each saving.
    bool on = !(gm->musicOn || gm->sfxOn);
    // A setter whose flag already matches is skipped, which spares a needless save.
    if (gm->musicOn != on) SetMusicOn(on);
    if (gm->sfxOn != on) SetSfxOn(on);
}

void ApplySoundSettings() { qe::AudioEngine::getInstance().setEffectsEnabled(GlobalManager::getInstance()->sfxOn); }

void DressMusicButton(qe::ui::Button* button) {
    if (!button) return;
    const char* picture = GlobalManager::getInstance()->musicOn ? "musicBtn.png" : "musicBtn_dis.png";
    button->loadTextures(picture, picture, picture);
}

void DressSfxButton(qe::ui::Button* button) {
    if (!button) return;
    bool on = GlobalManager::getInstance()->sfxOn;
    // A plain plate with the letters: bright while effects play, greyed while they are off.
    button->setColor(on ? qe::Color3B(255, 255, 255) : qe::Color3B(140, 140, 140));
    button->setTitleColor(on ? qe::Color3B(86, 63, 22) : qe::Color3B(120, 110, 100));
    button->setTitleText("FX");
}

qe::ui::Button* CreateSfxButton() {
    qe::ui::Button* button = qe::ui::Button::create("emptyLabel_2.png", "emptyLabel_2.png", "emptyLabel_2.png");
    button->setName("sfxButton");
    button->setScale(240.0f / 292.0f);  // as large as the music button beside it
    button->setTitleFontName("HEADTH__.TTF");
    button->setTitleFontSize(130);
    DressSfxButton(button);
    return button;
}

}  // namespace tq
