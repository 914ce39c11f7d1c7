// How the transitions look, drawn with the renderer's flat quads and its alpha multiplier.
#include "engine/gfx/Renderer.h"
#include "engine/scene/Transition.h"

namespace qe {

namespace {
uint8_t toByte(float f) { return uint8_t(f <= 0 ? 0 : (f >= 1 ? 255 : f * 255.0f + 0.5f)); }
}  // namespace

// First half: the old scene under a veil of rising opacity; second half: the new one under a veil that
// clears. At the middle the screen is the veil's colour.
void TransitionFade::drawTransition(Renderer& renderer, const Affine& parentTransform) {
    float p = getProgress();
    bool firstHalf = p < 0.5f;
    Scene* shown = firstHalf ? out_ : in_;
    if (shown) shown->visit(renderer, parentTransform, 255);
    float veil = firstHalf ? p * 2.0f : 1.0f - (p - 0.5f) * 2.0f;
    // The veil covers whatever the projection shows, cropped design area or render texture alike.
    renderer.drawSolidRect(Affine::identity(), renderer.getProjectionArea(), Color4B(color_, toByte(veil)));
}

// The new scene is drawn over the old one with every colour scaled by the progress.
void TransitionCrossFade::drawTransition(Renderer& renderer, const Affine& parentTransform) {
    if (out_) out_->visit(renderer, parentTransform, 255);
    if (!in_) return;
    float saved = renderer.getAlphaMultiplier();
    renderer.setAlphaMultiplier(saved * getProgress());
    in_->visit(renderer, parentTransform, 255);
    renderer.setAlphaMultiplier(saved);
}

}  // namespace qe
