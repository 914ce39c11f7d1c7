// What a run tells the player in words, and where its effects show: the goal beside the tutorial's
// hands, the one-time fox hint, the splash and word of a fall, and every effect kept whole inside the
// visible screen. None of it draws from the run's random stream or touches a body: a run plays out
// the same with or without them.
#include <algorithm>

#include "Backdrop.h"
#include "GameScene.h"
#include "GameTexts.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "RecordsScene.h"
#include "ReplayPlayback.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"

namespace {

// The burrow on the right ledge, in design points (the arena's art puts it there on every shape).
const qe::Vec2 kBurrow(2167, 336);
// A word's margin from the screen's edges.
const float kMargin = 40;

qe::Label* makeWord(const char* text, float size) {
    qe::Label* word = qe::Label::createWithTTF(text, "HEADTH__.TTF", size);
    word->enableShadow(qe::Color4B(40, 30, 60, 200), qe::Size(4, -4));
    return word;
}

}  // namespace

// The centre of a box of half-size half placed as near at as it can be with all of it on the screen,
// in the world coordinates of the HUD (which never moves).
qe::Vec2 GameScene::insideScreen(qe::Vec2 at, qe::Size half) {
    qe::Rect v = tq::VisibleRect();
    float x0 = v.minX() + half.width, x1 = v.maxX() - half.width;
    float y0 = v.minY() + half.height, y1 = v.maxY() - half.height;
    float mx = (v.minX() + v.maxX()) / 2, my = (v.minY() + v.maxY()) / 2;
    return qe::Vec2(x0 > x1 ? mx : std::clamp(at.x, x0, x1), y0 > y1 ? my : std::clamp(at.y, y0, y1));
}

void GameScene::createTutorialGoal() {
    tutorialGoal = makeWord(texts::kTutorialGoal, 84);
    tutorialGoal->setName("tutorialGoal");
    tutorialGoal->setAnchorPoint(qe::Vec2(1, 0.5f));
    hudLayer->addChild(tutorialGoal, 5);
    // The arrow of the creatures' pointers, bobbing above the burrow.
    goalPointer = qe::Sprite::createWithSpriteFrameName("pointer.png");
    goalPointer->setName("tutorialPointer");
    goalPointer->setAnchorPoint(qe::Vec2(0.5f, 1));
    goalPointer->setRotation(180);  // its tip, at the anchor, points down
    goalPointer->setScale(0.8f);
    hudLayer->addChild(goalPointer, 5);
    placeTutorialGoal();
}

// The arrow points down at the burrow, or as near as the screen shows; the words end above it.
void GameScene::placeTutorialGoal() {
    if (!tutorialGoal) return;
    goalPointer->stopAllActions();
    // The arrow is 128 x 160 points and bobs 40 up from its place.
    qe::Vec2 box = insideScreen(kBurrow + qe::Vec2(0, 80 + 100), qe::Size(64 + kMargin, 100));
    qe::Vec2 tip = box - qe::Vec2(0, 100);
    goalPointer->setPosition(tip);
    qe::Size word = tutorialGoal->getContentSize();
    qe::Vec2 centre = insideScreen(qe::Vec2(tip.x + 60 - word.width / 2, tip.y + 340),
                                   qe::Size(word.width / 2 + kMargin, word.height / 2 + kMargin));
    tutorialGoal->setPosition(centre.x + word.width / 2, centre.y);
    goalPointer->runAction(qe::RepeatForever::create(qe::Sequence::create(
        qe::EaseInOut::create(qe::MoveBy::create(0.5f, qe::Vec2(0, 40)), 2),
        qe::EaseInOut::create(qe::MoveBy::create(0.5f, qe::Vec2(0, -40)), 2))));
}

void GameScene::hideTutorialGoal() {
    for (qe::Node* n : {static_cast<qe::Node*>(tutorialGoal), static_cast<qe::Node*>(goalPointer)}) {
        if (!n) continue;
        n->stopAllActions();
        n->runAction(qe::Sequence::create(qe::FadeTo::create(0.5f, 0), qe::RemoveSelf::create()));
    }
    tutorialGoal = nullptr;
    goalPointer = nullptr;
}

// The first fox a player ever meets gets its hint once it comes out of the cannon; the store keeps
// that it was seen, so no later run shows it again.
void GameScene::noticeFox(PlayerNode* fox) {
    GlobalManager* gm = GlobalManager::getInstance();
    if (gm->foxHintSeen || foxHint || !fox->rootNode->isVisible()) return;
    gm->foxHintSeen = true;
    hintedFox = fox;
    foxHint = makeWord(texts::kFoxHint, 84);
    foxHint->setName("foxHint");
    hudLayer->addChild(foxHint, 5);
    foxHint->runAction(qe::Sequence::create(qe::DelayTime::create(3.0f), qe::FadeTo::create(0.5f, 0),
                                            qe::CallFunc::create([this] { dropFoxHint(); })));
    followFox();
}

// The hint rides above its fox, whole on the screen; it stays where it was once the fox is gone.
void GameScene::followFox() {
    if (!foxHint) return;
    if (std::find(players.begin(), players.end(), hintedFox) == players.end()) hintedFox = nullptr;
    if (!hintedFox) return;
    qe::Vec2 at = gameLayer->convertToWorldSpace(hintedFox->rootNode->getPosition()) + qe::Vec2(0, 200);
    qe::Size word = foxHint->getContentSize();
    foxHint->setPosition(insideScreen(at, qe::Size(word.width / 2 + kMargin, word.height / 2 + kMargin)));
}

void GameScene::dropFoxHint() {
    if (foxHint) foxHint->removeFromParentAndCleanup(true);
    foxHint = nullptr;
    hintedFox = nullptr;
}

// A fall: water thrown up where the creature went in (x in world points), and the word above it.
void GameScene::showMissed(float x) {
    qe::Vec2 where = insideScreen(qe::Vec2(x, 250), qe::Size(120, 0));
    if (qe::ParticleSystem* splash = qe::ParticleSystem::create("splashParticle.plist")) {
        splash->setName("splash");
        splash->setPosition(gameLayer->convertToNodeSpace(where));
        splash->setAutoRemoveOnFinish(true);
        gameLayer->addChild(splash, 20);
    }
    missedWord = makeWord(texts::kMissed, 140);
    missedWord->setName("missed");
    qe::Size word = missedWord->getContentSize();
    missedWord->setPosition(insideScreen(where + qe::Vec2(0, 380), qe::Size(word.width / 2 + kMargin, word.height / 2 + kMargin)));
    missedWord->setScale(0.6f);
    missedWord->runAction(qe::EaseOut::create(qe::ScaleTo::create(0.2f, 1.0f), 2));
    hudLayer->addChild(missedWord, 5);
}

// A watched run says so, with the day it was played, so it is never taken for a new run.
void GameScene::createReplayBadge() {
    std::string date;
    try {
        date = tq::RecordDate(static_cast<int>(std::stol(playback->recording().value("at"))));
    } catch (const std::exception&) {
        // A replay from before its date was kept: the badge alone.
    }
    replayBadge = makeWord((std::string(texts::kReplayBadge) + (date.empty() ? "" : "  " + date)).c_str(), 90);
    replayBadge->setName("replayBadge");
    replayBadge->setTextColor(qe::Color4B(255, 206, 84, 255));
    hudLayer->addChild(replayBadge, 5);
    placeReplayBadge();
}

// Under the counters' row, in the middle of the top edge.
void GameScene::placeReplayBadge() {
    if (replayBadge) replayBadge->setPosition(tq::GetAlignPointsNonMenu().top - qe::Vec2(0, 300));
}
