/*
 * Drives the process-wide audio engine through a silent backend that records calls and music
 * state, and once through the SDL2_mixer backend on the dummy driver. Sounds are built in memory,
 * written into a temporary resource folder and found through the file utilities' search path, so
 * the same short names serve for playing, for log lines and for the recorded calls. Tests then
 * compare return values, music state, recorded calls and captured warnings. Engine, resource root
 * and search paths are shared by the whole process, so each test installs its own backend and
 * folder and puts a plain backend and the old root back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base_test_support.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"

namespace {

// A real 16-bit mono PCM WAV with a short tone, so SDL2_mixer has something to decode.
std::string toneWav(int samples) {
    // Appends the low bytes of v, least significant first, as RIFF needs: 22050 is 0x5622, so in 4
    // bytes it becomes 22 56 00 00.
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36, plus two bytes a sample. With 2205 samples that is 4446 in a
    // file of 4454 bytes, of which 4410 are data. The cases further down patch and cut at offsets
    // of this fixed 44-byte header.
    le(w, 36 + samples * 2, 4);
    w += "WAVEfmt ";
    le(w, 16, 4); le(w, 1, 2); le(w, 1, 2); le(w, 22050, 4); le(w, 44100, 4); le(w, 2, 2); le(w, 16, 2);
    w += "data";
    le(w, samples * 2, 4);
    // The tone peaks at 8000, well within int16_t, so the cast from double cannot overflow; a
    // negative sample wraps to its two's complement, -1 becoming FF FF.
    for (int i = 0; i < samples; ++i) le(w, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))), 2);
    return w;
}

// A silent MPEG-1 layer III stream: frames of 417 bytes (128 kbit/s at 44100 Hz), all zero past
// their headers, so its frames are whole and a decoder would find them.
std::string silentMp3(int frames) {
    // The length follows from the header: 144 * 128000 / 44100 is 417.96, cut to 417 as no padding
    // is set. Two frames therefore end at byte 834, which the damaged cases count on.
    std::string frame(417, '\0');
    frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0x00);
    std::string out;
    for (int i = 0; i < frames; ++i) out += frame;
    return out;
}

// Gives each test its own files and a fresh recording backend. The engine's music volume is not
// reset here and outlives a change of backend, so a test that reads it should set it first.
class AudioEngineTest : public ::testing::Test {
protected:
    basetest::TempDir dir;
    std::string savedRoot;
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    // Not owned: the engine holds the backend. Use it only while the one made in SetUp is still
    // installed.
    qe::SilentBackend* silent = nullptr;

    void SetUp() override {
        dir.write("audio/save/ohoo.wav", toneWav(2205));
        dir.write("audio/cannon/p.wav", toneWav(2205));
        dir.write("audio/bgMusic.mp3", silentMp3(3));
        // Read before the next line replaces it, or TearDown would restore the temporary folder.
        savedRoot = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(dir.path);
        qe::FileUtils::getInstance().addSearchPath("audio");
        // The log keeps 64 calls, more than the tests that read it make, so their lists are not
        // trimmed.
        auto backend = std::make_unique<qe::SilentBackend>(64);
        silent = backend.get();
        audio.setBackend(std::move(backend));
    }
    // Clears every search path, not just the one SetUp added.
    void TearDown() override {
        audio.setBackend(qe::makeSilentBackend());
        qe::FileUtils::getInstance().clearSearchPaths();
        qe::FileUtils::getInstance().setResourceRoot(savedRoot);
    }
};

TEST_F(AudioEngineTest, SilentBackendRecordsEveryCallInOrderWithTheGivenNames) {
    audio.preloadEffect("save/ohoo.wav");
    EXPECT_NE(audio.playEffect("cannon/p.wav"), 0u);
    audio.playEffect("cannon/p.wav", true, 1.5f, -0.5f, 0.25f);
    audio.playBackgroundMusic("bgMusic.mp3", true);
    audio.setBackgroundMusicVolume(0.25f);
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.stopBackgroundMusic(true);
    audio.stopAllEffects();
    // Names are logged as the caller gave them, not as resolved paths, and arguments left at their
    // defaults are omitted, which is why the first playEffect has no suffix.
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
    EXPECT_EQ(silent->musicPath(), "");
}

TEST_F(AudioEngineTest, MusicKeepsItsDataOverStopAndItsPlayingStateOverPause) {
    // One row is a call and the state expected right after it. Rows build on each other, so their
    // order matters: a paused track still counts as playing, a plain stop keeps the data loaded,
    // and only the play after a releasing stop raises loads from 1 to 2.
    enum Op { Play, PlayOnce, Stop, StopRelease, Pause, Resume };
    struct Step {
        Op op;
        bool playing, paused, loaded;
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
    // The last row played once, so the loop flag of the earlier plays must not linger.
    EXPECT_FALSE(silent->isMusicLooping());
}

TEST_F(AudioEngineTest, MissingFilesLogOncePlayNothingAndReturnZero) {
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

// A sound file cut short or with an impossible header never reaches the backend: one line names the
// file and what is wrong with it, and it plays silent. The shipped sounds all pass.
TEST_F(AudioEngineTest, DamagedSoundFilesAreNamedAndPlaySilent) {
    const std::string tone = toneWav(2205);
    // Overwrites bytes in place and keeps the length, so each patched file has exactly one wrong
    // field: 22 is the channel count, 24 the sample rate, 34 the bits per sample.
    auto patched = [&](size_t at, std::string bytes) { return tone.substr(0, at) + bytes + tone.substr(at + bytes.size()); };
    const std::string mp3 = silentMp3(3);
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The tag size
    // has 7 bits to a byte, so 00 00 10 00 is 16 * 128 = 2048 bytes, while only the 4 of TIT2
    // follow.
    std::string id3 = std::string("ID3\x03\x00\x00", 6) + std::string("\x00\x00\x10\x00", 4) + "TIT2";
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;  // nullptr: the file is sound
    };
    // The cuts follow from the layouts above: 144 bytes of WAV are the 44-byte header and 100 of
    // data, 30 end inside the fmt body (bytes 20 to 35), and 36 end right after it. An MP3 of 934
    // bytes has two whole frames and 100 bytes of the third. The 128-byte TAG block after the last
    // frame must not be taken for junk.
    const Case cases[] = {
        {"fine.wav", tone, nullptr},
        {"cut.wav", tone.substr(0, 144), "cut short: its data chunk holds 4410 bytes, 100 are there"},
        {"cutInFmt.wav", tone.substr(0, 30), "cut short inside its fmt chunk"},
        {"noData.wav", tone.substr(0, 36), "it has no data chunk"},
        {"noChannels.wav", patched(22, std::string(2, '\0')), "it has 0 channels"},
        {"noRate.wav", patched(24, std::string(4, '\0')), "its rate of 0 Hz is impossible"},
        {"oddBits.wav", patched(34, std::string("\x0c\x00", 2)), "its PCM samples of 12 bits"},
        {"garbage.wav", "RIFF garbage", "not a WAV file"},
        {"fine.mp3", mp3, nullptr},
        {"tagged.mp3", mp3 + "TAG" + std::string(125, ' '), nullptr},
        {"cut.mp3", mp3.substr(0, 934), "cut short: its frame at byte 834 needs 417 bytes, 100 are there"},
        {"junk.mp3", mp3.substr(0, 834) + "junk" + mp3, "damaged: no MP3 frame at byte 834 after 2 frames"},
        {"cutTag.mp3", id3, "cut short inside its ID3 tag"},
        {"text.mp3", "not a sound at all", "not an MP3 file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(std::string("audio/") + c.name, c.bytes);
        basetest::LogCapture capture;
        const std::string line = std::string("WARNING: AUDIO: ") + c.name + ": " + (c.problem ? c.problem : "");
        if (std::string(c.name).find(".wav") != std::string::npos) {
            // Preloading and then playing touches the file twice, yet the count below expects a
            // single warning.
            audio.preloadEffect(c.name);
            EXPECT_EQ(audio.playEffect(c.name) != 0, c.problem == nullptr);
        } else {
            audio.playBackgroundMusic(c.name, true);
            EXPECT_EQ(audio.isBackgroundMusicPlaying(), c.problem == nullptr);
            // Releases the track so that the next music case does not start with this one playing
            // or loaded.
            audio.stopBackgroundMusic(true);
        }
        if (c.problem) {
            // A count of 0 can fail with nothing captured, so lines[0] needs the empty check; the
            // sound case below fails only if some line was captured, and the message is evaluated
            // only on failure.
            EXPECT_EQ(capture.countContaining(line), 1) << (capture.lines.empty() ? "" : capture.lines[0]);
            EXPECT_EQ(capture.countContaining("; it plays silent"), 1);
        } else {
            EXPECT_EQ(capture.countContaining("WARNING"), 0) << capture.lines[0];
        }
    }
    // Looked at once per file: the damaged one is not named again when played again.
    basetest::LogCapture again;
    EXPECT_EQ(audio.playEffect("cut.wav"), 0u);
    EXPECT_EQ(again.countContaining("cut.wav"), 0);

    qe::FileUtils::getInstance().setResourceRoot(QM_RESOURCES);
    basetest::LogCapture shipped;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(QM_RESOURCES) + "/audio")) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().string();
        // The length test keeps size() - 4 from wrapping on a short name. Whatever is not an .mp3
        // is played as an effect, so any other kind of file put in this folder has to pass as one
        // too.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0) {
            audio.playBackgroundMusic(name, true);
            EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << name;
            audio.stopBackgroundMusic(true);
        } else {
            EXPECT_NE(audio.playEffect(name), 0u) << name;
        }
    }
    EXPECT_EQ(shipped.countContaining("WARNING"), 0) << shipped.lines[0];
}

// A long session makes millions of calls: only a test's own bounded log may keep them.
TEST_F(AudioEngineTest, TheCallLogIsOffByDefaultAndKeepsOnlyTheLatestCallsWhenBounded) {
    struct Case {
        size_t limit;
        std::vector<std::string> kept;
    };
    // The flood is played at gain 0.5 and the final call at the defaults, so the two differ in the
    // log and a flood entry cannot pass for the last one. With limit 2 the kept calls stand oldest
    // first.
    const Case cases[] = {
        {0, {}},
        {2, {"setMusicVolume 0.5", "playEffect cannon/p.wav"}},
    };
    for (const Case& c : cases) {
        auto backend = std::make_unique<qe::SilentBackend>(c.limit);
        qe::SilentBackend* b = backend.get();
        audio.setBackend(std::move(backend));
        for (int i = 0; i < 10000; ++i) audio.playEffect("cannon/p.wav", false, 1.0f, 0.0f, 0.5f);
        audio.setBackgroundMusicVolume(0.5f);
        audio.playEffect("cannon/p.wav");
        EXPECT_EQ(b->calls(), c.kept) << "limit " << c.limit;
        // Checks capacity as well as content: a vector that had grown with the 10002 calls would
        // be far above 16.
        EXPECT_LE(b->calls().capacity(), 16u) << "limit " << c.limit;
    }
    EXPECT_FALSE(qe::makeSilentBackend()->keepsCallLog());
}

TEST_F(AudioEngineTest, NullBackendKeepsTheCurrentOneAndVolumeCarriesOver) {
    audio.setBackgroundMusicVolume(3.0f);  // clamped
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.0f);
    audio.setBackgroundMusicVolume(0.5f);
    // The engine must ignore null here, which also keeps silent valid for the next check; after
    // the following setBackend it must not be used.
    audio.setBackend(nullptr);
    EXPECT_EQ(&audio.backend(), silent);
    audio.setBackend(qe::makeSilentBackend());
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.5f);
    EXPECT_STREQ(audio.backend().name(), "silent");
}

TEST_F(AudioEngineTest, SdlMixerBackendPlaysRealFilesOnTheDummyDevice) {
    // Must come before the backend is made, since SDL reads the variable when it opens audio. It
    // stays set for the rest of the process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<qe::AudioBackend> sdl = qe::makeSdlMixerBackend();
    if (!sdl) GTEST_SKIP() << "SDL2_mixer cannot open even the dummy audio driver here";
    audio.setBackend(std::move(sdl));
    ASSERT_STREQ(audio.backend().name(), "sdl2_mixer");
    dir.write("audio/broken.wav", "RIFF garbage");
    // 44100 samples at 22050 Hz last two seconds, and the track is looped, so it should not run
    // out between the checks below.
    dir.write("audio/music.wav", toneWav(22050 * 2));

    basetest::LogCapture capture;
    audio.preloadEffect("save/ohoo.wav");
    EXPECT_NE(audio.playEffect("save/ohoo.wav", false, 1.0f, 0.5f, 0.5f), 0u);
    EXPECT_NE(audio.playEffect("cannon/p.wav", false, 2.0f), 0u);  // plays, at pitch 1.0
    EXPECT_NE(audio.playEffect("cannon/p.wav", false, 0.5f), 0u);
    // Two plays asked for another pitch, 2.0 and 0.5, but the warning comes once.
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: pitch"), 1);
    EXPECT_EQ(audio.playEffect("broken.wav"), 0u);
    EXPECT_EQ(audio.playEffect("broken.wav"), 0u);
    EXPECT_EQ(capture.countContaining("WARNING: AUDIO: broken.wav: not a WAV file"), 1);

    audio.playBackgroundMusic("music.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    // Paused music still counts as playing, the same rule the silent backend's table checks.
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
