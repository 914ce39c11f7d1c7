#include "engine/scene/EventDispatcher.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

namespace qe {

namespace {

struct Entry {
    EventListenerTouchOneByOne* listener;
    Node* node;
    bool removed;
};

struct ActiveTouch {
    Touch touch;
    // Listeners that claimed it, in the order they were asked.
    std::vector<EventListenerTouchOneByOne*> owners;
};

}  // namespace

struct EventDispatcher::Impl {
    std::vector<Entry> entries;
    std::map<int, std::unique_ptr<ActiveTouch>> touches;
    // Removals during a dispatch are only marked; released when the outermost dispatch ends.
    int depth = 0;
    std::vector<std::unique_ptr<ActiveTouch>> finishedTouches;
    std::vector<Node*> drawOrder;
    std::vector<EventListenerTouchOneByOne*> priority;
    std::vector<Node*> listenerNodes;

    const Entry* live(const EventListenerTouchOneByOne* l) const {
        for (const Entry& e : entries)
            if (e.listener == l && !e.removed) return &e;
        return nullptr;
    }

    // A listener hears only while enabled and while its node runs unpaused.
    bool canReceive(const EventListenerTouchOneByOne* l) const {
        const Entry* e = live(l);
        return e && l->isEnabled() && e->node->isRunning() && !e->node->isPaused();
    }

    void collectDrawOrder(Node* n) {
        n->sortAllChildren();
        const auto& children = n->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(children[i]);
        drawOrder.push_back(n);
        for (; i < children.size(); ++i) collectDrawOrder(children[i]);
    }

    // Listeners of the running scene, the node drawn last first; several on one node keep their order.
    void computePriority(Scene* running) {
        drawOrder.clear();
        priority.clear();
        if (!running) return;
        collectDrawOrder(running);
        // Most nodes have no listener: a sorted list of those that do keeps the walk cheap.
        listenerNodes.clear();
        for (const Entry& e : entries)
            if (!e.removed) listenerNodes.push_back(e.node);
        std::sort(listenerNodes.begin(), listenerNodes.end());
        for (size_t i = drawOrder.size(); i-- > 0;) {
            if (!std::binary_search(listenerNodes.begin(), listenerNodes.end(), drawOrder[i])) continue;
            for (const Entry& e : entries)
                if (!e.removed && e.node == drawOrder[i]) priority.push_back(e.listener);
        }
    }

    void endTouch(int id) {
        auto it = touches.find(id);
        if (it == touches.end()) return;
        finishedTouches.push_back(std::move(it->second));
        touches.erase(it);
    }

    // Delivers a later phase to the owners of touch id; the touch ends after Ended or Cancelled.
    // forced: reaches every live owner, paused or not (a cancel, or every finger lifted at once).
    void deliver(int id, Vec2 location, Event::TouchPhase phase, bool forced = false) {
        auto it = touches.find(id);
        if (it == touches.end()) return;
        ActiveTouch* at = it->second.get();
        if (phase == Event::TouchPhase::Moved) at->touch.moveTo(location);
        else if (location != at->touch.getLocation()) at->touch.moveTo(location);
        Event ev(phase);
        ++depth;
        for (size_t i = 0; i < at->owners.size(); ++i) {
            EventListenerTouchOneByOne* l = at->owners[i];
            // A cancel reaches an owner even when paused: it must drop what it started.
            bool ok = forced || phase == Event::TouchPhase::Cancelled ? live(l) != nullptr : canReceive(l);
            if (!ok) continue;
            const auto& handler = phase == Event::TouchPhase::Moved   ? l->onTouchMoved
                                  : phase == Event::TouchPhase::Ended ? l->onTouchEnded
                                                                      : l->onTouchCancelled;
            if (handler) handler(&at->touch, &ev);
        }
        --depth;
        if (phase != Event::TouchPhase::Moved) endTouch(id);
        sweep();
    }

