#include "engine/scene/ActionManager.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace qe {

namespace {

// The actions of one target, in the order they were added. While the manager steps, removed actions
// leave a null hole so that indices stay put; the holes are closed after the step.
struct Entry {
    Node* target = nullptr;
    std::vector<Action*> actions;
    size_t live = 0;
    size_t stepLimit = 0;  // actions at or past this index were added during the current step
    bool paused = false;
    bool holes = false;
};

}  // namespace

struct ActionManager::Impl {
    std::vector<Entry*> entries;  // in the order the targets got their first action
    std::unordered_map<const Node*, Entry*> byTarget;
    std::vector<std::unique_ptr<Entry>> storage;
    std::vector<Entry*> spare;  // emptied entries kept with their vectors' capacity
    std::vector<Node*> releasedTargets;
    bool updating = false;

    Entry* find(const Node* target) const {
        auto it = byTarget.find(target);
        return it == byTarget.end() ? nullptr : it->second;
    }

    Entry* obtain(Node* target, bool paused) {
        if (Entry* e = find(target)) return e;
        Entry* e;
        if (spare.empty()) {
            storage.push_back(std::make_unique<Entry>());
            e = storage.back().get();
        } else {
            e = spare.back();
            spare.pop_back();
        }
        e->target = target;
        e->paused = paused;
        e->live = 0;
        e->holes = false;
        // The manager keeps the target alive while it has actions, so no action steps a freed node.
        target->retain();
        byTarget[target] = e;
        entries.push_back(e);
        return e;
    }

    // Takes the action at index i out of e: stops it and drops the manager's reference.
    void takeOut(Entry* e, size_t i) {
        Action* a = e->actions[i];
        e->actions[i] = nullptr;
        e->holes = true;
        --e->live;
        a->stop();
        a->release();
    }

    void closeHoles(Entry* e) {
        if (!e->holes) return;
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        e->holes = false;
    }

    // Closes holes and drops entries left without actions; only outside of a step.
    void compact() {
        size_t kept = 0;
        for (Entry* e : entries) {
            closeHoles(e);
            if (e->live > 0) {
                entries[kept++] = e;
                continue;
            }
            byTarget.erase(e->target);
            releasedTargets.push_back(e->target);
            e->target = nullptr;
            spare.push_back(e);
        }
        entries.resize(kept);
        // Through the pool: a target may be inside its own stopAllActions() right now.
        for (Node* n : releasedTargets) n->autorelease();
        releasedTargets.clear();
    }

    void afterChange() {
        if (!updating) compact();
    }

    void stepEntry(Entry* e, float dt);
};

ActionManager::ActionManager() : impl_(std::make_unique<Impl>()) {}

ActionManager::~ActionManager() {
    // Targets released here may call back into the manager from their destructors; they find it empty.
    std::vector<Entry*> entries;
    entries.swap(impl_->entries);
    impl_->byTarget.clear();
    for (Entry* e : entries) {
        for (Action* a : e->actions) {
            if (!a) continue;
            a->stop();
            a->release();
        }
        e->actions.clear();
        e->target->release();
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    QE_ASSERT(target != nullptr, "addAction needs a target");
    if (!action) {
        // A factory that failed on bad data returns null; its log line already says why.
        QE_LOGW(logtag::kAction, "asked to run a missing action; ignored");
        return;
    }
    QE_ASSERT(action->getTarget() == nullptr, "the action is already running");
    Entry* e = impl_->obtain(target, paused || target->isPaused());
    action->retain();
    e->actions.push_back(action);
    ++e->live;
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->getTarget()) return;
    Entry* e = impl_->find(action->getTarget());
    if (!e) return;
    auto it = std::find(e->actions.begin(), e->actions.end(), action);
    if (it == e->actions.end()) return;
    impl_->takeOut(e, size_t(it - e->actions.begin()));
    impl_->afterChange();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i]) impl_->takeOut(e, i);
    }
    impl_->afterChange();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            impl_->takeOut(e, i);
            break;
        }
    }
    impl_->afterChange();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = impl_->find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) return a;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = impl_->find(target);
    return e ? e->live : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = false;
}

void ActionManager::Impl::stepEntry(Entry* e, float dt) {
    for (size_t i = 0; i < e->stepLimit && !e->paused; ++i) {
        Action* a = e->actions[i];
        if (!a) continue;
        // A callback may remove this very action (or its target) while it steps.
        a->retain();
        a->step(dt);
        if (e->actions[i] == a && a->isDone()) takeOut(e, i);
        a->release();
    }
}

void ActionManager::update(float dt) {
    QE_ASSERT(!impl_->updating, "ActionManager::update is not reentrant");
    impl_->updating = true;
    // Whatever a callback adds during this step lies past these limits (holes keep indices put) and
    // first advances in the next frame; targets that get their first action are appended.
    const size_t n = impl_->entries.size();
    for (Entry* e : impl_->entries) e->stepLimit = e->actions.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = impl_->entries[i];
        if (!e->paused && e->live > 0) impl_->stepEntry(e, dt);
    }
    impl_->updating = false;
    impl_->compact();
}

}  // namespace qe
