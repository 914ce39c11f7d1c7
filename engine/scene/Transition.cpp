/*
 * Keeps two scenes alive while one takes over from the other, and counts time towards the
 * duration. The incoming scene is retained in init and the outgoing one in begin, which must come
 * before advance. Both references are dropped together in finish.
 */
#include "engine/scene/Transition.h"

#include "engine/base/Assert.h"

namespace qe {

TransitionScene::~TransitionScene() { finish(); }

bool TransitionScene::init(float t, Scene* scene) {
    QE_ASSERT(scene, "transition: null incoming scene");
    if (!Scene::init()) return false;
    // A negative duration becomes 0, so the first advance already reports the end.
    duration_ = t > 0 ? t : 0;
    in_ = scene;
    in_->retain();
    return true;
}

void TransitionScene::begin(Scene* outgoing) {
    out_ = outgoing;
    if (out_) {
        out_->retain();
        out_->onExitTransitionDidStart();
    }
    in_->onEnter();
}

bool TransitionScene::advance(float dt) {
    elapsed_ += dt;
    return elapsed_ >= duration_;
}

// Clearing the pointers lets the destructor call this again without a second release.
void TransitionScene::finish() {
    if (in_) in_->release();
    if (out_) out_->release();
    in_ = nullptr;
    out_ = nullptr;
}

// The two scenes are held as members, not children, so the base walk would not draw them.
void TransitionScene::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) {
    if (!isVisible()) return;
    drawTransition(renderer, parentTransform);
}

TransitionFade* TransitionFade::create(float t, Scene* scene, Color3B color) {
    return createAutoreleased<TransitionFade>(t, scene, color);
}

bool TransitionFade::init(float t, Scene* scene, Color3B color) {
    color_ = color;
    return TransitionScene::init(t, scene);
}

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    return createAutoreleased<TransitionCrossFade>(t, scene);
}

}  // namespace qe
