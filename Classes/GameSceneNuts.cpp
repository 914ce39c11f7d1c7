// Nuts in a run: one every 3 game-seconds while the setting is on, caught by the pillow.
#include "GameScene.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "NutNode.h"
#include "SkeletonAnimation.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/ParticleSystem.h"

#include <cmath>

// Each frame updateNuts ages the timer, drops the nuts and flags the missed or caught ones with
// removeMe; removeNuts then erases and deletes them once the loop is over, so nutNodes never
// shrinks while it is being walked.
void GameScene::createNewNut() {
    auto* nut = new NutNode;
    nutNodes.push_back(nut);
    nut->create(gameLayer);
}

void GameScene::updateNuts(float dt) {
    nutTimer += timeScale * dt;
    // Holding the timer at zero makes the first nut wait a full interval after the tutorial.
    if (tutorialActive) nutTimer = 0;
    if (nutTimer > 3) {
        nutTimer = 0;
        if (state->nutsOn) createNewNut();
    }
    qe::Vec2 pillow = pillowNode->getPosition();
    for (NutNode* nut : nutNodes) {
        qe::Vec2 p = nut->rootNode->getPosition();
        // 500 points per game-second: at timeScale 0.5, a 0.02 s frame drops the nut 5 points.
        p.y -= dt * 500 * timeScale;
        nut->rootNode->setPosition(p);
        if (p.y < -500) nut->removeMe = true;
        // The catch zone is wide but flat: 150 across and 40 above is caught, 60 straight above is
        // not.
        if (tq::distance(p, pillow) < 200 && std::fabs(p.y - pillow.y) < 50) catchNut(nut);
    }
    removeNuts();
}

void GameScene::catchNut(NutNode* nut) {
    nut->removeMe = true;
    nutsCollected += 1;
    state->addNuts(1);
    nutCounter->setAnimation(0, "roll", false);
    nutText->setVisible(false);
    nutText->runAction(qe::Sequence::create(qe::DelayTime::create(0.4f), qe::CallFunc::create([this] { nutCallback(); }),
                                            qe::FadeTo::create(0.1f, 255)));
    if (qe::ParticleSystem* sparkle = qe::ParticleSystem::create("terhoParticle.plist")) {
        sparkle->setPosition(nut->rootNode->getPosition());
        sparkle->setScale(2.0f);
        sparkle->setAutoRemoveOnFinish(true);
        gameLayer->addChild(sparkle);
    }
    static const char* const sounds[] = {"corn/katching1.wav", "corn/piching1.wav", "corn/prup1.wav"};
    playEffect(sounds[tq::RandInt(0, 2)]);
}

void GameScene::removeNuts() {
    for (;;) {
        // erase invalidates iterators, so each removal restarts the search.
        auto it = nutNodes.begin();
        while (it != nutNodes.end() && !(*it)->removeMe) ++it;
        if (it == nutNodes.end()) return;
        NutNode* done = *it;
        nutNodes.erase(it);
        delete done;
    }
}

// Ends the hiding begun in catchNut.
void GameScene::nutCallback() { nutText->setVisible(true); }
