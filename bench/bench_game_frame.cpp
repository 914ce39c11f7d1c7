// Cost of one game-scene frame with 20 creatures in flight: update only (null view), and with drawing
// at the HDR tier into the offscreen GL view when this machine can make one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "GameScene.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/platform/ViewFactories.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kCreatures = 20;

// The HDR tier's search paths and sheets, as start-up and loading set them.
void useHdrAssets() {
    qe::FileUtils& files = qe::FileUtils::getInstance();
    files.clearSearchPaths();
    files.setResourceRoot(QM_RESOURCES);
    for (const char* p : {"HDR", "HDR/atlas", "spine", "particles", "UI", "audio"}) files.addSearchPath(p);
    qe::Director::getInstance()->setContentScaleFactor(1.0f);
    // Frames loaded for an earlier view may hold textures of a context that is gone.
    qe::SpriteFrameCache::getInstance().removeSpriteFrames();
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gameSheet2d.plist");
}

// A running game with the cannon held and kCreatures creatures spread over the arena.
GameScene* startGame(qe::View* view) {
    qe::Director* d = qe::Director::getInstance();
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    d->setOpenGLView(view);
    GlobalManager::resetForTests();
    GlobalManager::getInstance()->rescueCount = 3;
    srand48(1);
    qe::Scene* scene = GameScene::createScene();
    d->runWithScene(scene);
    auto* game = dynamic_cast<GameScene*>(scene->getChildren().at(0));
    for (int i = 0; i < kCreatures; ++i) {
        game->createNewActivePlayer();
        PlayerNode* p = game->players.back();
        p->age = 1;
        p->getBody()->SetTransform(b2Vec2(1.0f + 0.14f * i, 1.5f + 0.05f * i), 0);
        p->getBody()->SetLinearVelocity(b2Vec2(0.3f, 1.5f));
    }
    return game;
}

// Keeps every creature up in the arena so the count stays the same from frame to frame.
void keepInFlight(GameScene* game) {
    game->shotTimer = -1000;
    for (PlayerNode* p : game->players) {
        b2Vec2 at = p->getBody()->GetPosition();
        if (at.y < 1.2f || at.x > 4.0f) {
            p->getBody()->SetTransform(b2Vec2(at.x > 4.0f ? 1.0f : at.x, 2.8f), 0);
            p->getBody()->SetLinearVelocity(b2Vec2(0.3f, 0));
        }
    }
}

void runFrames(benchmark::State& state, GameScene* game) {
    qe::Director* d = qe::Director::getInstance();
    for (int i = 0; i < 60; ++i) {  // warm up: actions, skeletons and streaks reach their steady state
        keepInFlight(game);
        d->mainLoop(kDt);
    }
    for (auto _ : state) {
        keepInFlight(game);
        d->mainLoop(kDt);
    }
    state.counters["creatures"] = static_cast<double>(game->players.size());
}

void BM_GameFrameUpdateOnly(benchmark::State& state) {
    qe::setLogLevel(qe::LogLevel::Error);
    qe::Director::destroyInstance();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    useHdrAssets();
    GameScene* game = startGame(qe::NullView::create("bench", 2272, 1536));
    runFrames(state, game);
    qe::Director::destroyInstance();
}
BENCHMARK(BM_GameFrameUpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_GameFrameWithDrawingHdr(benchmark::State& state) {
    qe::setLogLevel(qe::LogLevel::Error);
    qe::Director::destroyInstance();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    qe::View* view = qe::createOffscreenView("bench", 2272, 1536);
    if (!view) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    useHdrAssets();
    GameScene* game = startGame(view);
    view->release();  // the director holds it now
    runFrames(state, game);
    qe::Director::destroyInstance();
}
BENCHMARK(BM_GameFrameWithDrawingHdr)->Unit(benchmark::kMicrosecond);

}  // namespace
