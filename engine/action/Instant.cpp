#include "engine/action/Instant.h"

#include "engine/scene/Node.h"

namespace qe {

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc;
    a->fn_ = std::move(fn);
    a->autorelease();
    return a;
}

void CallFunc::update(float t) {
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN;
    a->fn_ = std::move(fn);
    a->autorelease();
    return a;
}

void CallFuncN::update(float t) {
    if (fn_) fn_(target_);
}

Hide* Hide::create() {
    auto* a = new Hide;
    a->autorelease();
    return a;
}

void Hide::update(float t) { target_->setVisible(false); }

Show* Show::create() {
    auto* a = new Show;
    a->autorelease();
    return a;
}

void Show::update(float t) { target_->setVisible(true); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf;
    a->cleanup_ = cleanup;
    a->autorelease();
    return a;
}

void RemoveSelf::update(float t) { target_->removeFromParentAndCleanup(cleanup_); }

}  // namespace qe
