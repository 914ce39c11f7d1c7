#pragma once
// Repeat runs its inner action a number of times; RepeatForever restarts it endlessly. Each round
// restarts the inner action from the node's state at that moment, so a repeated RotateBy keeps
// turning. The time by which a round overshoots goes into the next one. RepeatForever never ends
// by itself and cannot sit inside a sequence; an inner action of no duration runs once a frame.
#include "engine/scene/Action.h"

namespace qe {

class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return inner_; }

protected:
    QE_CREATED_AUTORELEASED;
    Repeat() = default;
    bool init(FiniteTimeAction* action, unsigned times);
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 0;
    unsigned count_ = 0;  // rounds finished
};

class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    ~RepeatForever() override;
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    FiniteTimeAction* getInnerAction() const { return inner_; }

protected:
    QE_CREATED_AUTORELEASED;
    RepeatForever() = default;
    bool init(FiniteTimeAction* action);
    FiniteTimeAction* inner_ = nullptr;
};

}  // namespace qe
