#include "Autoplay.h"

#include <algorithm>
#include <cmath>

#include "DeathScene.h"
#include "GameScene.h"
#include "MenuScene.h"
#include "PlayerNode.h"
#include "ShopScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"

namespace {

const float kGravity = 9.0f;
// Body height at which a creature's box (half-extent 0.0975 m) meets the pillow's line at 0.525 m.
const float kContactY = 0.525f + 0.0975f;
// The pillow covers this far either side of its centre.
const float kPillowHalf = 0.2775f;

float designWidth() { return qe::Director::getInstance()->getWinSize().width; }
qe::EventDispatcher* touches() { return qe::Director::getInstance()->getEventDispatcher(); }

// Frames a screen is looked at before its button is tapped.
const int kLookFrames = 30;

// What the player does outside a run: in the menu it taps play, except that every second menu it
// first opens the shop and taps back; in the result scene it taps continue once the panel shows it.
// The player is a singleton, so this is its state.
struct ScreenPlay {
    const qe::Node* screen = nullptr;  // the layer of the screen being looked at
    bool lastWasShop = false;
    int menusSeen = 0;
    bool shopVisited = false;
    int waited = 0;
    int tapId = -1;  // a finger down last frame, lifted this one
    qe::Vec2 tapAt;
};
ScreenPlay screens;

// The layer of the running scene when no transition runs.
qe::Node* runningLayer() {
    qe::Director* director = qe::Director::getInstance();
    qe::Scene* running = director->getRunningScene();
    if (!running || director->isInTransition() || running->getChildren().empty()) return nullptr;
    return running->getChildren()[0];
}

// Where to tap a button, if it can take a tap now.
bool tapPoint(const qe::Node* node, qe::Vec2& at) {
    auto* button = dynamic_cast<const qe::ui::Button*>(node);
    if (!button || !button->isVisibleInTree() || !button->isEnabled()) return false;
    qe::Size s = button->getContentSize();
    at = button->convertToWorldSpace(qe::Vec2(s.width / 2, s.height / 2));
    return true;
}

}  // namespace

Autoplay& Autoplay::instance() {
    static Autoplay player;
    return player;
}

Autoplay::Autoplay() : rng_(20240611u) {}

void Autoplay::reset(uint32_t seed) {
    screens = ScreenPlay();
    rng_.seed(seed);
    nextId_ = 7000;
    scene_ = nullptr;
    heldId_ = -1;
    heldSide_ = 0;
    tapId_ = -1;
    cooldown_ = 0;
    resumeTapId_ = -1;
}

Autoplay::Landing Autoplay::predictLanding(float x, float y, float vx, float vy) {
    Landing l;
    float above = y - kContactY;
    float disc = vy * vy + 2 * kGravity * above;
    if (disc < 0) return l;
    float t = (vy + std::sqrt(disc)) / kGravity;
    if (t < 0) return l;
    l.lands = true;
    l.time = t;
    l.x = x + vx * t;
    return l;
}

void Autoplay::frame(unsigned frameIndex) {
    frame_ = frameIndex;
    qe::Director* director = qe::Director::getInstance();
    qe::Scene* running = director->getRunningScene();
    GameScene* game = nullptr;
    if (running && !director->isInTransition() && !running->getChildren().empty())
        game = dynamic_cast<GameScene*>(running->getChildren()[0]);
    if (game != scene_) {
        // A new scene: whatever was held belonged to the old one (a transition cancels it anyway).
        heldId_ = -1;
        heldSide_ = 0;
        tapId_ = -1;
        cooldown_ = 0;
        resumeTapId_ = -1;
        scene_ = game;
    }
    if (!game) {
        playScreens();
        return;
    }
    if (game->gameOver) {
        lift();
        return;
    }
    if (game->paused || resumeTapId_ >= 0) {
        resumeFromPause(game);
        return;
    }
    if (game->tutorialActive)
        playTutorial(game);
    else
        playGame(game);
}

void Autoplay::playScreens() {
    if (screens.tapId >= 0) {
        touch(false, screens.tapId, screens.tapAt);
        screens.tapId = -1;
        return;
    }
    qe::Node* layer = runningLayer();
    if (layer != screens.screen) {
        auto* menu = dynamic_cast<MenuScene*>(layer);
        if (menu && !screens.lastWasShop) {
            ++screens.menusSeen;
            screens.shopVisited = false;
        }
        if (layer) screens.lastWasShop = dynamic_cast<ShopScene*>(layer) != nullptr;
        screens.screen = layer;
        screens.waited = 0;
    }
    if (!layer || ++screens.waited < kLookFrames) return;
    const qe::Node* target = nullptr;
    if (auto* menu = dynamic_cast<MenuScene*>(layer)) {
        if (menu->entering) return;
        bool visitShop = screens.menusSeen % 2 == 0 && !screens.shopVisited;
        target = menu->getChildByName(visitShop ? "shopButton" : "playButton");
        if (visitShop) screens.shopVisited = true;
    } else if (dynamic_cast<ShopScene*>(layer)) {
        target = layer->getChildByName("backButton");
    } else if (auto* death = dynamic_cast<DeathScene*>(layer)) {
        target = death->continueButton;
    }
    qe::Vec2 at;
    if (!tapPoint(target, at)) return;
    screens.tapId = nextId_++;
    screens.tapAt = at;
    touch(true, screens.tapId, at);
    screens.waited = 0;
}

