/*
 * Runs an inner action again and again, a set number of times or without end. Both types retain
 * the inner action and drive it through whole rounds of start, progress, stop and start again.
 * Repeat maps its own progress onto rounds in update, while RepeatForever has no duration and
 * works on raw time in step. A clone gets its own copy of the inner action, since that holds the
 * state of a run.
 */
#include "engine/action/Repeat.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        QE_LOGW(logtag::kAction, "repeat of a missing action; nothing to run");
        return nullptr;
    }
    return createAutoreleased<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    inner_ = action;
    action->retain();
    times_ = times;
    return initWithDuration(action->getDuration() * float(times));
}

Repeat::~Repeat() { inner_->release(); }

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // Once all rounds are finished the inner action has already been stopped, so it is not stopped
    // a second time.
    if (count_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    const float d = inner_->getDuration();
    const float now = t * duration_;
    // One update can finish several rounds. With rounds of 1 s, count_ 1 and now 2.3, round two
    // ends and round three starts at progress 0.3. At t 1 all remaining rounds are completed,
    // whatever rounding did to now.
    while (count_ < times_) {
        const bool ends = t >= 1.0f || now >= float(count_ + 1) * d - kDoneTolerance;
        if (!ends) {
            inner_->update(d > 0 ? std::clamp((now - float(count_) * d) / d, 0.0f, 1.0f) : 1.0f);
            return;
        }
        inner_->update(1.0f);
        // A callback may have stopped the repeat (its target removed with cleanup).
        if (!target_) return;
        inner_->stop();
        // count_ moves on only after the inner stop, so a stop() called from within the inner
        // update still reaches the running round.
        if (++count_ < times_) inner_->startWithTarget(target_);
    }
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (!action) {
        QE_LOGW(logtag::kAction, "repeat-forever of a missing action; nothing to run");
        return nullptr;
    }
    return createAutoreleased<RepeatForever>(action);
}

bool RepeatForever::init(FiniteTimeAction* action) {
    inner_ = action;
    action->retain();
    return true;
}

RepeatForever::~RepeatForever() { inner_->release(); }

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    float carry = dt;
    inner_->step(carry);
    // With 0.1 s left in a round and a dt of 0.3, the round overshoots by 0.2, and that is what
    // the restarted action is stepped by. The target is tested first because a callback in the
    // step may have stopped this action.
    while (target_ && inner_->isDone()) {
        const float left = inner_->getOvershoot();
        inner_->stop();
        inner_->startWithTarget(target_);
        // Only time actually consumed by a round may start another one in this step; this also
        // stops an inner action of no duration from looping without end.
        if (!(left < carry)) break;
        carry = left;
        inner_->step(carry);
    }
}

}  // namespace qe
