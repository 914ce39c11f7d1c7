#include "engine/scene/Transition.h"

#include "engine/base/Assert.h"

namespace qe {

TransitionScene::~TransitionScene() { finish(); }

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    QE_ASSERT(scene, "transition: null incoming scene");
    if (!Scene::init()) return false;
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

void TransitionScene::finish() {
    if (in_) in_->release();
    if (out_) out_->release();
    in_ = nullptr;
    out_ = nullptr;
}

void TransitionScene::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) {
    if (!isVisible()) return;
    drawTransition(renderer, parentTransform);
}

TransitionFade* TransitionFade::create(float t, Scene* scene, Color3B color) {
    auto* f = new TransitionFade();
    if (!f->initWithDuration(t, scene)) {
        delete f;
        return nullptr;
    }
    f->color_ = color;
    f->autorelease();
    return f;
}

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    auto* f = new TransitionCrossFade();
    if (!f->initWithDuration(t, scene)) {
        delete f;
        return nullptr;
    }
    f->autorelease();
    return f;
}

}  // namespace qe
