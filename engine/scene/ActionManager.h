#pragma once
// Runs the actions of all nodes: step 1 of every frame. Actions of paused targets do not advance.
// An action added during a frame is first stepped in the next frame. Safe against adding and removing
// actions (or removing the target with cleanup) from inside an action's callback.
// Targets step in the order they got their first action, and each target's actions in the order
// they were added. The manager retains every action it runs and, while a target has actions, the
// target too, so no action ever steps a freed node; a target is let go through the autorelease pool
// once its last action is done or removed. A node removed without cleanup keeps its paused actions
// (and stays alive) until it is added again or stops them.
#include <cstddef>
#include <memory>

namespace qe {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    // Starts action on target now. paused (or a paused target) holds it until resumeTarget. A null
    // action (a factory that failed on bad data) is logged and ignored.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qe
