// How the transitions look. This plain form shows the scenes without the fading overlay.
#include "engine/scene/Transition.h"

namespace qe {

void TransitionFade::drawTransition(Renderer& renderer, const Affine& parentTransform) {
    Scene* shown = getProgress() < 0.5f && out_ ? out_ : in_;
    if (shown) shown->visit(renderer, parentTransform, 255);
}

void TransitionCrossFade::drawTransition(Renderer& renderer, const Affine& parentTransform) {
    if (out_) out_->visit(renderer, parentTransform, 255);
    if (in_) in_->visit(renderer, parentTransform, 255);
}

}  // namespace qe
