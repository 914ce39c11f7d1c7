#pragma once
// Touches and the one-touch-at-a-time listener. Locations are in design points, y up.
#include <functional>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace qe {

class Node;

class Touch {
public:
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    // For the dispatcher.
    void setTouchInfo(int id, Vec2 location);
    void moveTo(Vec2 location) { previous_ = location_; location_ = location; }

private:
    int id_ = 0;
    Vec2 location_, previous_, start_;
};

class Event {
public:
    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    explicit Event(TouchPhase phase) : phase_(phase) {}
    TouchPhase getPhase() const { return phase_; }

private:
    TouchPhase phase_;
};

// Its began handler claims a touch by returning true; the claimed touch's later events go to this
// listener only. With swallowing, lower listeners never see a claimed touch.
class EventListenerTouchOneByOne : public Ref {
public:
    static EventListenerTouchOneByOne* create();
    bool init() { return true; }
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getAssociatedNode() const { return node_; }
    void setAssociatedNode(Node* n) { node_ = n; }

private:
    bool swallow_ = false;
    bool enabled_ = true;
    Node* node_ = nullptr;
};

}  // namespace qe
