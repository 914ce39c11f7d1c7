#include "engine/action/Fade.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace qe {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo;
    a->initWithDuration(duration);
    a->end_ = opacity;
    a->autorelease();
    return a;
}

FadeTo* FadeTo::clone() const { return create(duration_, end_); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    float v = float(start_) + (float(end_) - float(start_)) * t;
    target_->setOpacity(uint8_t(std::clamp(std::lround(v), 0L, 255L)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn;
    a->initWithDuration(duration);
    a->end_ = 255;
    a->autorelease();
    return a;
}

FadeIn* FadeIn::clone() const { return create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut;
    a->initWithDuration(duration);
    a->end_ = 0;
    a->autorelease();
    return a;
}

FadeOut* FadeOut::clone() const { return create(duration_); }

}  // namespace qe
