// The cannon, its shots and their launch force, and the creature thrown back by a fox's crash.
#include "GameScene.h"
#include "PlayerSettings.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "PlayerNode.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/base/Assert.h"
#include "engine/nodes/MotionStreak.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

#include <cmath>
#include <string>

namespace {

// Fires creatures from the cannon and throws one back when a fox is carried out. Both ways of
// making a creature append it to players and store a shootForce; the force acts later, when
// walkPlayer applies it on each step until the creature's age reaches 0.25, and the root node
// stays hidden for as long. generateShootForce serves both and keeps one shared place in the power
// pattern. The order of the random draws is part of the behaviour: moving one changes what every
// later draw in the run yields.
const float kPowerPattern[10] = {900, 1300, 1100, 1300, 900, 1100, 1100, 1300, 1300, 1100};
const char* const kCannons[] = {"cannon", "duck_cannon", "rainbow_cannon"};

qe::SkeletonAnimation* loadSkeleton(const std::string& name) {
    return qe::SkeletonAnimation::createWithFile(name + ".json", tq::atlasName(name), 1);
}

}  // namespace

void GameScene::createCannon() {
    int cannon = state->selectedCannon;
    QE_ASSERT(cannon >= 0 && cannon < 3, "selectedCannon names a cannon of the catalogue");
    cannonSkeleton = loadSkeleton(kCannons[cannon]);
    cannonSkeleton->setPosition(160, 320);
    gameLayer->addChild(cannonSkeleton, 100);
}

void GameScene::createNewActivePlayer() {
    if (gameOver) return;
    shotCount += 1;
    auto* player = new PlayerNode;
    players.push_back(player);
    // The start is in metres: 0.15 and 0.675 are 75 and 337.5 points, close to the cannon's own
    // place at 160, 320.
    player->create(world, gameLayer, b2Vec2(0.15f, 0.67499995f));
    player->shootForce = generateShootForce(false);
    player->rootNode->setVisible(false);
    player->rootNode->setScale(0.78749996f);

    player->kind = 1;
    // Only a 6 makes a fox, one shot in six on average.
    if (tq::RandInt(1, 6) > 5) player->kind = 2;
    // The first shots are never foxes, yet the draw above is still made, so the random stream
    // advances alike for every shot.
    if (shotCount < 5) player->kind = 1;
    bool fox = player->kind == 2;

    qe::SkeletonAnimation* skeleton = loadSkeleton(fox ? "fox" : "zumbit");
    player->rootNode->addChild(skeleton);
    player->setSkeleton(skeleton);
    skeleton->setAnimation(0, "fly", true);
    if (fox) {
        if (qe::ParticleSystem* tail = qe::ParticleSystem::create("kettuParticle.plist")) {
            tail->setPositionType(qe::ParticleSystem::PositionType::Grouped);
            tail->setPosition(90, 150);
            tail->setScale(3.5f);
            skeleton->addChild(tail);
        }
    }

    qe::Sprite* pointer = qe::Sprite::createWithSpriteFrameName(fox ? "pointerFox.png" : "pointer.png");
    pointer->setVisible(false);
    pointer->setAnchorPoint(qe::Vec2(0.5f, 1));
    pointer->setScale(0.5f);
    // The pointer belongs to the HUD layer, not to the creature's node, because updatePointer pins
    // it to the top edge of the screen while the creature flies above.
    hudLayer->addChild(pointer);
    player->pointer = pointer;

    cannonSkeleton->setAnimation(0, "shoot", false);
    // The cannon's recoil is a shake: left out with reduced motion.
    if (!tq::Settings().reducedMotion)
        cannonSkeleton->runAction(qe::Sequence::create(qe::MoveBy::create(0.05f, qe::Vec2(-5, -5)),
                                                       qe::MoveBy::create(0.05f, qe::Vec2(5, 5))));
    if (qe::ParticleSystem* smoke = qe::ParticleSystem::create("savuParticle.plist")) {
        smoke->setPosition(25, 210);
        smoke->setScale(1.5f);
        smoke->setDuration(2);
        // One emitter per shot: once spent it leaves the tree instead of piling up on the cannon.
        smoke->setAutoRemoveOnFinish(true);
        cannonSkeleton->addChild(smoke, -1);
        // The duck cannon, number 1, shows no smoke.
        smoke->setVisible(state->selectedCannon != 1);
    }

    player->streak = qe::MotionStreak::create(0.5f, 12, 45, qe::Color3B(193, 170, 106), "motionTex.png");
    // The trail is a child of the layer, so walkPlayer has to move it along by hand. In return it
    // outlives the creature, and removePlayers can let it fade.
    gameLayer->addChild(player->streak, -1);

    static const char* const sounds[] = {"cannon/pssshs.wav", "cannon/phhgg.wav", "cannon/pssshs.wav",
                                         "cannon/PAMhhhh.wav", "cannon/iyyy.wav"};
    playEffect(sounds[tq::RandInt(0, 4)]);
}

