#include "engine/action/Rotate.h"

#include "engine/scene/Node.h"

namespace qe {

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    auto* a = new RotateBy;
    a->initWithDuration(duration);
    a->delta_ = deltaAngle;
    a->autorelease();
    return a;
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) { target_->setRotation(start_ + delta_ * t); }

RotateTo* RotateTo::create(float duration, float angle) {
    auto* a = new RotateTo;
    a->initWithDuration(duration);
    a->end_ = angle;
    a->autorelease();
    return a;
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateTo::update(float t) { target_->setRotation(t >= 1.0f ? end_ : start_ + (end_ - start_) * t); }

}  // namespace qe
