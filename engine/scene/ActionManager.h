#pragma once
// Runs the actions of all nodes: step 1 of every frame. Actions of paused targets do not advance.
// An action added during a frame is first stepped in the next frame. Safe against adding and removing
// actions from inside an action's callback.
#include <cstddef>

namespace qe {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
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
    Impl* impl_;
};

}  // namespace qe