// Returns the push for the next shot, built from shotAngle and the next entry of the power
// pattern. A throw-back gets a fixed force instead, but still takes its two draws and its pattern
// step, so it shifts the power of the shots after it.
b2Vec2 GameScene::generateShootForce(bool throwBack) {
    float angle = tq::DegToRad(shotAngle);
    float power = tq::RandFloat(900, 1300);  // drawn and then replaced: the draw keeps the stream's order
    float jitter = tq::RandFloat(-20, 20);
    // The index steps before it is used and wraps from 9 to 0; the wrap marks the volley as done.
    shotIndex += 1;
    if (shotIndex > 9) {
        shotIndex = 0;
        volleyDone = true;
    }
    power = kPowerPattern[shotIndex] + jitter;
    // The jitter can only pull the extremes inward: 900 with -15 gives 885 and is raised to 900,
    // while 1100 with 12 stays 1112.
    if (power < 900) power = 900;
    if (power > 1300) power = 1300;
    b2Vec2 force(std::cos(angle) * power, std::sin(angle) * power);
    if (shotAngle == 80) {
        // Only the upward part grows, so steep shots fly higher without more sideways push. At
        // index 4 the pattern holds a low 900, which the two factors lift by about 1.29 in all.
        force.y *= 1.17f;
        if (shotIndex == 4) force.y *= 1.1f;
    }
    if (shotAngle == 85) force.y *= 1.25f;
    if (throwBack) force.Set(-300, 500);
    return force;
}

// Runs after the walk over players has ended, since adding to that list during the walk could
// invalidate its iteration.
void GameScene::createRippedPlayer() {
    float w = qe::Director::getInstance()->getWinSize().width;
    auto* player = new PlayerNode;
    players.push_back(player);
    ArenaLines lines = ArenaLines::forDesignWidth(w);
    player->create(world, gameLayer, b2Vec2(lines.throwBackX / 500, 0.67499995f));
    // Kind 3 is never rescued and keeps its leftward flight in the right half. walkPlayer also
    // leaves its animation alone, so the death loop set below goes on. Its fall ends the run like
    // that of a kind 1.
    player->kind = 3;
    player->shootForce = generateShootForce(true);
    player->rootNode->setVisible(false);
    player->rootNode->setScale(0.75f);

    if (qe::ParticleSystem* trail = qe::ParticleSystem::create("veriParticleFly.plist")) {
        trail->setPositionType(qe::ParticleSystem::PositionType::Free);
        trail->setScale(2.0f);
        player->rootNode->addChild(trail);
    }
    qe::SkeletonAnimation* skeleton = loadSkeleton("zumbit");
    player->rootNode->addChild(skeleton);
    player->setSkeleton(skeleton);
    skeleton->setAnimation(0, "death", true);
    skeleton->runAction(qe::RepeatForever::create(qe::RotateBy::create(1, 180)));

    // The blast shows whole on the screen: its word reaches about 300 points from its centre at its
    // largest. Only the picture moves; the thrown-back zumbit starts where the arena says.
    qe::Vec2 exit = gameLayer->convertToWorldSpace(qe::Vec2(lines.blastX, player->body->GetPosition().y * 500));
    qe::Vec2 at = gameLayer->convertToNodeSpace(insideScreen(exit, qe::Size(300, 300)));
    if (qe::ParticleSystem* burst = qe::ParticleSystem::create("veriParticle.plist")) {
        burst->setPosition(at);
        burst->setScale(1.5f);
        burst->setAutoRemoveOnFinish(true);
        gameLayer->addChild(burst, 10);
    }
    qe::Node* explosion = qe::Node::create();
    // describeEffects looks for this name among the layer's children and reports a box of 300
    // points each way around the node.
    explosion->setName("foxBlast");
    explosion->setPosition(at);
    explosion->setScale(3.0f);
    gameLayer->addChild(explosion, 2);
    explosion->runAction(qe::Sequence::create(qe::DelayTime::create(1.5f),
                                              qe::CallFuncN::create([this](qe::Node* n) { blastCallback(n); })));
    qe::SkeletonAnimation* boom = loadSkeleton("explosion");
    explosion->addChild(boom);
    boom->setAnimation(0, "boom", false);

    playEffect("death/blast.wav");
}

void GameScene::blastCallback(qe::Node* node) { node->removeFromParentAndCleanup(true); }
