// Pausing a run: the HUD's pause button, back, P, a pad's start, losing focus and going to the
// background stop everything under the run's layers and show the pause overlay, which stays live.
// Only the player resumes; "quit run", once confirmed, leaves the run without a death.
#include "SceneResidency.h"
#include "GameScene.h"
#include "Backdrop.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "MenuScene.h"
#include "SoundSettings.h"
#include "GameTexts.h"
#include "PlateButton.h"
#include "SettingsPanel.h"
#include <cstdio>
#include <string>

#include "PlayerNode.h"
#include "ReplayPlayback.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/InputEvent.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"

namespace {

const int kPauseLayerZ = 1000;
const qe::Color3B kInk(86, 63, 22);

// Pauses or resumes node and everything under it: actions, updates, scheduled callbacks, particles,
// skeletons and touch listeners.
void setTreePaused(qe::Node* node, bool paused) {
    if (paused)
        node->pause();
    else
        node->resume();
    for (qe::Node* child : node->getChildren()) setTreePaused(child, paused);
}

}  // namespace

// One line of what a pause must keep: the counters, the clock, the cannon's timer, every creature.
std::string GameScene::describeRun() const {
    char buf[256];
    std::snprintf(buf, sizeof buf, "score %d nuts %d shots %d tutorial %d elapsed %.5f shotTimer %.5f pillow %.3f creatures %zu",
                  score, nutsCollected, shotCount, tutorialStep, elapsedTime, shotTimer,
                  pillowBody ? pillowBody->GetPosition().x : 0.0f, players.size());
    std::string out = buf;
    for (const PlayerNode* p : players) {
        if (!p->body) continue;
        b2Vec2 at = p->body->GetPosition(), v = p->body->GetLinearVelocity();
        std::snprintf(buf, sizeof buf, " (%.4f %.4f %.4f %.4f)", at.x, at.y, v.x, v.y);
        out += buf;
    }
    return out;
}

void GameScene::createPauseButton() {
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    // A watched run cannot pause: its button stops watching.
    if (playback) {
        pauseButton = qe::ui::Button::create("backBtn.png", "backBtn_sel.png", "backBtn.png");
        pauseButton->setName("backButton");
        pauseButton->setMinTouchSize(tq::kFingerSize);
        pauseButton->setAnchorPoint(qe::Vec2(0, 1));
        pauseButton->setPosition(qe::Vec2(a.topLeft.x + 40, a.topLeft.y - 40));
        pauseButton->addTouchEventListener([this](qe::Ref*, qe::ui::TouchEventType t) {
            if (t == qe::ui::TouchEventType::ENDED && playback) playback->finish(tq::ReplayPlayback::End::Stopped);
        });
        hudLayer->addChild(pauseButton, 0);
        createReplayBadge();
        return;
    }
    pauseButton = qe::ui::Button::create("emptyLabel_2.png", "emptyLabel_2.png", "emptyLabel_2.png");
    pauseButton->setName("pauseButton");
    pauseButton->setScale(0.55f);
    // A small plate in the corner, but a finger's touch area.
    pauseButton->setMinTouchSize(tq::kFingerSize);
    pauseButton->setAnchorPoint(qe::Vec2(0, 1));
    pauseButton->setPosition(qe::Vec2(a.topLeft.x + 40, a.topLeft.y - 40));
    pauseButton->setTitleFontName("HEADTH__.TTF");
    pauseButton->setTitleFontSize(150);
    pauseButton->setTitleColor(kInk);
    pauseButton->setTitleText("II");
    pauseButton->addTouchEventListener([this](qe::Ref*, qe::ui::TouchEventType t) {
        if (t == qe::ui::TouchEventType::ENDED) pauseRun();
    });
    hudLayer->addChild(pauseButton, 0);
}

bool GameScene::canPause() const { return !playback && !paused && !gameOver && !resultShown && isRunning() && isTransitionFinished(); }

bool GameScene::pauseRun() {
    if (!canPause()) return false;
    paused = true;
    // The player let go of everything: held fingers, keys and directions end as lifts.
    qe::Director::getInstance()->getEventDispatcher()->liftAllTouches();
    pause();
    setTreePaused(backgroundLayer, true);
    setTreePaused(gameLayer, true);
    setTreePaused(hudLayer, true);
    showPauseOverlay();
    // Nobody plays a paused run: the screen may dim and lock again.
    qe::DeviceServices::getInstance().setKeepAwake(false);
    QE_LOGI(gamelog::kGame, "paused: %s", describeRun().c_str());
    return true;
}

void GameScene::resumeRun() {
    if (!paused) return;
    QE_LOGI(gamelog::kGame, "resumed: %s", describeRun().c_str());
    paused = false;
    if (pauseLayer) pauseLayer->removeFromParent();
    pauseLayer = nullptr;
    resumeButton = nullptr;
    setTreePaused(backgroundLayer, false);
    setTreePaused(gameLayer, false);
    setTreePaused(hudLayer, false);
    resume();
    qe::DeviceServices::getInstance().setKeepAwake(true);
}

// The run is abandoned: no death, no best score, no result scene. What it counted (rescues, nuts
// caught) is already in the game state, and the menu's save stores it.
void GameScene::backToMenu() {
    if (!paused || resultShown) return;
    resultShown = true;
    qe::Director::getInstance()->replaceScene(MenuScene::createScene());
}

