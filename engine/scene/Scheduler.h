#pragma once
// Per-frame updates (in the order they were scheduled) and timed callbacks keyed by (target, key).
// Paused targets get neither, and their timers do not advance. Safe against scheduling, unscheduling
// and removing (even freeing) nodes from inside a callback: entries are only marked while the lists
// are walked, and what is added during a walk first runs in the next frame.
//
// A timer fires at most once a frame: first when its summed frame time reaches the delay (or, with no
// delay, the interval), then every interval; time past the due moment carries into the next period.
// Interval 0 means every frame. It fires 1 + repeat times (Node::kRepeatForever: no end). The
// callback gets the time counted towards that call.
#include <functional>
#include <memory>
#include <string>

namespace qe {

class Node;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    void schedule(Node* target, std::function<void(float)> callback, float interval, unsigned repeat,
                  float delay, const std::string& key);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAllForTarget(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // Step 2 of a frame: update(dt) of every scheduled node, in the order they were scheduled.
    void runUpdates(float dt);
    // Step 3 of a frame: timed callbacks whose time has come.
    void runTimers(float dt);

    // Scales every dt handed to updates and timers (1.0 by default).
    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float timeScale_ = 1.0f;
};

}  // namespace qe
