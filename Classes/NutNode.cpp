/*
 * Hangs the nut's picture under an empty root node, so that moving the root carries the nut along
 * while the picture sways on its own.
 */
#include "NutNode.h"

#include "Helpers.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

NutNode::~NutNode() {
    if (rootNode) rootNode->removeFromParentAndCleanup(true);
}

void NutNode::create(qe::Node* layer) {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    rootNode = qe::Node::create();
    layer->addChild(rootNode);
    rootNode->setPosition(tq::RandFloat(0.25f * win.width, 0.75f * win.width), win.height + 200);

    qe::Sprite* nut = qe::Sprite::createWithSpriteFrameName("paranut.png");
    nut->setAnchorPoint(qe::Vec2(0.5f, 0.2f));
    nut->setScale(0.5f);
    rootNode->addChild(nut);
    // RotateTo takes absolute angles, so the sway stays between -8 and 8 degrees, one second each
    // way, and does not drift as it repeats.
    nut->runAction(qe::RepeatForever::create(
        qe::Sequence::create(qe::EaseInOut::create(qe::RotateTo::create(1, -8), 2),
                             qe::EaseInOut::create(qe::RotateTo::create(1, 8), 2))));
}
