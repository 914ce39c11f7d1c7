// The result panel: retry, continue, share and its two targets, and the score counter.
#include "DeathScene.h"
#include "engine/scene/InputEvent.h"
#include "engine/ui/Button.h"

#include "GameScene.h"
#include "GameTexts.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "MenuScene.h"
#include "SkeletonAnimation.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using qe::ui::Button;
using qe::ui::TouchEventType;

// Builds the controls into guiLayer, which must already exist. Continue and share start hidden,
// and screenshotCallback shows them once the picture's file is written. With lockRetry set, retry
// is visible but disabled until that same callback.
void DeathScene::createGUI(bool lockRetry) {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    // Adapts a member handler to the button's listener signature. The lambda holds a bare this, so
    // a button must not fire after the scene is gone.
    auto handler = [this](void (DeathScene::*callback)(qe::Ref*, TouchEventType)) {
        return [this, callback](qe::Ref* sender, TouchEventType type) { (this->*callback)(sender, type); };
    };

    continueButton = Button::create("contBtn.png", "contBtn_sel.png", "contBtn.png");
    continueButton->setName("continueButton");
    continueButton->setPosition(880, 250);
    continueButton->addTouchEventListener(handler(&DeathScene::continueCallback));
    continueButton->setVisible(false);
    guiLayer->addChild(continueButton);

    // While locked, the same picture serves as normal and disabled state; screenshotCallback loads
    // the usual set again when it enables the button.
    const char* retryPicture = lockRetry ? "retryBtn_dis.png" : "retryBtn.png";
    retryButton = Button::create(retryPicture, "retryBtn_sel.png", retryPicture);
    retryButton->setName("retryButton");
    retryButton->addTouchEventListener(handler(&DeathScene::replayCallback));
    retryButton->setEnabled(!lockRetry);
    // Anchored by its top-left corner, so placeGUI can put it straight on the screen's corner
    // without knowing the picture's size.
    retryButton->setAnchorPoint(qe::Vec2(0, 1));
    guiLayer->addChild(retryButton);

    shareButton = Button::create("shareBtn.png", "shareBtn_sel.png", "shareBtn.png");
    shareButton->setName("shareButton");
    shareButton->setPosition(1398, 250);
    shareButton->addTouchEventListener(handler(&DeathScene::shareCallback));
    shareButton->setVisible(false);
    guiLayer->addChild(shareButton);

    // The two targets sit 100 either side of the middle and stay hidden until shareCallback finds
    // that the device has no share of its own. Both use share's handler, which compares the sender
    // with these pointers.
    facebookButton = Button::create("facebookBtn.png", "facebookBtn_sel.png", "facebookBtn.png");
    facebookButton->setName("facebookButton");
    facebookButton->setPosition(win.width / 2 + 100, 800);
    facebookButton->addTouchEventListener(handler(&DeathScene::shareCallback));
    facebookButton->setVisible(false);
    guiLayer->addChild(facebookButton);

    twitterButton = Button::create("twitterBtn.png", "twitterBtn_sel.png", "twitterBtn.png");
    twitterButton->setName("twitterButton");
    twitterButton->setPosition(win.width / 2 - 100, 800);
    twitterButton->addTouchEventListener(handler(&DeathScene::shareCallback));
    twitterButton->setVisible(false);
    guiLayer->addChild(twitterButton);

    auto* counter = qe::SkeletonAnimation::createWithFile("dice.json", tq::atlasName("dice"), 1.0f);
    // The scale also applies to the children added below: the score text's offset of -15 shows as
    // 11.25 on screen.
    counter->setScale(0.75f);
    scoreCounter = counter;
    guiLayer->addChild(counter);
    auto* scoreText = qe::ui::Text::create(tq::StringFromInt(GlobalManager::getInstance()->lastScore), "HEADTH__.TTF", 100);
    scoreText->setName("score");
    scoreText->setPosition(0, -15);
    counter->addChild(scoreText, 1);
    qe::Sprite* base = qe::Sprite::createWithSpriteFrameName("vorCounterBase.png");
    // The base's right edge lies on the counter's origin, so it extends to the left; z -1 puts it
    // behind the dice and z 1 puts the score in front.
    base->setAnchorPoint(qe::Vec2(1.0f, 0.5f));
    base->setPosition(0, 0);
    counter->addChild(base, -1);
    // Must come last, since placeGUI uses retryButton and scoreCounter unchecked.
    placeGUI();
}

// Runs from screenshotCallback, after createGUI. Without a new best, newBestText stays null and
// placeGUI passes over it.
void DeathScene::showRunSummary() {
    GlobalManager* gm = GlobalManager::getInstance();
    if (newHighScore) {
        newBestText = qe::ui::Text::create(std::string(texts::kNewBest) + " " + tq::StringFromInt(gm->lastScore),
                                           "HEADTH__.TTF", 130);
        newBestText->setName("newBest");
        newBestText->enableGlow(qe::Color4B(255, 200, 0, 255));
        newBestText->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(5, -5), 0);
        guiLayer->addChild(newBestText);
    }
    runNutsText = qe::ui::Text::create(texts::kRunNuts + tq::StringFromInt(gm->lastNuts), "HEADTH__.TTF", 70);
    runNutsText->setName("runNuts");
    runNutsText->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(4, -4), 0);
    // Anchored at the right, so a longer number grows to the left, away from the screen's edge.
    runNutsText->setAnchorPoint(qe::Vec2(1, 0.5f));
    guiLayer->addChild(runNutsText);
    // Gives the new texts their positions; retry and the counter merely get theirs again.
    placeGUI();
}

// Retry hangs from the top-left corner of the screen, the score counter from the top-right one with
// the run's nuts below it; a new best stands above the picture.
void DeathScene::placeGUI() {
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    retryButton->setPosition(a.topLeft);
    scoreCounter->setPosition(a.topRight.x - 200, a.top.y - 120);
    // Both texts are null when createGUI makes its call, hence the checks. The nuts line sits 170
    // below the counter (290 - 120).
    if (runNutsText) runNutsText->setPosition(qe::Vec2(a.topRight.x - 60, a.top.y - 290));
    if (newBestText) newBestText->setPosition(qe::Vec2(a.top.x, a.top.y - 330));
}

void DeathScene::continueCallback(qe::Ref* sender, TouchEventType type) {
    if (type == TouchEventType::ENDED) exitScene();
}

void DeathScene::replayCallback(qe::Ref* sender, TouchEventType type) {
    if (type == TouchEventType::ENDED) replayScene();
}

// The menu scene is built before replaceScene is called, so both scenes exist for a moment.
void DeathScene::exitScene() { qe::Director::getInstance()->replaceScene(MenuScene::createScene()); }

void DeathScene::replayScene() { qe::Director::getInstance()->replaceScene(GameScene::createScene()); }

void DeathScene::controlPressed(const qe::Control& c) {
    // continueButton is null until createGUI has run, and a press before that is ignored.
    if ((c.kind == qe::Control::Kind::Back || c.kind == qe::Control::Kind::Main) && continueButton)
        continueButton->press();
}
