/*
 * Turns a node by an angle or to an angle. Both types read the starting rotation in
 * startWithTarget and compute each later value from it, so update needs that call first.
 */
#include "engine/action/Rotate.h"

#include "engine/scene/Node.h"

namespace qe {

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return createAutoreleased<RotateBy>(duration, deltaAngle);
}

bool RotateBy::init(float duration, float deltaAngle) {
    delta_ = deltaAngle;
    return initWithDuration(duration);
}

RotateBy* RotateBy::clone() const { return create(duration_, delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

// Built from start_ and not from the current rotation, so a rotation set elsewhere during the run
// is overwritten by the next update.
void RotateBy::update(float t) { target_->setRotation(start_ + delta_ * t); }

RotateTo* RotateTo::create(float duration, float angle) { return createAutoreleased<RotateTo>(duration, angle); }

bool RotateTo::init(float duration, float angle) {
    end_ = angle;
    return initWithDuration(duration);
}

RotateTo* RotateTo::clone() const { return create(duration_, end_); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

// Writing end_ itself keeps rounding in the sum out of the final angle.
void RotateTo::update(float t) { target_->setRotation(t >= 1.0f ? end_ : start_ + (end_ - start_) * t); }

}  // namespace qe
