#pragma once
// Delivers touches to one-touch-at-a-time listeners in scene-graph priority: the node drawn last is
// asked first (several listeners on one node: in the order they were added). Listeners of paused
// nodes, of nodes not in the running scene, disabled listeners, and all listeners during a transition
// receive nothing.
//
// A began handler that returns true claims the touch: its moved/ended/cancelled events go to the
// claimers only. A swallowing claim ends the offer; after a non-swallowing one the touch is still
// offered to the listeners below, and each that claims it also gets its later events. Each finger
// (id) is claimed on its own. A cancel reaches every claimer that is still registered. Listeners and
// their nodes may be removed from inside a handler.
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/InputEvent.h"

namespace qe {

class EventListenerTouchOneByOne;
class Node;
class Touch;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    // Retains the listener; its priority follows node's place in the drawn tree.
    void addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node);
    void removeEventListener(EventListenerTouchOneByOne* listener);
    void removeEventListenersForTarget(Node* node);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Platform input, already in design points. Ids tell fingers apart. A began for an id still down
    // cancels the old touch first; events for an id nobody claimed are ignored.
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    // The system took the finger (or every finger, with id -1).
    void touchCancelled(int id, Vec2 location);
    // Cancels every touch in progress (used when a transition starts or the app goes away).
    void cancelAllTouches();
    // Ends every touch in progress as a lift at its last place (a pause, or focus lost: the player
    // let go), and counts the round so held keys know their fingers are gone (liftRound).
    void liftAllTouches();
    unsigned liftRound() const { return liftRound_; }
    bool isTouchActive(int id) const;

    // Controls (back, main button, pause, mute, wheel) go to one handler, which the game sets and
    // routes to the scene on screen. Nothing is delivered during a transition or while disabled.
    using ControlHandler = std::function<void(const Control&)>;
    void setControlHandler(ControlHandler handler) { controlHandler_ = std::move(handler); }
    void dispatchControl(const Control& control);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool enabled_ = true;
    unsigned liftRound_ = 0;
    ControlHandler controlHandler_;
};

}  // namespace qe
