#pragma once
// The action base types. An interval action started during frame N first advances in frame N+1 by
// that frame's dt, runs for its duration and lands exactly on its end state with its last step.
#include "engine/base/Ref.h"

namespace qe {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    // A fresh copy with the same parameters, not started.
    virtual Action* clone() const = 0;
    virtual void startWithTarget(Node* target) { target_ = target; }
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
    // Called with progress t in [0, 1].
    virtual void update(float t) = 0;

protected:
    float duration_ = 0;
};

// Runs over a duration; step() turns elapsed time into progress and calls update(t).
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    float getElapsed() const { return elapsed_; }
    // Time by which the last step overshot the end; a sequence carries it into the next action.
    float getOvershoot() const { return elapsed_ > duration_ ? elapsed_ - duration_ : 0.0f; }
    bool initWithDuration(float d);

protected:
    float elapsed_ = 0;
};

// Happens at once, on its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override { FiniteTimeAction::startWithTarget(target); done_ = false; }
    void step(float dt) override { update(1.0f); done_ = true; }
    bool isDone() const override { return done_; }

protected:
    bool done_ = false;
};

}  // namespace qe
