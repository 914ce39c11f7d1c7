#pragma once
// Eased variants: they run an interval action with its time t in [0, 1] remapped.
//   EaseIn:    t^r
//   EaseOut:   t^(1/r)
//   EaseInOut: 0.5 (2t)^r for t < 0.5, else 1 - 0.5 (2 - 2t)^r
// All three map 0 to 0 and 1 to 1, so the eased action still lands exactly on its end state.
// create() with a missing inner action logs and returns nullptr.
#include "engine/scene/Action.h"

namespace qe {

class EaseRateAction : public ActionInterval {
public:
    ~EaseRateAction() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override { inner_->update(ease(t)); }
    // The remapped time for t.
    virtual float ease(float t) const = 0;
    ActionInterval* getInnerAction() const { return inner_; }
    float getRate() const { return rate_; }
    // Takes a reference to action. Always true.
    bool init(ActionInterval* action, float rate);

protected:
    EaseRateAction() = default;
    ActionInterval* inner_ = nullptr;
    float rate_ = 1;
};

class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    float ease(float t) const override;
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    float ease(float t) const override;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    float ease(float t) const override;
};

}  // namespace qe
