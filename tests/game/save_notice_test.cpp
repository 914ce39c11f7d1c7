// The line that says progress cannot be saved, in-process on a null view with the writable folder on
// a small real tmpfs: it shows on the scene on screen once a save fails (also on a scene pushed over
// it), sits at the bottom of the visible area whatever the screen's shape, and goes with the first
// save that lands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GameApp.h"
#include "GlobalManager.h"
#include "SaveNotice.h"
#include "ShopScene.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/ui/UiTree.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;

class SaveNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("save_notice_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        disk_ = std::make_unique<testsupport::SmallDisk>((dir_ / "disk").string(), 1024 * 1024);
        if (!disk_->mounted()) GTEST_SKIP() << disk_->why();
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(QM_RESOURCES);
        files.setWritablePath((dir_ / "disk").string());
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        qe::setLogLevel(qe::LogLevel::Error);
    }
    void TearDown() override {
        qe::setLogLevel(qe::LogLevel::Info);
        qe::Director::destroyInstance();
        qe::View::setFactory(nullptr);
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        qe::FileUtils::getInstance().clearSearchPaths();
        disk_.reset();
        fs::remove_all(dir_);
    }
    void launch(int w, int h) {
        qe::View::setFactory([w, h](const std::string& name) { return new qe::NullView(name, w, h); });
        ASSERT_TRUE(app_.applicationDidFinishLaunching());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) qe::Director::getInstance()->mainLoop(1.0f / 60);
    }
    // The line on the scene on screen, as the UI tree lists it; nullptr when it is not there.
    const qe::Label* shown() {
        qe::Director* d = qe::Director::getInstance();
        return dynamic_cast<const qe::Label*>(d->getSceneStack().back()->getChildByName("saveNotice"));
    }
    qe::Rect visible() {
        qe::Director* d = qe::Director::getInstance();
        return qe::Rect(d->getVisibleOrigin().x, d->getVisibleOrigin().y, d->getVisibleSize().width,
                        d->getVisibleSize().height);
    }

    fs::path dir_;
    std::unique_ptr<testsupport::SmallDisk> disk_;
    GameApp app_;
};

TEST_F(SaveNoticeTest, ShowsOnTheSceneOnScreenWhileSavesFailAndGoesWithTheFirstThatLands) {
    launch(1136, 768);
    frames(150);  // the loading scene, then the menu, which saves as it is built
    ASSERT_FALSE(qe::KeyValueStore::getInstance().savesFailing());
    EXPECT_EQ(shown(), nullptr);

    disk_->fill("filler");
    GlobalManager* gm = GlobalManager::getInstance();
    gm->killPlayer();
    // A commit larger than what the log may still hold, so that it needs room the disk has not.
    for (int i = 0; i < 10; ++i) gm->addRunRecord(RunRecord{1000 + i, i, 1, 1700000000 + i, 0});
    ASSERT_FALSE(gm->saveGameState());
    frames(1);
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->getString(), tq::SaveNoticeText(qe::KeyValueStore::Health::NoRoom));

    struct Shape {
        int w, h;
    };
    for (Shape s : {Shape{1136, 768}, Shape{2400, 1080}, Shape{1000, 1000}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        qe::Director::getInstance()->getOpenGLView()->setFrameSize(s.w, s.h);
        frames(1);
        ASSERT_NE(shown(), nullptr);
        qe::Rect line = qe::ui::UiTree::worldRect(shown()), area = visible();
        EXPECT_GE(line.minX(), area.minX());
        EXPECT_LE(line.maxX(), area.maxX());
        EXPECT_GE(line.minY(), area.minY());
        EXPECT_LE(line.minY(), area.minY() + 60) << "along the bottom edge";
        EXPECT_LE(line.size.height, 60) << "one small line";
    }

    // A scene pushed over the one on screen gets the line too.
    qe::Director::getInstance()->pushScene(ShopScene::createScene());
    frames(2);
    ASSERT_EQ(qe::Director::getInstance()->getSceneStack().size(), 2u);
    EXPECT_NE(shown(), nullptr);

    disk_->free("filler");
    ASSERT_TRUE(gm->saveGameState());
    frames(1);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("killed", -1), 1);
}

}  // namespace
