/*
 * Moves a node in a straight line, by an offset or to a fixed point. The goal is set at creation,
 * but the start position is read in startWithTarget, which must therefore run before update. A
 * clone takes over the goal and no run state.
 */
#include "engine/action/Move.h"

#include "engine/scene/Node.h"

namespace qe {

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return createAutoreleased<MoveBy>(duration, delta); }

bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

MoveBy* MoveBy::clone() const { return create(duration_, delta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = previous_ = target->getPosition();
}

void MoveBy::update(float t) {
    const Vec2& now = target_->getPosition();
    // Motion from elsewhere shifts the origin: with a delta of 100 and 50 written at t 0.5, a node
    // found at 60 makes start_ 10, so t 0.6 writes 70.
    start_ += now - previous_;
    previous_ = start_ + delta_ * t;
    target_->setPosition(previous_);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createAutoreleased<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}

MoveTo* MoveTo::clone() const { return create(duration_, end_); }

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

void MoveTo::update(float t) { target_->setPosition(t >= 1.0f ? end_ : start_ + (end_ - start_) * t); }

}  // namespace qe
