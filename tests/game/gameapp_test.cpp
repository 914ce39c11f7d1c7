// GameApp's launch and lifecycle in-process, on a null view of a given screen: the asset tier and
// its search paths, content scale and log line; the frame settings; progress loaded before the
// first scene runs; and background/foreground touching only the loop, the music and the save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameApp.h"
#include "GlobalManager.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace {

namespace fs = std::filesystem;

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs of other build folders, run at the same time, out of this folder.
        dir_ = fs::path(::testing::TempDir()) /
               ("gameapp_" + std::to_string(getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(QM_RESOURCES);
        files.setWritablePath(dir_.string());
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override {
        qe::setLogSink(nullptr);
        qe::Director::destroyInstance();
        qe::View::setFactory(nullptr);
        qe::KeyValueStore::resetInstance();
        qe::FileUtils::getInstance().clearSearchPaths();
        fs::remove_all(dir_);
    }
    // Launches on a null view of w x h pixels, handed over as a desktop build would: through the
    // view factory, since the director has no view yet.
    void launch(int w, int h) {
        qe::View::setFactory([w, h](const std::string& name) { return new qe::NullView(name, w, h); });
        app_.initGLContextAttrs();
        ASSERT_TRUE(app_.applicationDidFinishLaunching());
    }
    int linesEndingWith(const std::string& tail) const {
        int n = 0;
        for (const std::string& l : log_)
            if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) ++n;
        return n;
    }

    fs::path dir_;
    GameApp app_;
    std::vector<std::string> log_;
};

struct TierCase {
    int width, height;
    const char* folder;
    float scale;
};

TEST_F(GameAppTest, ScreenHeightPicksTheTierWithStrictComparisons) {
    const TierCase cases[] = {
        {2272, 1536, "HDR", 1.0f}, {1138, 769, "HDR", 1.0f}, {1136, 768, "HD", 0.5f}, {570, 385, "HD", 0.5f},
        {568, 384, "SD", 0.25f},   {320, 200, "SD", 0.25f},
    };
    for (const TierCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        qe::Director::destroyInstance();
        qe::FileUtils::getInstance().clearSearchPaths();
        log_.clear();
        launch(c.width, c.height);

        const std::string root = qe::FileUtils::getInstance().getResourceRoot();
        const std::string folder = c.folder;
        const std::vector<std::string> expected = {
            root, root + folder + "/", root + folder + "/atlas/", root + "spine/",
            root + "particles/", root + "UI/", root + "audio/",
        };
        EXPECT_EQ(qe::FileUtils::getInstance().getSearchPaths(), expected);
        EXPECT_EQ(qe::Director::getInstance()->getContentScaleFactor(), c.scale);
        EXPECT_EQ(linesEndingWith("APP: Using " + folder), 1);
        EXPECT_EQ(linesEndingWith("APP: Using HDR") + linesEndingWith("APP: Using HD") +
                      linesEndingWith("APP: Using SD"),
                  1);
    }
}

TEST_F(GameAppTest, LaunchSetsTheViewDesignAreaFrameRateAndTheFirstScene) {
    launch(1920, 1080);
    qe::Director* d = qe::Director::getInstance();
    ASSERT_NE(d->getOpenGLView(), nullptr);
    EXPECT_EQ(d->getOpenGLView()->getName(), "Vorrik");
    EXPECT_EQ(d->getWinSize().width, 2272);
    EXPECT_EQ(d->getWinSize().height, 1536);
    // Expand: the 16:9 screen shows the whole design height and more of the world at both sides.
    EXPECT_EQ(d->getOpenGLView()->getResolutionPolicy(), qe::ResolutionPolicy::Expand);
    EXPECT_NEAR(d->getVisibleSize().width, 2730.7, 0.5);
    EXPECT_NEAR(d->getVisibleSize().height, 1536, 0.5);
    EXPECT_NEAR(d->getVisibleOrigin().x, -229.3, 0.5);
    EXPECT_NEAR(d->getVisibleOrigin().y, 0, 0.5);
    EXPECT_EQ(d->getAnimationInterval(), 1.0 / 60);  // the double
    EXPECT_FALSE(d->isDisplayStats());
    ASSERT_NE(d->getRunningScene(), nullptr);
    EXPECT_EQ(d->getRunningScene()->getName(), "StartUpScene");
    qe::GLContextAttrs a = qe::Application::getGLContextAttrs();
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

TEST_F(GameAppTest, AnExistingViewIsKeptAndUsed) {
    qe::Director::getInstance()->setOpenGLView(qe::NullView::create("device", 568, 384));
    launch(2272, 1536);  // the factory must not be asked
    EXPECT_EQ(qe::Director::getInstance()->getOpenGLView()->getName(), "device");
    EXPECT_EQ(qe::Director::getInstance()->getContentScaleFactor(), 0.25f);
}

TEST_F(GameAppTest, LaunchLoadsTheSavedProgress) {
    {
        qe::KeyValueStore store((dir_ / "save.db").string());
        store.setIntegerForKey("nut", 321);
        store.setIntegerForKey("hiscore", 17);
    }
    launch(1136, 768);
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 321);
    EXPECT_EQ(GlobalManager::getInstance()->highScore, 17);
}

TEST_F(GameAppTest, BackgroundStopsLoopPausesMusicAndSavesForegroundUndoesTheFirstTwo) {
    launch(1136, 768);
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    audio.playBackgroundMusic("bgMusic.mp3", true);
    static_cast<qe::SilentBackend&>(audio.backend()).calls().clear();
    qe::Director* d = qe::Director::getInstance();
    GlobalManager::getInstance()->addNuts(5);
    const int nutsNow = GlobalManager::getInstance()->nuts;

    app_.applicationDidEnterBackground();
    EXPECT_FALSE(d->isAnimating());
    EXPECT_EQ(static_cast<qe::SilentBackend&>(audio.backend()).calls(), (std::vector<std::string>{"pauseMusic"}));
    // The nuts caught since the last save are in the store now.
    qe::KeyValueStore::resetInstance();
    {
        qe::KeyValueStore store((dir_ / "save.db").string());
        EXPECT_EQ(store.getIntegerForKey("nut", -1), nutsNow);
    }

    static_cast<qe::SilentBackend&>(audio.backend()).calls().clear();
    app_.applicationWillEnterForeground();
    EXPECT_TRUE(d->isAnimating());
    EXPECT_EQ(static_cast<qe::SilentBackend&>(audio.backend()).calls(), (std::vector<std::string>{"resumeMusic"}));
}

}  // namespace
