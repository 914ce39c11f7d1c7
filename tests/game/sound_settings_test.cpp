// The two sound switches on a real save: the mute rule, effects silenced in the audio engine, the
// music started and stopped, and each switch saved under its own key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GlobalManager.h"
#include "SoundSettings.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"

namespace {

// Drives the two sound switches and checks that the flags in GlobalManager, the audio engine and
// the key-value store agree. Each test gets its own temporary save directory and reset singletons,
// so no saved value carries over. A silent backend records audio calls as text, which the second
// test reads back.
class SoundSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name into this array, so it must be a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/qm-sound-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        qe::FileUtils::getInstance().setWritablePath(dir);
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
    }
    void TearDown() override {
        // The engine outlives the test, so its effects switch is put back on for whatever runs
        // next.
        qe::AudioEngine::getInstance().setEffectsEnabled(true);
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(SoundSettingsTest, MuteTurnsBothOffWhenEitherIsOnAndBothOnWhenBothAreOff) {
    struct Case {
        bool music, sfx;
        bool after;
    };
    const Case cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    GlobalManager* gm = GlobalManager::getInstance();
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + std::to_string(c.sfx));
        gm->musicOn = c.music;
        gm->sfxOn = c.sfx;
        // The flags above are set directly, so this passes them on before the toggle is measured.
        tq::ApplySoundSettings();
        tq::ToggleAllSound();
        EXPECT_EQ(gm->musicOn, c.after);
        EXPECT_EQ(gm->sfxOn, c.after);
        EXPECT_EQ(qe::AudioEngine::getInstance().areEffectsEnabled(), c.after);
        // The default is the opposite of the expected value: with after false it is true, so a key
        // that was never saved fails the check.
        EXPECT_EQ(store.getBoolForKey("musicon", !c.after), c.after) << "saved";
        EXPECT_EQ(store.getBoolForKey("sfxon", !c.after), c.after) << "saved";
    }
}

TEST_F(SoundSettingsTest, EffectsOffPlayNothingAndTheMusicFollowsItsSwitch) {
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    auto& calls = static_cast<qe::SilentBackend&>(audio.backend()).calls();
    tq::SetSfxOn(false);
    // Cleared after the switch, so only what playEffect records is counted.
    calls.clear();
    EXPECT_EQ(audio.playEffect("menu/nappi1.wav"), 0u);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "playEffect menu/nappi1.wav muted");
    tq::SetSfxOn(true);
    calls.clear();
    audio.playEffect("menu/nappi1.wav");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "playEffect menu/nappi1.wav");

    tq::SetMusicOn(false);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    tq::SetMusicOn(true);
    EXPECT_EQ(calls.back().rfind("playMusic bgMusic.mp3 loop", 0), 0u) << calls.back();
}

}  // namespace
