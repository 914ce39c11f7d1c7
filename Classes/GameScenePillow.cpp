// The pillow on its push motor: its look, the touches that drive it and its motion along its line.
#include "GameScene.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "SkeletonAnimation.h"
#include "engine/base/Assert.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Touch.h"

namespace {

// Builds the pillow with its push motor below it and drives it sideways by touch. createPillow
// hangs both pictures on pillowNode. The touch handlers move nothing themselves: they keep
// movingRight, braking and the count of fingers down. movePillow turns these into a speed and
// shifts the physics body, and updateTrampoline then copies the body's place to the node at 500
// points to the metre. The body therefore decides where the pillow is, and a position set on the
// node alone is overwritten.
struct Motor {
    const char* frame;
    const char* particles;
    bool particlesShown;
};

// The row number is selectedPush, so the order matters: createPillow and tqTouchBegan both treat
// row 3 as the whistle. A new row also needs the bound in createPillow's assertion raised.
const Motor kMotors[] = {
    {"motor.png", "kuplaParticle.plist", true},
    {"pilvi.png", "kuplaParticle.plist", false},
    {"ohjus.png", "ohjusParticle.plist", true},
    {"motor.png", "kuplaParticle.plist", false},
    {"vaahtosammutin.png", "sammutinParticle.plist", true},
    {"motor2.png", "kuplaParticle.plist", true},
};

const char* const kPillows[] = {"pillow", "intia_pillow", "dino_pillow"};

float designWidth() { return qe::Director::getInstance()->getWinSize().width; }

// The anchor point of node in its own coordinates.
qe::Vec2 anchorInNode(const qe::Node* node) {
    const qe::Size& s = node->getContentSize();
    return qe::Vec2(node->getAnchorPoint().x * s.width, node->getAnchorPoint().y * s.height);
}

}  // namespace

void GameScene::createPillow() {
    GlobalManager* gm = state;
    pillowNode = qe::Node::create();
    pillowNode->setPosition(designWidth() / 2, 262.5f);

    int push = gm->selectedPush;
    QE_ASSERT(push >= 0 && push < 6, "selectedPush names a push motor of the catalogue");
    const Motor& motor = kMotors[push];
    motorSprite = qe::Sprite::createWithSpriteFrameName(motor.frame);
    motorSprite->setAnchorPoint(qe::Vec2(0.5f, 0.85f));
    motorSprite->setPosition(0, -30);
    motorSprite->setScale(0.75f);
    pillowNode->addChild(motorSprite);

    if (push == 3) {
        // The sprite stays as a transparent parent: the whistle and the particles are both placed
        // from its anchor.
        motorSprite->setOpacity(0);
        auto* whistle = qe::SkeletonAnimation::createWithFile("pilli.json", tq::atlasName("pilli"), 1);
        // tqTouchBegan finds the whistle by this name, so the two strings must agree.
        whistle->setName("whistle");
        whistle->setPosition(anchorInNode(motorSprite));
        motorSprite->addChild(whistle);
    }
    if (qe::ParticleSystem* bubbles = qe::ParticleSystem::create(motor.particles)) {
        bubbles->setPosition(anchorInNode(motorSprite) - qe::Vec2(0, 55));
        motorSprite->addChild(bubbles, -1);
        bubbles->setVisible(motor.particlesShown);
    }

    int pillow = gm->selectedPillow;
    QE_ASSERT(pillow >= 0 && pillow < 3, "selectedPillow names a pillow of the catalogue");
    std::string name = kPillows[pillow];
    pillowSkeleton = qe::SkeletonAnimation::createWithFile(name + ".json", tq::atlasName(name), 1);
    pillowSkeleton->setScale(0.75f);
    pillowSkeleton->setPosition(0, 15);
    pillowNode->addChild(pillowSkeleton);

    gameLayer->addChild(pillowNode, 0);
}

bool GameScene::tqTouchBegan(qe::Touch* touch, qe::Event* event) {
    braking = false;
    // The newest touch alone picks the side, and the exact middle counts as right. The speed is
    // kept, so a change of side turns the pillow round at the pace it had.
    movingRight = !(touch->getLocation().x < designWidth() / 2);
    if (state->selectedPush == 3) {
        if (auto* whistle = dynamic_cast<qe::SkeletonAnimation*>(motorSprite->getChildByName("whistle")))
            whistle->setAnimation(0, movingRight ? "right" : "left", false);
    }
    touchCount += 1;
    return true;
}

void GameScene::tqTouchMoved(qe::Touch* touch, qe::Event* event) {}

void GameScene::tqTouchEnded(qe::Touch* touch, qe::Event* event) {
    touchCount -= 1;
    // Lifting one of two fingers leaves the pillow running; only the last one starts the brake.
    if (touchCount < 1) braking = true;
    if (tutorialActive) tutorialTouchEnded(touch->getLocation());
}

// The system took the finger: it is lifted as far as the pillow is concerned, but it was no tap.
void GameScene::tqTouchCanceled(qe::Touch* touch, qe::Event* event) {
    touchCount -= 1;
    if (touchCount < 1) braking = true;
}

void GameScene::movePillow(float dt) {
    if (!braking) {
        // The speed is a fraction from 0 to 1. With a scale of 1 it reaches full in 0.125 s, and
        // the brake takes as long.
        pillowSpeed += dt * 8 * pillowSpeedScale;
        if (pillowSpeed > 1) pillowSpeed = 1;
    } else {
        pillowSpeed -= dt * 8 * pillowSpeedScale;
        if (pillowSpeed < 0) pillowSpeed = 0;
    }
    b2Vec2 p = pillowBody->GetPosition();
    // At full speed with both scales at 1, a dt of 0.02 s gives 0.125 m, or 62.5 points.
    float step = dt * 6.25f * pillowSpeedScale * pillowSpeed * timeScale;
    if (!movingRight) {
        p.x -= step;
        if (p.x < 0.9f) p.x = 0.9f;  // ArenaLines::pillowMinX
    } else {
        p.x += step;
        float limit = ArenaLines::forDesignWidth(designWidth()).pillowMaxX / 500;
        if (p.x > limit) p.x = limit;
    }
    // Once the run is over the speed still changes, but the body stays where it was.
    if (!gameOver) pillowBody->SetTransform(p, 0);
}

void GameScene::updateTrampoline(float dt) {
    b2Vec2 p = pillowBody->GetPosition();
    pillowNode->setPosition(p.x * 500, p.y * 500);
    motorSprite->setFlippedX(!movingRight);
}
