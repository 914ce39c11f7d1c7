#pragma once
// A game scene running in a real director with a null view (2272 x 1536 frame and design), the
// silent audio backend and skeleton files made from one fixture, so animations can be observed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GB2ShapeCache-x.h"
#include "GameScene.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "SkeletonCache.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace gametest {

constexpr float kDt = 1.0f / 60;
constexpr float kW = 2272;
constexpr float kH = 1536;

// Every skeleton the game scene loads, as copies of the fixture (a root bone and the animations), in
// one folder per test process that goes away when the process ends.
class SkeletonFixtures {
public:
    SkeletonFixtures() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qm-game-skeletons-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir_ = tmpl + "/";
        std::ifstream in(std::string(QM_TEST_DATA) + "/game_skeleton.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const char* name : {"zumbit", "fox", "pillow", "intia_pillow", "dino_pillow", "cannon", "duck_cannon",
                                 "rainbow_cannon", "dice", "pilli", "explosion"}) {
            std::ofstream(dir_ + name + ".json") << text;
        }
    }
    ~SkeletonFixtures() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    SkeletonFixtures(const SkeletonFixtures&) = delete;
    SkeletonFixtures& operator=(const SkeletonFixtures&) = delete;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

inline std::string skeletonDir() {
    static SkeletonFixtures fixtures;
    return fixtures.dir();
}

class GameSceneTest : public ::testing::Test {
protected:
    // rescueCount > 2 skips the tutorial; prepare may change the game state before the scene is built.
    void startGame(long seed, int rescueCount = 3, std::function<void(GlobalManager*)> prepare = {}) {
        qe::Director::destroyInstance();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        qe::setLogLevel(qe::LogLevel::Error);
        qe::FileUtils& files = qe::FileUtils::getInstance();
        if (!rootSaved) savedRoot = files.getResourceRoot();
        rootSaved = true;
        // Skeletons are cached by file name: drop those of other tests, and later drop these fixtures.
        qe::SkeletonCache::getInstance().clear();
        files.setResourceRoot(skeletonDir());
        files.clearSearchPaths();
        // Real emitters and the real font (a font once missing stays missing for the whole process);
        // sheets, sounds and skeletons other than the fixtures stay missing.
        files.addSearchPath(QM_RESOURCES "/particles");
        files.addSearchPath(QM_RESOURCES);
        // The shapes the loading scene reads at start-up; the result scene needs them.
        GB2ShapeCache* shapes = GB2ShapeCache::sharedGB2ShapeCache();
        shapes->reset();
        shapes->addShapesWithFile(QM_RESOURCES "/physSheet.plist");
        GlobalManager::resetForTests();
        GlobalManager::getInstance()->rescueCount = rescueCount;
        if (prepare) prepare(GlobalManager::getInstance());
        srand48(seed);
        qe::Director* d = qe::Director::getInstance();
        qe::View* view = qe::NullView::create("test", 2272, 1536);
        view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
        d->setOpenGLView(view);
        scene = GameScene::createScene();
        d->runWithScene(scene);
        game = dynamic_cast<GameScene*>(scene->getChildren().at(0));
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::SkeletonCache::getInstance().clear();
        GB2ShapeCache::sharedGB2ShapeCache()->reset();
        if (rootSaved && !savedRoot.empty()) qe::FileUtils::getInstance().setResourceRoot(savedRoot);
        qe::setLogLevel(qe::LogLevel::Info);
    }

    void frame() { qe::Director::getInstance()->mainLoop(kDt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    qe::EventDispatcher* touches() { return qe::Director::getInstance()->getEventDispatcher(); }
    std::vector<std::string>& audioCalls() { return static_cast<qe::SilentBackend&>(qe::AudioEngine::getInstance().backend()).calls(); }
    int effectsPlayed(const std::string& prefix) {
        int n = 0;
        for (const std::string& c : audioCalls())
            if (c.rfind("playEffect", 0) == 0 && c.find(prefix) != std::string::npos) ++n;
        return n;
    }
    // A creature made the way the cannon makes one, without a shot.
    PlayerNode* addCreature(b2Vec2 at, int kind) {
        auto* p = new PlayerNode;
        game->players.push_back(p);
        p->create(game->world, game->gameLayer, at);
        p->kind = kind;
        p->age = 1;  // past its launch window
        return p;
    }
    // Stops the cannon for tests that place creatures themselves.
    void holdCannon() { game->shotTimer = -1000; }

    qe::Scene* scene = nullptr;
    GameScene* game = nullptr;
    std::string savedRoot;
    bool rootSaved = false;
};

}  // namespace gametest
