// The walk over the creatures after each world step: launch push, drift, animations, pointers,
// rescue, exit and fall, and the sweep of finished creatures.
#include "GameScene.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "PlayerNode.h"
#include "PlayerSettings.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/base/DeviceServices.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/MotionStreak.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

void GameScene::updatePlayers(float dt) {
    ripPending = false;

    shotTimer += timeScale * dt;
    if (tutorialActive) shotTimer = 0;
    if (shotTimer > shotInterval) {
        shotTimer = 0;
        createNewActivePlayer();
    }

    for (PlayerNode* player : players) walkPlayer(player, dt);
    removePlayers();
    followFox();
    if (ripPending) createRippedPlayer();
}

void GameScene::walkPlayer(PlayerNode* player, float dt) {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    float w = win.width;
    b2Body* body = player->body;
    qe::Node* root = player->rootNode;

    b2Vec2 bp = body->GetPosition();
    root->setPosition(bp.x * 500, bp.y * 500);
    if (player->streak) player->streak->setPosition(root->getPosition());

    player->age += timeScale * dt * 0.9f;
    if (player->age < 0.25f) {
        body->ApplyForce(player->shootForce, body->GetWorldCenter(), true);
        root->setVisible(false);
    } else {
        root->setVisible(true);
    }

    if (player->kind == 2) noticeFox(player);

    b2Vec2 v = body->GetLinearVelocity();
    if (v.x < 0.2f) {
        v.x = 0.2f;
        // A thrown-back creature keeps its leftward flight while it is in the right half.
        if (player->kind != 3 || root->getPositionX() < w / 2) body->SetLinearVelocity(v);
    }
    if (player->kind != 3 && player->skeleton) {
        if (player->lastVelocity.y >= 0 && v.y < 0) player->skeleton->setAnimation(0, "fall", true);
        if (player->lastVelocity.y < 0 && v.y > 0) player->skeleton->setAnimation(0, "fly", true);
    }
    player->lastVelocity = v;

    if (player->pointer) updatePointer(player);

    ArenaLines lines = ArenaLines::forDesignWidth(w);
    qe::Vec2 at = root->getPosition();
    if (at.x > lines.rescueX && !gameOver && player->kind == 1 && !player->rescued) rescuePlayer(player);
    if (at.x > lines.exitX && !gameOver) {
        player->removeMe = true;
        // A fox carried out blows up: a short buzz where the player has vibration on.
        if (player->kind == 2) {
            ripPending = true;
            tq::Vibrate(40);
        }
    }
    if (at.y < lines.fallY) {
        player->removeMe = true;
        if (player->kind != 2) {
            // A short buzz for the fall that ends the run, where the player has vibration on.
            if (!gameOver) tq::Vibrate(60);
            if (!gameOver) showMissed(gameLayer->convertToWorldSpace(at).x);
            // The run is over; the screen need not stay on through the result scene.
            qe::DeviceServices::getInstance().setKeepAwake(false);
            gameOver = true;
            deathKind = player->kind;
        }
    }
}

// The pointer hangs from the top edge above a creature that is out of sight, smaller the higher it is.
void GameScene::updatePointer(PlayerNode* player) {
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    qe::Vec2 at = player->rootNode->getPosition();
    qe::Sprite* pointer = player->pointer;
    float line = a.top.y + 25;
    pointer->setPosition(at.x, a.top.y);
    float hillX = ArenaLines::forDesignWidth(qe::Director::getInstance()->getWinSize().width).hillX;
    pointer->setVisible(at.y > line && at.x < hillX);
    float r = line / at.y;
    if (r < 0.25f) r = 0.25f;
    if (r > 1) r = 1;
    pointer->setOpacity(static_cast<uint8_t>(r * 255));
    pointer->setScale(r * 0.65f);
}

void GameScene::rescuePlayer(PlayerNode* player) {
    float h = qe::Director::getInstance()->getWinSize().height;
    player->rescued = true;
    score += 1;
    state->rescuePlayer();
    scoreCounter->setAnimation(0, "roll", false);
    scoreText->setVisible(false);
    scoreText->runAction(qe::Sequence::create(qe::DelayTime::create(0.4f),
                                              qe::CallFunc::create([this] { scoreCallback(); }),
                                              qe::FadeTo::create(0.1f, 255)));

    float d = tq::RandFloat(-200, 200);
    qe::Sprite* plusOne = qe::Sprite::createWithSpriteFrameName("plusOne.png");
    // Risen 150 points at its end, it still fits: its box (200 x 160, turned up to 35 degrees) is
    // kept whole inside the screen from its start to its top.
    qe::Vec2 start = gameLayer->convertToWorldSpace(qe::Vec2(player->rootNode->getPositionX(), h / 2 + d));
    qe::Vec2 mid = insideScreen(start + qe::Vec2(0, 75), qe::Size(130, 130 + 75)) - qe::Vec2(0, 75);
    plusOne->setName("plusOne");
    plusOne->setPosition(gameLayer->convertToNodeSpace(mid));
    gameLayer->addChild(plusOne);
    plusOne->setRotation(tq::RandFloat(-35, 35));
    plusOne->runAction(qe::Sequence::create(qe::EaseOut::create(qe::MoveBy::create(1, qe::Vec2(0, 150)), 2),
                                            qe::CallFuncN::create([this](qe::Node* n) { plusOneCallback(n); })));
    plusOne->runAction(qe::ScaleBy::create(1, 0.25f));
    plusOne->runAction(qe::FadeTo::create(1, 120));

    static const char* const sounds[] = {"save/ieeee.wav", "save/imsave.wav", "save/jUp.wav",
                                         "save/ohooj.wav",  "save/oje.wav",    "save/thankyou.wav"};
    playEffect(sounds[tq::RandInt(0, 5)]);
}

void GameScene::removePlayers() {
    for (;;) {
        auto it = players.begin();
        while (it != players.end() && !(*it)->removeMe) ++it;
        if (it == players.end()) return;
        PlayerNode* done = *it;
        players.erase(it);
        // Nothing moves the trail any more: it fades out in its 0.5 s and then leaves the layer, so
        // a long run does not collect one ribbon per shot.
        if (done->streak)
            done->streak->runAction(qe::Sequence::create(qe::DelayTime::create(0.5f), qe::RemoveSelf::create()));
        delete done;
    }
}

void GameScene::scoreCallback() { scoreText->setVisible(true); }

void GameScene::plusOneCallback(qe::Node* node) { node->removeFromParentAndCleanup(true); }
