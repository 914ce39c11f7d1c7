#pragma once
// A result scene on the real assets (sheets, skeletons, particles, fonts and the shape file of
// Resources/) in a real director, with the silent audio backend and a fresh writable directory
// holding a real save file. The view is a null view unless a test brings an offscreen GL one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DeathScene.h"
#include "GB2ShapeCache-x.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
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

namespace deathtest {

constexpr float kDt = 1.0f / 60;
constexpr float kW = 2272;
constexpr float kH = 1536;
const double kStep = 1.0f / 60;

struct Progress {
    int deaths = 10;
    int best = 20;
    int score = 5;
};

class DeathSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qm-death-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        qe::Director::destroyInstance();
        qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend(4096));
        qe::setLogLevel(qe::LogLevel::Error);
        qe::FileUtils& files = qe::FileUtils::getInstance();
        savedRoot = files.getResourceRoot();
        files.setWritablePath(dir);
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        useTier("HDR", 1.0f);
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(savedRoot);
        qe::setLogLevel(qe::LogLevel::Info);
        std::filesystem::remove_all(dir);
    }

    // The search paths and scale start-up sets for a tier, and the sheets and shapes loading leaves.
    void useTier(const std::string& tier, float scale) {
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(std::string(QM_RESOURCES) + "/");
        for (std::string p : {tier, tier + "/atlas", std::string("spine"), std::string("particles"), std::string("UI"),
                              std::string("audio")})
            files.addSearchPath(p);
        qe::Director::getInstance()->setContentScaleFactor(scale);
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("fallSheet2d.plist");
        qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gameSheet2d.plist");
        GB2ShapeCache::sharedGB2ShapeCache()->reset();
        GB2ShapeCache::sharedGB2ShapeCache()->addShapesWithFile("physSheet.plist");
    }

    // Builds and runs a result scene after a run with progress p; view defaults to a null view.
    void build(Progress p, int kind = 1, long seed = 1, qe::View* view = nullptr) {
        GlobalManager* gm = GlobalManager::getInstance();
        gm->deathCount = p.deaths;
        gm->highScore = p.best;
        gm->lastScore = p.score;
        srand48(seed);
        qe::Director* d = qe::Director::getInstance();
        if (!view) {
            view = qe::NullView::create("death-test", 2272, 1536);
            view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
        }
        d->setOpenGLView(view);
        scene = DeathScene::createScene(kind);
        d->runWithScene(scene);
        death = dynamic_cast<DeathScene*>(scene->getChildren().at(0));
        ASSERT_NE(death, nullptr);
    }

    void frame(float dt = kDt) { qe::Director::getInstance()->mainLoop(dt); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Runs frames until done() holds; false if it never did within limit frames.
    bool runUntil(const std::function<bool()>& done, int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    void tap(qe::Vec2 at) {
        qe::EventDispatcher* touches = qe::Director::getInstance()->getEventDispatcher();
        touches->touchBegan(1, at);
        touches->touchEnded(1, at);
    }
    int effectsPlayed(const std::string& prefix) {
        int n = 0;
        for (const std::string& c : static_cast<qe::SilentBackend&>(qe::AudioEngine::getInstance().backend()).calls())
            if (c.rfind("playEffect", 0) == 0 && c.find(prefix) != std::string::npos) ++n;
        return n;
    }
    std::string runningSceneName() {
        qe::Scene* s = qe::Director::getInstance()->getRunningScene();
        return s ? s->getName() : "";
    }
    // A fixture-less body far from everything: its fall speed counts the world steps.
    b2Body* addProbe() {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(1000, 1000);
        b2Body* probe = death->world->CreateBody(&def);
        b2CircleShape dot;
        dot.m_radius = 0.01f;
        probe->CreateFixture(&dot, 1.0f);
        return probe;
    }
    static int stepsOf(b2Body* probe) {
        return int(std::lround(-probe->GetLinearVelocity().y / (9 * float(kStep))));
    }
    bool touchingGround(PlayerNode* p, int* count = nullptr) {
        int n = 0;
        for (b2ContactEdge* e = p->getBody()->GetContactList(); e; e = e->next)
            if (e->other == death->groundBody && e->contact->IsTouching()) ++n;
        if (count) *count = n;
        return n > 0;
    }

    std::string dir;
    std::string savedRoot;
    qe::Scene* scene = nullptr;
    DeathScene* death = nullptr;
};

}  // namespace deathtest
