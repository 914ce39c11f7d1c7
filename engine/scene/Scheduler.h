#pragma once
// Per-frame updates (in the order they were scheduled) and timed callbacks keyed by (target, key).
// Paused targets get neither. Safe against scheduling and unscheduling from inside a callback.
#include <functional>
#include <string>

namespace qe {

class Node;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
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
    Impl* impl_;
    float timeScale_ = 1.0f;
};

}  // namespace qe