void Autoplay::resumeFromPause(GameScene* game) {
    if (resumeTapId_ >= 0) {
        touch(false, resumeTapId_, resumeAt_);
        resumeTapId_ = -1;
        return;
    }
    // What was held went with the pause.
    heldId_ = -1;
    heldSide_ = 0;
    tapId_ = -1;
    if (!tapPoint(game->resumeButton, resumeAt_)) return;
    resumeTapId_ = nextId_++;
    touch(true, resumeTapId_, resumeAt_);
}

void Autoplay::playTutorial(GameScene* game) {
    float w = designWidth();
    if (tapId_ >= 0) {
        touch(false, tapId_, qe::Vec2(tapX_, 400));
        tapId_ = -1;
        cooldown_ = 6;
        return;
    }
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    lift();
    std::uniform_real_distribution<float> jitter(-150, 150);
    if (game->tutorialStep == 1)
        tapX_ = w * 0.75f + jitter(rng_);
    else if (game->tutorialStep == 2)
        tapX_ = w * 0.25f + jitter(rng_);
    else
        return;
    tapId_ = nextId_++;
    touch(true, tapId_, qe::Vec2(tapX_, 400));
}

float Autoplay::chooseTarget(GameScene* game) {
    float w = designWidth();
    float minX = 0.9f, maxX = (w - 375) / 500;
    float ledge = (w - 253.125f) / 500;  // where the safe ledge's top begins
    float px = game->pillowBody->GetPosition().x;
    // Pillow speed in metres per second of physics time (the world runs at 0.9 of scaled time).
    float reach = 6.25f / 0.9f;

    bool found = false, foundReachable = false;
    float bestTime = 1e9f, bestX = px;
    float foxTime = 1e9f, foxX = 0;
    for (PlayerNode* p : game->players) {
        if (p->age < 0.25f) continue;  // still being pushed out of the cannon
        b2Vec2 pos = p->body->GetPosition();
        b2Vec2 vel = p->body->GetLinearVelocity();
        Landing l = predictLanding(pos.x, pos.y, vel.x, vel.y);
        if (!l.lands) continue;
        if (p->kind == 2) {
            if (l.time < foxTime) {
                foxTime = l.time;
                foxX = l.x;
            }
            continue;
        }
        if (l.x > ledge - 0.02f || l.x < 0.45f) continue;  // comes down on a ledge
        float at = std::min(std::max(l.x, minX), maxX);
        bool reachable = std::fabs(at - px) - kPillowHalf * 0.6f <= reach * l.time;
        if ((reachable && !foundReachable) || (reachable == foundReachable && l.time < bestTime)) {
            found = true;
            foundReachable = foundReachable || reachable;
            bestTime = l.time;
            bestX = at;
        }
    }
    if (found) return bestX;
    // Nothing to catch: keep clear of the next fox, otherwise wait where shots tend to come down.
    if (foxTime < 1e8f && std::fabs(foxX - px) < kPillowHalf + 0.25f) {
        float away = foxX < px ? foxX + 0.8f : foxX - 0.8f;
        if (away < minX || away > maxX) away = foxX < px ? foxX - 0.8f : foxX + 0.8f;
        return std::min(std::max(away, minX), maxX);
    }
    return std::min(std::max(1.9f, minX), maxX);
}

void Autoplay::playGame(GameScene* game) {
    float target = chooseTarget(game);
    float px = game->pillowBody->GetPosition().x;
    float d = target - px;
    // Distance the pillow glides once the finger lifts: speed ramps down at 8 per second.
    float speed = game->pillowSpeed * 6.25f * game->timeScale;
    float glide = speed * game->pillowSpeed / 16 + speed / 60;
    bool towards = !game->braking && (game->movingRight == (d > 0));
    // Small errors are left to the glide rather than chased back and forth every frame.
    bool settling = game->braking && game->pillowSpeed > 0 && std::fabs(d) < 0.1f;
    if (std::fabs(d) < 0.04f || settling || (towards && std::fabs(d) <= glide))
        hold(0);
    else
        hold(d > 0 ? 1 : -1);
}

void Autoplay::hold(int side) {
    if (side == heldSide_) return;
    lift();
    if (side != 0) press(side);
}

void Autoplay::press(int side) {
    float w = designWidth();
    std::uniform_real_distribution<float> jitter(-200, 200);
    float x = side > 0 ? w * 0.75f + jitter(rng_) : w * 0.25f + jitter(rng_);
    heldId_ = nextId_++;
    heldSide_ = side;
    touch(true, heldId_, qe::Vec2(x, 500));
}

void Autoplay::lift() {
    if (heldId_ < 0) return;
    float w = designWidth();
    touch(false, heldId_, qe::Vec2(heldSide_ > 0 ? w * 0.75f : w * 0.25f, 500));
    heldId_ = -1;
    heldSide_ = 0;
}

void Autoplay::touch(bool down, int id, qe::Vec2 at) {
    if (recorder_) recorder_(down ? "down" : "up", frame_, id, at);
    if (down)
        touches()->touchBegan(id, at);
    else
        touches()->touchEnded(id, at);
}
