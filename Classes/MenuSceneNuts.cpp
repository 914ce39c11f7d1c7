// Nuts in the menu: one every 15 seconds whatever the setting, falling at 300 points per second, caught
// only within 10 points of the pillow's height.
#include <cmath>

#include "GlobalManager.h"
#include "Helpers.h"
#include "MenuScene.h"
#include "NutNode.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Text.h"

void MenuScene::createNewNut() {
    auto* nut = new NutNode;
    nutNodes.push_back(nut);
    nut->create(this);
}

void MenuScene::updateNuts(float dt) {
    nutTimer += dt;
    // At most one nut is made per frame. The timer restarts from zero, so the time past 15 seconds
    // is not carried over to the next nut.
    if (nutTimer > 15) {
        nutTimer = 0;
        createNewNut();
    }
    qe::Vec2 pillow = trampoline->getPosition();
    for (NutNode* nut : nutNodes) {
        qe::Vec2 p = nut->rootNode->getPosition();
        p.y -= dt * 300;
        nut->rootNode->setPosition(p);
        if (p.y < -500) nut->removeMe = true;
        // Both tests must hold: within 10 points of height, the distance limit allows nearly 200
        // points to either side. At 60 frames per second a nut falls 5 points a frame.
        if (tq::distance(p, pillow) < 200 && std::fabs(p.y - pillow.y) < 10) {
            // Only marked here, because erasing from nutNodes would break the loop running over
            // it; removeNuts() does it afterwards.
            nut->removeMe = true;
            GlobalManager::getInstance()->addNuts(1);
            nutText->setString(tq::StringFromInt(GlobalManager::getInstance()->getNuts()));
            qe::log(qe::LogLevel::Info, gamelog::kMenu, "caught a nut, %d in all", GlobalManager::getInstance()->getNuts());
            if (qe::ParticleSystem* sparkle = qe::ParticleSystem::create("terhoParticle.plist")) {
                sparkle->setPosition(p);
                sparkle->setAutoRemoveOnFinish(true);
                // Added to the layer, not to the nut, which is deleted at the end of this same
                // call.
                addChild(sparkle);
            }
        }
    }
    removeNuts();
}

void MenuScene::removeNuts() {
    // The search starts over after each removal, since erasing invalidates the iterator. It ends
    // when no marked nut is left, and an empty list returns at once.
    for (;;) {
        auto it = nutNodes.begin();
        while (it != nutNodes.end() && !(*it)->removeMe) ++it;
        if (it == nutNodes.end()) return;
        NutNode* done = *it;
        nutNodes.erase(it);
        delete done;
    }
}
