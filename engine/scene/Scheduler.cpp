#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

namespace {

struct UpdateEntry {
    Node* target;
    bool dead;
};

// Timers live behind a pointer so that a callback that schedules more timers (growing the list)
// never moves the std::function that is running.
struct Timer {
    Node* target;
    std::string key;
    std::function<void(float)> callback;
    float interval, delay;
    unsigned repeat;  // extra calls after the first; Node::kRepeatForever for no end
    float elapsed = 0;
    unsigned calls = 0;
    bool waitingDelay;
    bool dead = false;
};

}  // namespace

struct Scheduler::Impl {
    std::vector<UpdateEntry> updates;
    std::vector<std::unique_ptr<Timer>> timers;
    std::unordered_set<const Node*> paused;
    // While > 0, entries are only marked dead; the outermost loop sweeps them.
    int iterating = 0;

    bool isPaused(const Node* n) const { return paused.count(n) != 0; }

    Timer* findTimer(const Node* target, const std::string& key) const {
        for (const auto& t : timers)
            if (!t->dead && t->target == target && t->key == key) return t.get();
        return nullptr;
    }

    void sweep() {
        if (iterating > 0) return;
        updates.erase(std::remove_if(updates.begin(), updates.end(), [](const UpdateEntry& e) { return e.dead; }),
                      updates.end());
        timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return t->dead; }),
                     timers.end());
    }

    // Advances one timer by dt and calls it at most once, with the time counted towards this call.
    void advance(Timer& t, float dt) {
        t.elapsed += dt;
        float due = t.waitingDelay ? t.delay : t.interval;
        if (t.elapsed < due) return;
        float counted = t.elapsed;
        // Time past the due moment carries over, so a timer keeps its rhythm.
        t.elapsed = t.interval > 0 ? t.elapsed - due : 0.0f;
        t.waitingDelay = false;
        ++t.calls;
        if (t.repeat != Node::kRepeatForever && t.calls > t.repeat)
            t.dead = true;  // marked first: the callback may schedule the same key again
        t.callback(counted);
    }
};

Scheduler::Scheduler() : impl_(std::make_unique<Impl>()) {}

Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(Node* target) {
    for (const UpdateEntry& e : impl_->updates)
        if (!e.dead && e.target == target) return;
    impl_->updates.push_back({target, false});
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (UpdateEntry& e : impl_->updates)
        if (e.target == target) e.dead = true;
    impl_->sweep();
}

void Scheduler::schedule(Node* target, std::function<void(float)> callback, float interval, unsigned repeat,
                         float delay, const std::string& key) {
    if (Timer* old = impl_->findTimer(target, key)) old->dead = true;
    auto t = std::make_unique<Timer>();
    t->target = target;
    t->key = key;
    t->callback = std::move(callback);
    t->interval = std::max(0.0f, interval);
    t->delay = std::max(0.0f, delay);
    t->repeat = repeat;
    t->waitingDelay = t->delay > 0;
    impl_->timers.push_back(std::move(t));
    impl_->sweep();
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    if (Timer* t = impl_->findTimer(target, key)) t->dead = true;
    impl_->sweep();
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    for (UpdateEntry& e : impl_->updates)
        if (e.target == target) e.dead = true;
    for (auto& t : impl_->timers)
        if (t->target == target) t->dead = true;
    impl_->paused.erase(target);
    impl_->sweep();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return impl_->findTimer(target, key) != nullptr;
}

void Scheduler::pauseTarget(Node* target) { impl_->paused.insert(target); }

void Scheduler::resumeTarget(Node* target) { impl_->paused.erase(target); }

void Scheduler::runUpdates(float dt) {
    dt *= timeScale_;
    ++impl_->iterating;
    // Entries added during the loop wait for the next frame; dead ones are never touched.
    size_t count = impl_->updates.size();
    for (size_t i = 0; i < count; ++i) {
        UpdateEntry e = impl_->updates[i];
        if (e.dead || impl_->isPaused(e.target)) continue;
        e.target->update(dt);
    }
    --impl_->iterating;
    impl_->sweep();
}

void Scheduler::runTimers(float dt) {
    dt *= timeScale_;
    ++impl_->iterating;
    size_t count = impl_->timers.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* t = impl_->timers[i].get();
        if (t->dead || impl_->isPaused(t->target)) continue;
        impl_->advance(*t, dt);
    }
    --impl_->iterating;
    impl_->sweep();
}

}  // namespace qe
