/*
 * Wraps an interval action and feeds it a remapped time. The wrapper takes the inner action's
 * duration, passes start and stop on to it, and holds a reference until destroyed. The subclasses
 * differ only in their curve.
 */
#include "engine/action/Ease.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

namespace {

template <class T>
T* makeEase(ActionInterval* action, float rate) {
    if (!action) {
        QE_LOGW(logtag::kAction, "ease of a missing action; nothing to run");
        return nullptr;
    }
    return createAutoreleased<T>(action, rate);
}

}  // namespace

EaseRateAction::~EaseRateAction() {
    if (inner_) inner_->release();
}

bool EaseRateAction::init(ActionInterval* action, float rate) {
    // Reads the duration from action without a null check; makeEase turns a missing action away
    // before this runs.
    initWithDuration(action->getDuration());
    inner_ = action;
    inner_->retain();
    rate_ = rate;
    return true;
}

void EaseRateAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseRateAction::stop() {
    inner_->stop();
    ActionInterval::stop();
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) { return makeEase<EaseIn>(action, rate); }
// The inner action is cloned too, so the copy shares no running state with this one.
EaseIn* EaseIn::clone() const { return create(inner_->clone(), rate_); }
float EaseIn::ease(float t) const { return std::pow(t, rate_); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) { return makeEase<EaseOut>(action, rate); }
EaseOut* EaseOut::clone() const { return create(inner_->clone(), rate_); }
float EaseOut::ease(float t) const { return std::pow(t, 1.0f / rate_); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) { return makeEase<EaseInOut>(action, rate); }
EaseInOut* EaseInOut::clone() const { return create(inner_->clone(), rate_); }
// The halves meet at 0.5. With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float EaseInOut::ease(float t) const {
    if (t < 0.5f) return 0.5f * std::pow(2.0f * t, rate_);
    return 1.0f - 0.5f * std::pow(2.0f - 2.0f * t, rate_);
}

}  // namespace qe
