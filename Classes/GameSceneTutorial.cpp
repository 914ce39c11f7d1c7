// The tutorial for new players: tap the right half, then the left half, before the cannon starts.
#include "GameScene.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace {

// Teaches the two touch sides in a fixed order, right and then left, with blinking hints.
// createTutorial shows the hints and sets step 1; tqTouchEnded passes each lifted finger to
// tutorialTouchEnded, which advances the step and finally starts the fade-out. While
// tutorialActive is true, updatePlayers holds the shot timer at zero, so no creature is fired from
// there.
qe::Action* blink() {
    return qe::RepeatForever::create(qe::Sequence::create(qe::FadeTo::create(0.5f, 50), qe::FadeTo::create(0.5f, 255)));
}

}  // namespace

void GameScene::createTutorial() {
    tutorialActive = true;
    tutorialStep = 0;
    // With three or more rescues counted there is nothing to teach: no hint is made and the
    // cannon's timer may run at once.
    if (state->getRescueCount() > 2) {
        tutorialActive = false;
        return;
    }
    tutorialLeft = qe::Sprite::createWithSpriteFrameName("tutorialLeft.png");
    tutorialLeft->setAnchorPoint(qe::Vec2(0, 0));
    tutorialLeft->setPosition(tq::GetAlignPointsNonMenu().bottomLeft);
    tutorialLeft->setOpacity(50);
    hudLayer->addChild(tutorialLeft);
    tutorialRight = qe::Sprite::createWithSpriteFrameName("tutorialRight.png");
    tutorialRight->setAnchorPoint(qe::Vec2(1, 0));
    tutorialRight->setPosition(tq::GetAlignPointsNonMenu().bottomRight);
    hudLayer->addChild(tutorialRight);
    createTutorialGoal();
    tutorialStep = 1;
    tutorialRight->runAction(blink());
}

// Only the place where the finger lifts counts; exactly on the middle line is neither side.
void GameScene::tutorialTouchEnded(qe::Vec2 location) {
    float w = qe::Director::getInstance()->getWinSize().width;
    // A lift on the wrong side changes nothing, and the same hint goes on blinking.
    if (tutorialStep == 1 && location.x > w / 2) {
        tutorialRight->setOpacity(50);
        tutorialRight->stopAllActions();
        tutorialLeft->runAction(blink());
        tutorialStep = 2;
    } else if (tutorialStep == 2 && location.x < w / 2) {
        tutorialLeft->setOpacity(100);
        // The endless blink has to stop here, or it would work against the fade to 0 that follows.
        tutorialLeft->stopAllActions();
        tutorialStep = 3;
        tutorialDoneCallback();
    }
}

void GameScene::tutorialDoneCallback() {
    hideTutorialGoal();
    for (qe::Sprite* hint : {tutorialLeft, tutorialRight}) {
        hint->runAction(qe::Sequence::create(qe::FadeTo::create(0.5f, 0),
                                             qe::CallFuncN::create([this](qe::Node* n) { tutorialNodeCallback(n); })));
    }
}

// Runs once for each of the two hints, which does no harm as it only clears the flag. Shots thus
// wait until the 0.5 s fade is over.
void GameScene::tutorialNodeCallback(qe::Node* node) { tutorialActive = false; }
