#pragma once
// Composites over a list of finite actions, which they retain.
// Sequence runs them one after another: its duration is the sum, and the time by which one overshoots
// its end goes into the next. Instant actions fire in the step in which the sequence reaches them, in
// order, so one step may finish several actions. Spawn runs them all at once and lasts as long as the
// longest. Both expect progress to move forward (true of every ease here).
// A null in the list (a factory that failed on bad data) is logged and left out.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "engine/scene/Action.h"

namespace qe {

class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    // Sequence::create(a, b, c)
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Sequence() override;
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

protected:
    QE_CREATED_AUTORELEASED;
    Sequence() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_;
    std::vector<float> starts_;  // start time of each action within the sequence
    size_t current_ = 0;
};

class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Spawn() override;
    Spawn* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    const std::vector<FiniteTimeAction*>& getActions() const { return actions_; }

protected:
    QE_CREATED_AUTORELEASED;
    Spawn() = default;
    bool init(const std::vector<FiniteTimeAction*>& actions);
    std::vector<FiniteTimeAction*> actions_;
    std::vector<char> finished_;
};

}  // namespace qe
