// The node's per-frame update, timed callbacks and actions: thin forwards to the director's
// scheduler and action manager. A node that is not running (or is paused) has them held until onEnter.
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"

namespace qe {

namespace {
// Both helpers ask the director on every call, so a node keeps no scheduler or action manager
// pointer of its own.
Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
ActionManager* actions() { return Director::getInstance()->getActionManager(); }
}  // namespace

void Node::scheduleUpdate() {
    scheduler()->scheduleUpdate(this);
    // The scheduler holds a pause per node, not per entry, so this also holds the node's timers.
    // Without it, a node that schedules in init, before onEnter, would be updated in the next
    // frame.
    if (!running_ || paused_) scheduler()->pauseTarget(this);
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    // Replacing a key starts a fresh timer: elapsed time and call count begin again at zero.
    scheduler()->schedule(this, std::move(callback), interval, repeat, delay, key);
    if (!running_ || paused_) scheduler()->pauseTarget(this);
}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    // With no delay the first call waits one whole interval: 0.5 fires at about 0.5 s, 1.0 s and
    // so on.
    schedule(std::move(callback), interval, kRepeatForever, 0.0f, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // Repeat 0 means a single call, after which the scheduler drops the timer. A delay of 0 fires
    // on the next timer pass, since the interval is 0 too.
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(this, key); }

// This drops the per-frame update along with the timers, and clears the node's pause mark in the
// scheduler; a later schedule call sets the mark again if the node is still held.
void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(this, key); }

Action* Node::runAction(Action* action) {
    actions()->addAction(action, this, !running_ || paused_);
    return action;
}

void Node::stopAllActions() { actions()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actions()->removeAction(action); }

void Node::stopActionByTag(int tag) { actions()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return actions()->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const { return actions()->getNumberOfRunningActionsInTarget(this); }

}  // namespace qe
