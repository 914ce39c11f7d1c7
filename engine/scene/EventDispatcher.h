#pragma once
// Delivers touches to one-touch-at-a-time listeners in scene-graph priority: the node drawn last is
// asked first. Listeners of paused nodes, of nodes not in the running scene, and all listeners during
// a transition receive nothing.
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    // Retains the listener; its priority follows node's place in the drawn tree.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node);
    void removeEventListener(EventListenerTouchOneByOne* listener);
    void removeEventListenersForTarget(Node* node);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Platform input, already in design points. Ids tell fingers apart.
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    // The system took the finger (or every finger, with id -1).
    void touchCancelled(int id, Vec2 location);
    // Cancels every touch in progress (used when a transition starts or the app goes away).
    void cancelAllTouches();

private:
    struct Impl;
    Impl* impl_;
    bool enabled_ = true;
};

}  // namespace qe
