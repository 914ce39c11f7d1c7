// What the game scene tells the UI tree beyond its widgets: the pillow, the counters and hints, and
// the arena (ledges, pillow line and travel, and the lines of rescue, exit, throw-back and fall) in metres.
#include "GameScene.h"

#include <algorithm>

#include "PlayerNode.h"
#include "SkeletonAnimation.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace {

// The flat top of a static ledge: the highest vertices of its chain, in world metres.
nlohmann::json ledgeTop(const b2Body* body) {
    float top = -1e9f, x0 = 1e9f, x1 = -1e9f;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        auto* chain = dynamic_cast<const b2ChainShape*>(f->GetShape());
        if (!chain) continue;
        for (int i = 0; i < chain->m_count; ++i) top = std::max(top, chain->m_vertices[i].y);
        for (int i = 0; i < chain->m_count; ++i) {
            if (chain->m_vertices[i].y < top - 1e-5f) continue;
            b2Vec2 p = body->GetWorldPoint(chain->m_vertices[i]);
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
        }
    }
    return {{"from", x0}, {"to", x1}, {"top", body->GetPosition().y + top}};
}

qe::Rect unite(const qe::Rect& a, const qe::Rect& b) {
    float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return qe::Rect(x0, y0, x1 - x0, y1 - y0);
}

// A counter: the 192-point dice with its digits and the base picture to its left.
qe::Rect counterRect(const qe::Node* counter) {
    qe::Vec2 at = counter->getParent()->convertToWorldSpace(counter->getPosition());
    float s = counter->getScale();
    qe::Rect dice(at.x - 96 * s, at.y - 96 * s, 192 * s, 192 * s);
    for (const qe::Node* child : counter->getChildren())
        if (dynamic_cast<const qe::Sprite*>(child)) dice = unite(dice, qe::ui::UiTree::worldRect(child));
    return dice;
}

}  // namespace

// The effects a player must see, each with the box it may fill at its largest: the +1, the fox's
// blast with its word and the splash of a fall.
void GameScene::describeEffects(qe::ui::UiTree& tree) const {
    using qe::ui::UiTree;
    for (const qe::Node* n : gameLayer->getChildren()) {
        const std::string& name = n->getName();
        qe::Vec2 at = gameLayer->convertToWorldSpace(n->getPosition());
        if (name == "plusOne") tree.add({name, "effect", "", UiTree::worldRect(n), true, false});
        if (name == "foxBlast") tree.add({name, "effect", "", qe::Rect(at.x - 300, at.y - 300, 600, 600), true, false});
        if (name == "splash") tree.add({name, "effect", "", qe::Rect(at.x - 120, at.y, 240, 440), true, false});
    }
}

void GameScene::describeUi(qe::ui::UiTree& tree) const {
    using qe::ui::UiTree;
    // The pillow: its bouncing line with the cushion above it, and the push motor hanging below.
    qe::Vec2 at = gameLayer->convertToWorldSpace(pillowNode->getPosition());
    qe::Rect cushion(at.x - 150, at.y - 10, 300, 130);
    qe::Rect pillow = motorSprite ? unite(cushion, UiTree::worldRect(motorSprite)) : cushion;
    tree.add({"pillow", "pillow", "", pillow, true, false});
    // The cannon's wheels stand on the ledge top; the barrel rises about 330 points above it.
    qe::Vec2 c = gameLayer->convertToWorldSpace(cannonSkeleton->getPosition());
    tree.add({"cannon", "cannon", "", qe::Rect(c.x - 160, c.y - 40, 320, 370), true, false});
    tree.add({"scoreCounter", "counter", scoreText->getString(), counterRect(scoreCounter), true, false});
    tree.add({"nutCounter", "counter", nutText->getString(), counterRect(nutCounter), true, false});
    for (qe::Sprite* hint : {tutorialLeft, tutorialRight})
        if (hint && hint->isVisible() && hint->getParent())
            tree.add({hint == tutorialLeft ? "tutorialLeft" : "tutorialRight", "hint", "", UiTree::worldRect(hint), true, false});

    if (goalPointer && goalPointer->getParent())
        tree.add({"tutorialPointer", "hint", "", UiTree::worldRect(goalPointer), true, false});
    describeEffects(tree);

    ArenaLines a = ArenaLines::forDesignWidth(qe::Director::getInstance()->getWinSize().width);
    auto m = [](float points) { return points / 500; };
    nlohmann::json arena = {
        {"leftLedge", ledgeTop(leftCliff)},
        {"rightLedge", ledgeTop(rightCliff)},
        {"pillowLine", pillowBody->GetPosition().y},
        {"pillowRange", {m(a.pillowMinX), m(a.pillowMaxX)}},
        {"rescueLine", m(a.rescueX)},
        {"exitLine", m(a.exitX)},
        {"foxBlast", m(a.blastX)},
        {"throwBackStart", {m(a.throwBackX), m(a.throwBackY)}},
        {"fallLine", m(a.fallY)},
    };
    tree.setSection("arena", arena);

    // The run itself, so a tool can tell that it goes on unchanged (across a resize, for example).
    nlohmann::json creatures = nlohmann::json::array();
    for (const PlayerNode* p : players) {
        b2Vec2 body = p->body->GetPosition();
        creatures.push_back({{"kind", p->kind}, {"x", body.x}, {"y", body.y}});
    }
    tree.setSection("run", {{"score", score}, {"shots", shotCount}, {"gameOver", gameOver}, {"creatures", creatures}});
}
