#pragma once
// Instant actions: each happens once, in the step that reaches it, and takes no time.
#include <functional>

#include "engine/scene/Action.h"

namespace qe {

// Calls a function.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    CallFunc* clone() const override { return create(fn_); }
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    CallFunc() = default;
    bool init(std::function<void()> fn) {
        fn_ = std::move(fn);
        return true;
    }
    std::function<void()> fn_;
};

// Calls a function with the node that runs the action.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    CallFuncN* clone() const override { return create(fn_); }
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    CallFuncN() = default;
    bool init(std::function<void(Node*)> fn) {
        fn_ = std::move(fn);
        return true;
    }
    std::function<void(Node*)> fn_;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override { return create(); }
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    Hide() = default;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override { return create(); }
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    Show() = default;
};

// Removes the node from its parent; with cleanup (the default) its actions, this one included, stop.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override { return create(cleanup_); }
    void update(float t) override;

protected:
    QE_CREATED_AUTORELEASED;
    RemoveSelf() = default;
    bool init(bool cleanup) {
        cleanup_ = cleanup;
        return true;
    }
    bool cleanup_ = true;
};

}  // namespace qe