// The dimming covers the whole screen, whatever its shape.
void GameScene::coverPauseDim() {
    auto* dim = pauseLayer ? dynamic_cast<qe::Sprite*>(pauseLayer->getChildByName("pauseDim")) : nullptr;
    if (!dim) return;
    qe::Rect v = tq::VisibleRect();
    dim->setPosition(v.origin.x + v.size.width / 2, v.origin.y + v.size.height / 2);
    qe::Size s = dim->getContentSize();
    if (s.width > 0 && s.height > 0) dim->setScale(v.size.width / s.width + 0.1f, v.size.height / s.height + 0.1f);
}

void GameScene::showPauseOverlay() {
    // Its quit leads to the menu, whose backdrop is not kept during play.
    tq::KeepMenuReachable();
    qe::Size win = qe::Director::getInstance()->getWinSize();
    float W = win.width, H = win.height;
    pauseLayer = qe::Layer::create();
    pauseLayer->setName("pauseLayer");
    addChild(pauseLayer, kPauseLayerZ);

    qe::Sprite* dim = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    dim->setName("pauseDim");
    dim->setOpacity(170);
    pauseLayer->addChild(dim, 0);
    coverPauseDim();

    qe::Label* title = qe::Label::createWithTTF(texts::kPaused, "HEADTH__.TTF", 200);
    title->setName("pauseTitle");
    title->setPosition(W / 2, H / 2 + 420);
    pauseLayer->addChild(title, 0);

    // The overlay's own buttons, hidden together while the quit is being asked.
    qe::Node* choices = qe::Node::create();
    choices->setName("pauseChoices");
    pauseLayer->addChild(choices, 0);
    const qe::Size size(760, 190);
    resumeButton = tq::CreatePlateButton("resumeButton", texts::kResume, size, 90, [this] { resumeRun(); });
    resumeButton->setPosition(W / 2, H / 2 + 130);
    choices->addChild(resumeButton, 0);
    qe::ui::Button* settings = tq::CreatePlateButton("settingsButton", texts::kSettings, size, 90, [this] {
        if (pauseLayer && !pauseLayer->getChildByName("settingsPanel"))
            if (SettingsPanel* panel = SettingsPanel::create()) pauseLayer->addChild(panel, 10);
    });
    settings->setPosition(W / 2, H / 2 - 110);
    choices->addChild(settings, 0);
    qe::ui::Button* quit = tq::CreatePlateButton("quitRunButton", texts::kQuitRun, size, 90, [this] { askQuitRun(true); });
    quit->setPosition(W / 2, H / 2 - 350);
    choices->addChild(quit, 0);

    // Leaving loses the run, so it is asked once more.
    qe::Node* ask = qe::Node::create();
    ask->setName("quitRunAsk");
    ask->setVisible(false);
    pauseLayer->addChild(ask, 0);
    qe::Label* question = qe::Label::createWithTTF(texts::kQuitRunQuestion, "HEADTH__.TTF", 100);
    question->setName("quitRunQuestion");
    question->setPosition(W / 2, H / 2 + 130);
    ask->addChild(question, 0);
    qe::ui::Button* yes = tq::CreatePlateButton("quitRunYes", texts::kQuitRunYes, qe::Size(600, 190), 90,
                                                [this] { backToMenu(); });
    yes->setPosition(W / 2 - 340, H / 2 - 150);
    ask->addChild(yes, 0);
    qe::ui::Button* no = tq::CreatePlateButton("quitRunNo", texts::kQuitRunNo, qe::Size(600, 190), 90,
                                               [this] { askQuitRun(false); });
    no->setPosition(W / 2 + 340, H / 2 - 150);
    ask->addChild(no, 0);
}

void GameScene::askQuitRun(bool ask) {
    if (!pauseLayer) return;
    pauseLayer->getChildByName("pauseChoices")->setVisible(!ask);
    pauseLayer->getChildByName("quitRunAsk")->setVisible(ask);
}

bool GameScene::quitRunAsked() const {
    const qe::Node* ask = pauseLayer ? pauseLayer->getChildByName("quitRunAsk") : nullptr;
    return ask && ask->isVisible();
}

void GameScene::controlPressed(const qe::Control& c) {
    using K = qe::Control::Kind;
    // Watching a run: back stops watching; nothing else reaches the run.
    if (playback) {
        if (c.kind == K::Back) playback->finish(tq::ReplayPlayback::End::Stopped);
        return;
    }
    switch (c.kind) {
    case K::Back:
        // Back presses the button that is there: pause on the HUD, resume on the overlay, back on the
        // settings over it; while the quit is asked it keeps playing.
        if (paused) {
            qe::Node* panel = pauseLayer ? pauseLayer->getChildByName("settingsPanel") : nullptr;
            if (panel) {
                if (auto* back = dynamic_cast<qe::ui::Button*>(panel->getChildByName("settingsBack"))) back->press();
            } else if (quitRunAsked()) {
                askQuitRun(false);
            } else if (resumeButton) {
                resumeButton->press();
            }
        } else if (pauseButton) {
            pauseButton->press();
        }
        break;
    case K::Pause:
        if (paused) {
            if (pauseLayer && !pauseLayer->getChildByName("settingsPanel") && !quitRunAsked()) resumeRun();
        } else
            pauseRun();
        break;
    case K::Main:
        if (paused && resumeButton && !pauseLayer->getChildByName("settingsPanel")) resumeButton->press();
        break;
    case K::Mute: break;
    case K::Scroll: break;
    }
}
