#pragma once
// The action base types. An interval action started during frame N first advances in frame N+1 by
// that frame's dt, runs for its duration and lands exactly on its end state with its last step.
//
// Frame times are summed in float, and 60 steps of 1.0f/60 add up to 0.9999997, not 1. So an interval
// action counts as finished once its elapsed time is within kDoneTolerance (0.1 ms) of its duration;
// otherwise a 1 s action would take 61 frames at 60 fps.
#include "engine/base/Ref.h"

namespace qe {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    // A fresh copy with the same parameters, not started.
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target) { target_ = target; }
    // Ends the action early or after its last step; the target is forgotten.
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    // Applies the state at progress t in [0, 1]; composites map t onto their children.
    virtual void update(float t) = 0;
    // Time of the last step left over after the action finished (0 while it runs).
    virtual float getOvershoot() const { return 0.0f; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float duration_ = 0;
};

// Runs over a duration; step() turns elapsed time into progress and calls update(t).
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr float kDoneTolerance = 1e-4f;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return done_; }
    float getElapsed() const { return elapsed_; }
    // Time by which the last step overshot the end; a sequence carries it into the next action.
    float getOvershoot() const override { return done_ && elapsed_ > duration_ ? elapsed_ - duration_ : 0.0f; }
    // A negative or non-finite duration is logged and taken as 0. Always true.
    bool initWithDuration(float d);
    ActionInterval* clone() const override = 0;

protected:
    // What createAutoreleased calls for an action that needs only its duration.
    bool init(float duration) { return initWithDuration(duration); }
    float elapsed_ = 0;
    bool done_ = false;
};

// Happens at once, on its first step, and consumes none of that step's time.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override { FiniteTimeAction::startWithTarget(target); done_ = false; }
    void step(float dt) override {
        leftover_ = dt;
        update(1.0f);
        done_ = true;
    }
    bool isDone() const override { return done_; }
    float getOvershoot() const override { return done_ ? leftover_ : 0.0f; }
    ActionInstant* clone() const override = 0;

protected:
    bool init() { return true; }  // what createAutoreleased calls
    bool done_ = false;
    float leftover_ = 0;
};

}  // namespace qe
