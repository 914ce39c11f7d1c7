// A read-only look at the running game for the page and the browser test: which scene runs, the
// frame and its mapping, the run or the result panel, the progress in memory (progress) and what the
// save store holds (store; -1 for a key never saved). Called from JS as
// JSON.parse(UTF8ToString(Module._qm_debug_state())). It changes nothing (but qm_reset_frame_times,
// which starts a new stretch of frame timing).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "DeathScene.h"
#include "GameScene.h"
#include "GlobalManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/KeyValueStore.h"
#include "engine/platform/WebMainLoop.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiTree.h"

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

// The scene the player is in: the top of the stack (the incoming one during a transition).
qe::Scene* currentScene(qe::Director* d) {
    const auto& stack = d->getSceneStack();
    return stack.empty() ? nullptr : stack.back();
}

GameScene* runningGame(qe::Scene* scene) {
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<GameScene*>(scene->getChildren()[0]);
}

std::string viewJson(qe::View* v, qe::Director* d) {
    if (!v) return "null";
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"frameW\":%.1f,\"frameH\":%.1f,\"scale\":%.6f,\"originX\":%.3f,\"originY\":%.3f,"
                  "\"contentScale\":%.3f}",
                  v->getFrameSize().width, v->getFrameSize().height, v->getScale(), v->getVisibleOrigin().x,
                  v->getVisibleOrigin().y, d->getContentScaleFactor());
    return buf;
}

std::string progressJson() {
    GlobalManager* g = GlobalManager::getInstance();
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "\"progress\":{\"rescue\":%d,\"hiscore\":%d,\"killed\":%d,\"nut\":%d},"
                  "\"store\":{\"rescue\":%d,\"hiscore\":%d,\"killed\":%d,\"nut\":%d}",
                  g->rescueCount, g->highScore, g->deathCount, g->nuts, store.getIntegerForKey("rescue", -1),
                  store.getIntegerForKey("hiscore", -1), store.getIntegerForKey("killed", -1),
                  store.getIntegerForKey("nut", -1));
    return buf;
}

std::string gameJson(GameScene* game) {
    if (!game) return "null";
    char buf[384];
    std::snprintf(buf, sizeof buf,
                  "{\"tutorialActive\":%s,\"tutorialStep\":%d,\"players\":%zu,\"shots\":%d,\"score\":%d,"
                  "\"gameOver\":%s,\"paused\":%s,\"movingRight\":%s,\"braking\":%s,\"pillowX\":%.3f}",
                  game->tutorialActive ? "true" : "false", game->tutorialStep, game->players.size(), game->shotCount,
                  game->score, game->gameOver ? "true" : "false", game->paused ? "true" : "false",
                  game->movingRight ? "true" : "false", game->braking ? "true" : "false",
                  game->pillowBody ? game->pillowBody->GetPosition().x : 0.0f);
    return buf;
}

DeathScene* runningDeath(qe::Scene* scene) {
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<DeathScene*>(scene->getChildren()[0]);
}

// The result panel: whether share can be pressed, and where its middle is in design points.
std::string deathJson(DeathScene* death) {
    if (!death || !death->shareButton) return "null";
    qe::ui::Button* b = death->shareButton;
    qe::Vec2 mid = b->convertToWorldSpace(qe::Vec2(b->getContentSize().width / 2, b->getContentSize().height / 2));
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"shareVisible\":%s,\"shareX\":%.1f,\"shareY\":%.1f,\"newHighScore\":%s,\"shareRewarded\":%s}",
                  b->isVisible() ? "true" : "false", mid.x, mid.y, death->newHighScore ? "true" : "false",
                  death->shareRewarded ? "true" : "false");
    return buf;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* qm_debug_state() {
    static std::string out;
    qe::Director* d = qe::Director::getInstance();
    qe::Scene* scene = currentScene(d);
    out = "{\"scene\":" + quoted(scene ? scene->getName() : "") +
          ",\"inTransition\":" + (d->isInTransition() ? "true" : "false") +
          ",\"animating\":" + (d->isAnimating() ? "true" : "false") +
          ",\"frames\":" + std::to_string(d->getTotalFrames()) + ",\"view\":" + viewJson(d->getOpenGLView(), d) +
          ",\"music\":" + (qe::AudioEngine::getInstance().isBackgroundMusicPlaying() ? "true" : "false") +
          ",\"game\":" + gameJson(runningGame(scene)) + ",\"death\":" + deathJson(runningDeath(scene)) + "," +
          progressJson() + "}";
    return out.c_str();
}

// The UI tree of the scene the player is in, as the headless runner's "ui" line writes it: rects in
// design points, so the page can map them onto the canvas, and "safe", the rectangle clear of the
// phone's notch and home bar.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qm_ui_tree() {
    static std::string out;
    qe::Director* d = qe::Director::getInstance();
    qe::Scene* scene = currentScene(d);
    qe::Rect visible(d->getVisibleOrigin(), d->getVisibleSize());
    qe::ui::UiTree tree = qe::ui::UiTree::capture(scene, visible);
    // The part of the screen no notch or home bar covers, in design points like the visible rectangle.
    qe::Vec2 so = d->getSafeOrigin();
    qe::Size ss = d->getSafeSize();
    tree.setSection("safe", {so.x, so.y, ss.width, ss.height});
    qe::View* v = d->getOpenGLView();
    out = tree.toJson(d->getTotalFrames(), scene ? scene->getName() : "", v ? v->getFrameSize() : d->getWinSize()).dump();
    return out.c_str();
}

// How long the frame callbacks took: {"frames", "firstMs", "longestMs", "longestFrame"}, the longest
// after the page's first frame since the start or the last qm_reset_frame_times.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qm_frame_times() {
    static std::string out;
    const qe::WebFrameTimes& t = qe::webFrameTimes();
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"frames\":%u,\"firstMs\":%.1f,\"longestMs\":%.1f,\"longestFrame\":%u}", t.frames,
                  t.firstMs, t.longestMs, t.longestFrame);
    out = buf;
    return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void qm_reset_frame_times() { qe::resetWebFrameTimes(); }
