/*
 * Drives the shared qe::AudioEngine and checks both what reaches its backend and what the engine
 * reports back. The fixture builds a temporary resource tree, points the shared FileUtils at it
 * and installs a SilentBackend, whose call log and music state the tests read through a raw
 * pointer. Engine and FileUtils outlive each test, so teardown puts a fresh backend and the old
 * root back. The last test sends similar calls through the SDL2_mixer backend on a dummy device,
 * which needs WAV data that really decodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base_test_support.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"

namespace {

// A real 16-bit mono PCM WAV with a short tone, so SDL2_mixer has something to decode.
std::string toneWav(int samples) {
    // Appends the low byte first, as RIFF wants: 22050 is 0x5622, so four bytes come out as 22 56
    // 00 00.
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8, plus two per sample.
    // For 2205 samples that is 36 + 4410 = 4446.
    le(w, 36 + samples * 2, 4);
    w += "WAVEfmt ";
    // PCM, one channel, 22050 Hz, 44100 bytes per second, 2 bytes per frame, 16 bits. The byte
    // rate is rate times frame size, so these must change together.
    le(w, 16, 4); le(w, 1, 2); le(w, 1, 2); le(w, 22050, 4); le(w, 44100, 4); le(w, 2, 2); le(w, 16, 2);
    w += "data";
    le(w, samples * 2, 4);
    // Goes through int16_t first, because converting a negative double straight to an unsigned
    // type is undefined.
    for (int i = 0; i < samples; ++i) le(w, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))), 2);
    return w;
}

class AudioEngineTest : public ::testing::Test {
protected:
    basetest::TempDir dir;
    std::string savedRoot;
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    // Borrowed: the engine owns the backend after setBackend, so this must not be used once a test
    // has installed another one.
    qe::SilentBackend* silent = nullptr;

    void SetUp() override {
        dir.write("audio/save/ohoo.wav", toneWav(2205));
        dir.write("audio/cannon/p.wav", toneWav(2205));
        dir.write("audio/bgMusic.mp3", "not decoded by the silent backend");
        savedRoot = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(dir.path);
        qe::FileUtils::getInstance().addSearchPath("audio");
        // The argument bounds the call log. 64 is well above what the tests reading this log make,
        // so no entry drops out.
        auto backend = std::make_unique<qe::SilentBackend>(64);
        silent = backend.get();
        audio.setBackend(std::move(backend));
    }
    void TearDown() override {
        audio.setBackend(qe::makeSilentBackend());
        qe::FileUtils::getInstance().clearSearchPaths();
        qe::FileUtils::getInstance().setResourceRoot(savedRoot);
    }
};

TEST_F(AudioEngineTest, SilentBackendRecordsEveryCallInOrderWithTheGivenNames) {
    audio.preloadEffect("save/ohoo.wav");
    EXPECT_NE(audio.playEffect("cannon/p.wav"), 0u);
    // Optional arguments left at their defaults do not show in the log, as the call before this
    // one proves; here all of them do.
    audio.playEffect("cannon/p.wav", true, 1.5f, -0.5f, 0.25f);
    audio.playBackgroundMusic("bgMusic.mp3", true);
    audio.setBackgroundMusicVolume(0.25f);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.stopBackgroundMusic(true);
    audio.stopAllEffects();
    std::vector<std::string> want = {
        "preloadEffect save/ohoo.wav",
        "playEffect cannon/p.wav",
        "playEffect cannon/p.wav loop pitch=1.5 pan=-0.5 gain=0.25",
        "playMusic bgMusic.mp3 loop",
        "setMusicVolume 0.25",
        "pauseMusic",
        "resumeMusic",
        "stopMusic",
        "stopMusic release",
        "stopAllEffects",
    };
    EXPECT_EQ(silent->calls(), want);
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.25f);
    // The path is empty because the last music stop asked for a release.
    EXPECT_EQ(silent->musicPath(), "");
}

TEST_F(AudioEngineTest, MusicKeepsItsDataOverStopAndItsPlayingStateOverPause) {
    enum Op { Play, PlayOnce, Stop, StopRelease, Pause, Resume };
    struct Step {
        Op op;
        // A paused track still counts as playing; only a stop ends that.
        bool playing, paused, loaded;
        // Running total of loads on this backend, so an unchanged number means the held data was
        // used again.
        int loads;
    };
    const Step steps[] = {
        {Play, true, false, true, 1},
        {Pause, true, true, true, 1},
        {Pause, true, true, true, 1},
        {Resume, true, false, true, 1},
        {Stop, false, false, true, 1},
        {Pause, false, false, true, 1},  // nothing plays, nothing to pause
        {Play, true, false, true, 1},    // restart without decoding again
        {StopRelease, false, false, false, 1},
        {PlayOnce, true, false, true, 2},
    };
    // The steps share one backend and each starts from the state the previous one left, so their
    // order matters.
    int i = 0;
    for (const Step& s : steps) {
        switch (s.op) {
            case Play: audio.playBackgroundMusic("bgMusic.mp3", true); break;
            case PlayOnce: audio.playBackgroundMusic("bgMusic.mp3", false); break;
            case Stop: audio.stopBackgroundMusic(); break;
            case StopRelease: audio.stopBackgroundMusic(true); break;
            case Pause: audio.pauseBackgroundMusic(); break;
            case Resume: audio.resumeBackgroundMusic(); break;
        }
        EXPECT_EQ(audio.isBackgroundMusicPlaying(), s.playing) << "step " << i;
        EXPECT_EQ(silent->isMusicPaused(), s.paused) << "step " << i;
        EXPECT_EQ(silent->isMusicLoaded(), s.loaded) << "step " << i;
        EXPECT_EQ(silent->musicLoads(), s.loads) << "step " << i;
        ++i;
    }
    EXPECT_FALSE(silent->isMusicLooping());
}

TEST_F(AudioEngineTest, MissingFilesLogOncePlayNothingAndReturnZero) {
    // Has to be in place before the first request, since a repeated name is not logged again.
    basetest::LogCapture capture;
    EXPECT_EQ(audio.playEffect("death/none.wav"), 0u);
    EXPECT_EQ(audio.playEffect("death/none.wav"), 0u);
    audio.preloadEffect("death/none.wav");
    audio.playBackgroundMusic("noMusic.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: file not found: death/none.wav"), 1);
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: file not found: noMusic.mp3"), 1);
    EXPECT_EQ(silent->calls().size(), 4u);  // the calls are still recorded as made
}

// A long session makes millions of calls: only a test's own bounded log may keep them.
TEST_F(AudioEngineTest, TheCallLogIsOffByDefaultAndKeepsOnlyTheLatestCallsWhenBounded) {
    struct Case {
        size_t limit;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {0, {}},
        {2, {"setMusicVolume 0.5", "playEffect cannon/p.wav"}},
    };
    for (const Case& c : cases) {
        auto backend = std::make_unique<qe::SilentBackend>(c.limit);
        qe::SilentBackend* b = backend.get();
        audio.setBackend(std::move(backend));
        // The gain of 0.5 gives these entries a different text from the final default call, so a
        // stale entry in the bounded log would show.
        for (int i = 0; i < 10000; ++i) audio.playEffect("cannon/p.wav", false, 1.0f, 0.0f, 0.5f);
        audio.setBackgroundMusicVolume(0.5f);
        audio.playEffect("cannon/p.wav");
        EXPECT_EQ(b->calls(), c.kept) << "limit " << c.limit;
        // Capacity is checked as well as content: a vector that grew to 10002 entries and was
        // trimmed afterwards would still hold that memory.
        EXPECT_LE(b->calls().capacity(), 16u) << "limit " << c.limit;
    }
    EXPECT_FALSE(qe::makeSilentBackend()->keepsCallLog());
}

TEST_F(AudioEngineTest, NullBackendKeepsTheCurrentOneAndVolumeCarriesOver) {
    audio.setBackgroundMusicVolume(3.0f);  // clamped
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
    audio.setBackgroundMusicVolume(0.5f);
    audio.setBackend(nullptr);
    // The old pointer is still good here, as a null backend replaces nothing.
    EXPECT_EQ(&audio.backend(), silent);
    audio.setBackend(qe::makeSilentBackend());
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.5f);
    EXPECT_STREQ(audio.backend().name(), "silent");
}

TEST_F(AudioEngineTest, SdlMixerBackendPlaysRealFilesOnTheDummyDevice) {
    // SDL picks its driver when audio is opened, so this must come before the backend is made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<qe::AudioBackend> sdl = qe::makeSdlMixerBackend();
    if (!sdl) GTEST_SKIP() << "SDL2_mixer cannot open even the dummy audio driver here";
    audio.setBackend(std::move(sdl));
    ASSERT_STREQ(audio.backend().name(), "sdl2_mixer");
    dir.write("audio/broken.wav", "RIFF garbage");
    // 44100 samples at 22050 Hz last two seconds.
    dir.write("audio/music.wav", toneWav(22050 * 2));

    basetest::LogCapture capture;
    audio.preloadEffect("save/ohoo.wav");
    EXPECT_NE(audio.playEffect("save/ohoo.wav", false, 1.0f, 0.5f, 0.5f), 0u);
    EXPECT_NE(audio.playEffect("cannon/p.wav", false, 2.0f), 0u);  // plays, at pitch 1.0
    EXPECT_NE(audio.playEffect("cannon/p.wav", false, 0.5f), 0u);
    // Two calls ask for a pitch other than 1.0, yet one warning covers both.
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: pitch"), 1);
    EXPECT_EQ(audio.playEffect("broken.wav"), 0u);
    EXPECT_EQ(audio.playEffect("broken.wav"), 0u);
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: cannot decode"), 1);

    audio.playBackgroundMusic("music.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("music.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic(true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.stopAllEffects();
}

}  // namespace
