// The loading scene after a real launch: the uncounted first frame, one second of counted time, the
// one loading frame with everything it puts in the caches, and the menu in the very next frame with
// the music started (and stopped again in the same frame when it is switched off).
#include <string>
#include <vector>

#include "GB2ShapeCache-x.h"
#include "engine/gfx/Texture.h"
#include "menu_harness.h"

namespace menutest {
namespace {

using StartUpTest = LaunchTest;

const std::vector<std::string> kPreloads = {
    "preloadEffect bounce/bou1.wav",      "preloadEffect bounce/poing2.wav",    "preloadEffect bounce/pom1.wav",
    "preloadEffect bounce/pung.wav",      "preloadEffect cannon/iyyy.wav",      "preloadEffect cannon/p.wav",
    "preloadEffect cannon/PAMhhhh.wav",   "preloadEffect cannon/phhgg.wav",     "preloadEffect cannon/pssshs.wav",
    "preloadEffect corn/katching1.wav",   "preloadEffect corn/piching1.wav",    "preloadEffect corn/prup1.wav",
    "preloadEffect death/blast.wav",      "preloadEffect death/nauru1.wav",     "preloadEffect death/pieru2.wav",
    "preloadEffect death/splash1.wav",    "preloadEffect death/splash3.wav",    "preloadEffect death/splashpieru1.wav",
    "preloadEffect death/tnt.wav",        "preloadEffect hiscore/fanfaari1.wav", "preloadEffect hiscore/highscore1.wav",
    "preloadEffect save/ieeee.wav",       "preloadEffect save/imsave.wav",      "preloadEffect save/jUp.wav",
    "preloadEffect save/ohoo.wav",        "preloadEffect save/oje.wav",         "preloadEffect save/thankyou.wav",
};

TEST_F(StartUpTest, AHugeFirstFrameIsNotCountedAndLoadingRunsOnceAfterOneCountedSecond) {
    launch();
    auto* startUp = running<StartUpScene>();
    ASSERT_NE(startUp, nullptr);
    EXPECT_EQ(qe::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded("launchSheet2d.plist"), true);
    frame(30.0f);  // a first frame of half a minute, as a slow start-up would give
    EXPECT_FALSE(startUp->loaded);
    EXPECT_EQ(startUp->elapsed, 0);
    // 1/60 summed in single precision reaches 1.0 only at the 61st frame.
    frames(60);
    EXPECT_FALSE(startUp->loaded);
    EXPECT_EQ(callsStartingWith("preloadEffect"), 0);
    EXPECT_TRUE(GB2ShapeCache::sharedGB2ShapeCache()->shapeObjects.empty());
    frame();
    EXPECT_TRUE(startUp->loaded);
    EXPECT_EQ(runningName(), "StartUpScene");
    std::vector<std::string> preloads;
    for (const std::string& c : audioCalls())
        if (c.rfind("preloadEffect", 0) == 0) preloads.push_back(c);
    EXPECT_EQ(preloads, kPreloads);
    for (const char* sheet : {"gameSheet2d.plist", "fallSheet2d.plist", "menuSheet2d.plist", "menuSheet22d.plist"})
        EXPECT_TRUE(qe::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(sheet)) << sheet;
    EXPECT_FALSE(GB2ShapeCache::sharedGB2ShapeCache()->shapeObjects.empty());
    EXPECT_EQ(callsStartingWith("playMusic"), 0);
    // No asset the loading step names is missing.
    for (const std::string& line : logLines) EXPECT_EQ(line.rfind("WARNING", 0), std::string::npos) << line;
}

TEST_F(StartUpTest, TheMenuComesTheVeryNextFrameWhateverItsDt) {
    for (float dt : {0.0f, kDt, 5.0f}) {
        SCOPED_TRACE(dt);
        TearDown();
        SetUp();
        launch();
        frames(62);
        ASSERT_TRUE(running<StartUpScene>()->loaded);
        frame(dt);
        EXPECT_EQ(runningName(), "MenuScene");
        EXPECT_EQ(callsStartingWith("preloadEffect"), 27);  // loading did not run again
        EXPECT_EQ(scenesEntered, (std::vector<std::string>{"StartUpScene", "MenuScene"}));
        // The splash was the launch sheet's only use: its frames and picture are let go.
        EXPECT_FALSE(qe::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded("launchSheet2d.plist"));
        EXPECT_EQ(qe::TextureCache::getInstance().getTextureForKey(
                      qe::SpriteFrameCache::sheetPicture("launchSheet2d.plist")),
                  nullptr);
    }
}

TEST_F(StartUpTest, MusicStartsLoopingAndIsStoppedInTheSameFrameWhenSwitchedOff) {
    for (bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn);
        TearDown();
        SetUp();
        seedStore([musicOn](qe::KeyValueStore& s) { s.setBoolForKey("musicon", musicOn); });
        launch();
        frames(62);
        audioCalls().clear();
        frame();
        ASSERT_EQ(runningName(), "MenuScene");
        std::vector<std::string> music;
        for (const std::string& c : audioCalls())
            if (c.find("Music") != std::string::npos) music.push_back(c);
        std::vector<std::string> want = {"playMusic bgMusic.mp3 loop"};
        if (!musicOn) want.push_back("stopMusic");
        want.push_back("setMusicVolume 0.1");  // the menu's own volume, set when it is built
        EXPECT_EQ(music, want);
        EXPECT_EQ(qe::AudioEngine::getInstance().isBackgroundMusicPlaying(), musicOn);
        auto& silent = static_cast<qe::SilentBackend&>(qe::AudioEngine::getInstance().backend());
        EXPECT_TRUE(silent.isMusicLoaded());  // stopped without releasing, for a quick restart
    }
}

}  // namespace
}  // namespace menutest
