#pragma once
// The real launch in-process: GameApp on a null view of a chosen screen, with the shipped resources,
// the silent audio backend (which records every call), a save store in a fresh folder and every log
// line kept. Frames run with a fixed dt through the real director; touches go through its dispatcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GB2ShapeCache-x.h"
#include "GameApp.h"
#include "GlobalManager.h"
#include "MenuScene.h"
#include "ShopScene.h"
#include "StartUpScene.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"

namespace menutest {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60;
constexpr float kW = 2272;
constexpr float kH = 1536;

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        logLines.clear();
        scenesEntered.clear();
        // The process id keeps test programs of other build folders, run at the same time, out of this folder.
        dir = fs::path(::testing::TempDir()) /
              ("menu_" + std::to_string(getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        qe::Director::destroyInstance();
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(QM_RESOURCES);
        files.setWritablePath(dir.string());
        qe::KeyValueStore::resetInstance();
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        GB2ShapeCache::sharedGB2ShapeCache()->reset();
        GlobalManager::resetForTests();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { logLines.push_back(line); });
        srand48(11);
    }
    void TearDown() override {
        qe::setLogSink(nullptr);
        qe::Director::destroyInstance();
        qe::View::setFactory(nullptr);
        qe::KeyValueStore::resetInstance();
        qe::FileUtils::getInstance().clearSearchPaths();
        fs::remove_all(dir);
    }

    // Values stored before the launch, as an earlier session would have left them.
    void seedStore(std::function<void(qe::KeyValueStore&)> fill) {
        qe::KeyValueStore store(saveFile());
        fill(store);
    }
    // The launch as the desktop build does it, on a w x h pixel screen.
    void launch(int w = 2272, int h = 1536) {
        qe::View::setFactory([w, h](const std::string& name) { return new qe::NullView(name, w, h); });
        qe::Director::getInstance()->setSceneEnteredHook(
            [this](qe::Scene* s) { scenesEntered.push_back(s->getName()); });
        app.initGLContextAttrs();
        ASSERT_TRUE(app.applicationDidFinishLaunching());
    }
    // Launches and runs frames until the first menu is on the stage.
    void launchToMenu(int w = 2272, int h = 1536) {
        launch(w, h);
        for (int i = 0; i < 200 && runningName() != "MenuScene"; ++i) frame();
        ASSERT_EQ(runningName(), "MenuScene");
    }

    void frame(float dt = kDt) { qe::Director::getInstance()->mainLoop(dt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    std::string runningName() const {
        qe::Scene* s = qe::Director::getInstance()->getRunningScene();
        return s ? s->getName() : "";
    }
    // The layer of the running scene, as T.
    template <class T>
    T* running() const {
        qe::Scene* s = qe::Director::getInstance()->getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(s->getChildren()[0]);
    }
    qe::EventDispatcher& touches() { return *qe::Director::getInstance()->getEventDispatcher(); }
    // A finger down and up at the same point in one frame.
    void tap(qe::Vec2 at, int id = 50) {
        touches().touchBegan(id, at);
        touches().touchEnded(id, at);
    }
    // The centre of a node on the screen.
    static qe::Vec2 centreOf(const qe::Node* n) {
        qe::Size s = n->getContentSize();
        return n->convertToWorldSpace(qe::Vec2(s.width / 2, s.height / 2));
    }
    void tapNode(const qe::Node* n, int id = 50) {
        ASSERT_NE(n, nullptr);
        tap(centreOf(n), id);
    }

    std::vector<std::string>& audioCalls() { return static_cast<qe::SilentBackend&>(qe::AudioEngine::getInstance().backend()).calls(); }
    int callsStartingWith(const std::string& prefix) {
        int n = 0;
        for (const std::string& c : audioCalls())
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    int logLinesContaining(const std::string& part) const {
        int n = 0;
        for (const std::string& l : logLines)
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    std::string saveFile() const { return (dir / "save.db").string(); }
    // A value as it is on disk now, read through a connection of its own; fallback when absent.
    int stored(const char* key, int fallback = -1) const {
        qe::KeyValueStore store(saveFile());
        return store.getIntegerForKey(key, fallback);
    }

    fs::path dir;
    GameApp app;
    std::vector<std::string> logLines;
    std::vector<std::string> scenesEntered;
};

}  // namespace menutest
