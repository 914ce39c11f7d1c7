// The player's settings on a real save and the real audio engine: each setting survives a reopened
// store, a damaged stored volume is brought into range, the volumes reach what the audio backend is
// told, and a buzz reaches the device only with vibration on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlayerSettings.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"

namespace {

// Each test starts with default settings, an empty store in its own folder and a silent audio
// backend that records its calls. The settings and the audio engine are shared by the whole
// process, so the tear-down returns them to defaults and full volume.
class PlayerSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qm-settings-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        qe::FileUtils::getInstance().setWritablePath(dir);
        qe::KeyValueStore::resetInstance();
        tq::Settings() = tq::PlayerSettings();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
    }
    void TearDown() override {
        tq::Settings() = tq::PlayerSettings();
        qe::AudioEngine::getInstance().setEffectsVolume(1);
        qe::AudioEngine::getInstance().setBackgroundMusicVolume(1);
        qe::DeviceServices::getInstance().reset();
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove_all(dir);
    }
    // The store closed and opened again, the settings read from it, as at the next launch.
    void relaunch() {
        // The settings in memory are wiped before loading, so a value that comes back can only
        // have come from the store.
        qe::KeyValueStore::resetInstance();
        tq::Settings() = tq::PlayerSettings();
        tq::LoadSettings();
    }
    std::vector<std::string>& calls() {
        // The cast is unchecked and holds because the set-up installed the silent backend. The
        // list is returned by reference so that a test can clear it.
        return static_cast<qe::SilentBackend&>(qe::AudioEngine::getInstance().backend()).calls();
    }
    std::string dir;
};

TEST_F(PlayerSettingsTest, EverySettingSurvivesARelaunchAndDamagedVolumesAreClamped) {
    // The two volumes differ so that mixing up their stored keys would show.
    tq::SetMusicVolume(30);
    tq::SetEffectsVolume(70);
    tq::SetReducedMotion(true);
    tq::SetVibration(false);
    relaunch();
    EXPECT_EQ(tq::Settings().musicVolume, 30);
    EXPECT_EQ(tq::Settings().effectsVolume, 70);
    EXPECT_TRUE(tq::Settings().reducedMotion);
    EXPECT_FALSE(tq::Settings().vibration);

    struct Case {
        int stored, read;
    };
    for (Case c : {Case{-40, 0}, Case{250, 100}, Case{55, 55}}) {
        SCOPED_TRACE(c.stored);
        qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
        // The values go straight into the store, past the setters, which would have clamped them.
        // Loading has to do it: -40 becomes 0, 250 becomes 100 and 55 stays.
        store.beginBatch();
        store.setIntegerForKey("musicvol", c.stored);
        store.setIntegerForKey("sfxvol", c.stored);
        ASSERT_TRUE(store.commitBatch());
        relaunch();
        EXPECT_EQ(tq::Settings().musicVolume, c.read);
        EXPECT_EQ(tq::Settings().effectsVolume, c.read);
    }
    // Stepping past either end stays at the end.
    tq::SetMusicVolume(110);
    EXPECT_EQ(tq::Settings().musicVolume, 100);
    tq::SetEffectsVolume(-10);
    EXPECT_EQ(tq::Settings().effectsVolume, 0);
}

TEST_F(PlayerSettingsTest, TheVolumesReachTheAudioBackend) {
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    tq::SetMusicVolume(40);
    EXPECT_EQ(calls().back(), "setMusicVolume 0.4");
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.4f);
    struct Case {
        int volume;
        float gain;
        const char* heard;
    };
    // The gain heard is the volume as a fraction times the call's own gain: 50 with 0.5 gives
    // 0.25. At full gain the recorded line carries no gain at all, and at volume 0 the effect is
    // still sent, with gain 0.
    for (Case c : {Case{50, 1.0f, "playEffect menu/nappi1.wav gain=0.5"}, Case{50, 0.5f, "playEffect menu/nappi1.wav gain=0.25"},
                   Case{100, 1.0f, "playEffect menu/nappi1.wav"}, Case{0, 1.0f, "playEffect menu/nappi1.wav gain=0"}}) {
        SCOPED_TRACE(c.heard);
        tq::SetEffectsVolume(c.volume);
        // Cleared after the volume is set, so that the first call recorded is the effect itself.
        calls().clear();
        audio.playEffect("menu/nappi1.wav", false, 1.0f, 0.0f, c.gain);
        ASSERT_FALSE(calls().empty());
        EXPECT_EQ(calls()[0], c.heard);
    }
    // Read at start: the stored volumes are applied before anything plays.
    tq::SetEffectsVolume(20);
    // The engine is turned back to full volume while the store keeps 20, so the 0.2 below must
    // come from applying the loaded settings.
    audio.setEffectsVolume(1);
    relaunch();
    tq::ApplySettings();
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.2f);
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.4f);
}

TEST_F(PlayerSettingsTest, ABuzzReachesTheDeviceOnlyWithVibrationOn) {
    EXPECT_FALSE(tq::CanVibrate()) << "no hook: the row is not shown";
    std::vector<int> buzzes;
    qe::DeviceHooks hooks;
    hooks.vibrate = [&](int ms) { buzzes.push_back(ms); };
    qe::DeviceServices::getInstance().install(std::move(hooks));
    EXPECT_TRUE(tq::CanVibrate());
    // This buzz passes without any setting being touched, so vibration is on by default. The one
    // asked for while it is off is dropped, not kept for later, which leaves 60 and a single 40.
    tq::Vibrate(60);
    tq::SetVibration(false);
    tq::Vibrate(40);
    tq::SetVibration(true);
    tq::Vibrate(40);
    EXPECT_EQ(buzzes, (std::vector<int>{60, 40}));
}

}  // namespace
