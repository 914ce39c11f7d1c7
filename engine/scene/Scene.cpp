/*
 * Sizes a new root node once, at init, from the director's current window size.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace qe {

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
    setAnchorPoint(Vec2(0, 0));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace qe
