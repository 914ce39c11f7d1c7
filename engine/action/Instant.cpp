/*
 * Actions that do their whole work in update and ignore t, so every update call repeats the
 * effect: running a callback, switching visibility or removing the target from its parent.
 */
#include "engine/action/Instant.h"

#include "engine/scene/Node.h"

namespace qe {

CallFunc* CallFunc::create(std::function<void()> fn) { return createAutoreleased<CallFunc>(std::move(fn)); }

void CallFunc::update(float t) {
    // Calling an empty std::function would throw, so an action without a callback does nothing.
    if (fn_) fn_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) { return createAutoreleased<CallFuncN>(std::move(fn)); }

void CallFuncN::update(float t) {
    if (fn_) fn_(target_);
}

Hide* Hide::create() { return createAutoreleased<Hide>(); }

void Hide::update(float t) { target_->setVisible(false); }

Show* Show::create() { return createAutoreleased<Show>(); }

void Show::update(float t) { target_->setVisible(true); }

RemoveSelf* RemoveSelf::create(bool cleanup) { return createAutoreleased<RemoveSelf>(cleanup); }

void RemoveSelf::update(float t) { target_->removeFromParentAndCleanup(cleanup_); }

}  // namespace qe