    void sweep() {
        if (depth > 0) return;
        finishedTouches.clear();
        for (auto& [id, t] : touches) {
            auto& o = t->owners;
            o.erase(std::remove_if(o.begin(), o.end(), [this](auto* l) { return !live(l); }), o.end());
        }
        for (const Entry& e : entries)
            if (e.removed) e.listener->release();
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.removed; }),
                      entries.end());
    }
};

EventDispatcher::EventDispatcher() : impl_(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() {
    for (Entry& e : impl_->entries) e.listener->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node) {
    QE_ASSERT(listener && node, "addEventListenerWithSceneGraphPriority: null listener or node");
    if (impl_->live(listener)) {
        QE_LOGW(logtag::kEvents, "listener already registered; ignored");
        return;
    }
    listener->retain();
    listener->setAssociatedNode(node);
    impl_->entries.push_back({listener, node, false});
}

void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    for (Entry& e : impl_->entries)
        if (e.listener == listener) e.removed = true;
    impl_->sweep();
}

void EventDispatcher::removeEventListenersForTarget(Node* node) {
    for (Entry& e : impl_->entries)
        if (e.node == node) e.removed = true;
    impl_->sweep();
}

static bool inTransition() {
    Director* d = Director::peekInstance();
    return d && d->isInTransition();
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    if (!enabled_ || inTransition()) return;
    if (impl_->touches.count(id)) touchCancelled(id, location);  // a lost "up": start afresh
    Director* d = Director::getInstance();
    impl_->computePriority(d->getRunningScene());
    if (impl_->priority.empty()) return;

    auto owned = std::make_unique<ActiveTouch>();
    ActiveTouch* at = owned.get();
    at->touch.setTouchInfo(id, location);
    impl_->touches[id] = std::move(owned);
    Event ev(Event::TouchPhase::Began);
    ++impl_->depth;
    // The priority list is a snapshot: handlers may add or remove listeners while we go.
    std::vector<EventListenerTouchOneByOne*> asked;
    asked.swap(impl_->priority);
    for (EventListenerTouchOneByOne* l : asked) {
        if (!impl_->canReceive(l) || !l->onTouchBegan) continue;
        if (!l->onTouchBegan(&at->touch, &ev)) continue;
        at->owners.push_back(l);
        if (l->isSwallowTouches()) break;
    }
    asked.swap(impl_->priority);
    --impl_->depth;
    if (at->owners.empty()) impl_->endTouch(id);
    impl_->sweep();
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
    if (!enabled_ || inTransition()) return;
    impl_->deliver(id, location, Event::TouchPhase::Moved);
}

void EventDispatcher::touchEnded(int id, Vec2 location) {
    if (!enabled_ || inTransition()) return;
    impl_->deliver(id, location, Event::TouchPhase::Ended);
}

void EventDispatcher::touchCancelled(int id, Vec2 location) {
    if (id == -1) {
        cancelAllTouches();
        return;
    }
    impl_->deliver(id, location, Event::TouchPhase::Cancelled);
}

void EventDispatcher::cancelAllTouches() {
    std::vector<std::pair<int, Vec2>> active;
    for (auto& [id, t] : impl_->touches) active.emplace_back(id, t->touch.getLocation());
    for (auto& [id, where] : active) impl_->deliver(id, where, Event::TouchPhase::Cancelled);
}

}  // namespace qe

namespace qe {

void EventDispatcher::liftAllTouches() {
    ++liftRound_;
    std::vector<std::pair<int, Vec2>> active;
    for (auto& [id, t] : impl_->touches) active.emplace_back(id, t->touch.getLocation());
    // Delivered even while disabled or in a transition: the owners must drop what they hold.
    for (auto& [id, where] : active) impl_->deliver(id, where, Event::TouchPhase::Ended, true);
}

bool EventDispatcher::isTouchActive(int id) const { return impl_->touches.count(id) != 0; }

void EventDispatcher::dispatchControl(const Control& control) {
    if (!enabled_ || inTransition() || !controlHandler_) return;
    controlHandler_(control);
}

}  // namespace qe
