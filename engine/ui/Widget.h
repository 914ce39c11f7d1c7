#pragma once
// The base of the UI widgets: an enabled flag and a touch handler that reports began, moved, ended
// and cancelled with the sender. While it is in the running scene a touch-enabled widget has its own
// swallowing one-touch-at-a-time listener at its scene-graph priority. It claims a touch that begins
// inside its content rectangle while it and every ancestor are visible; a disabled widget claims such
// a touch silently, so nothing under it sees the tap.
#include <functional>

#include "engine/scene/Node.h"

namespace qe {

class EventListenerTouchOneByOne;
class Touch;

namespace ui {

enum class TouchEventType : int { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };

class Widget : public Node {
public:
    using TouchEventType = ui::TouchEventType;
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    ~Widget() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Whether the widget takes touches at all (buttons do; texts do not, unless asked).
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Replaces the handler; an empty one reports nothing.
    void addTouchEventListener(TouchCallback callback);
    // True while a finger that pressed this widget is inside it.
    bool isHighlighted() const { return highlighted_; }
    // True from a claimed began until the touch ends or is cancelled.
    bool isTouching() const { return touching_; }
    // Ends the touch this widget holds as cancelled (a scroll view taking over a drag calls it); later
    // events of that touch are ignored. Nothing when no touch is held.
    void cancelTouch();
    // Acts as a tap that lifted inside (began, then ended) for a key or pad button, only while the
    // widget takes touches, is on the stage unpaused, is visible with every ancestor and is enabled,
    // and holds no touch. True when it acted.
    bool press();
    // Whether a point in world (design) points lies inside the touch area.
    virtual bool hitTest(const Vec2& worldPoint) const;
    // The touch area, in the widget's own points: the content rectangle, grown evenly about its
    // centre until it spans at least the minimum touch size on screen (see setMinTouchSize).
    Rect getTouchRect() const;
    // A small picture can still take a finger: the touch area spans at least this many world
    // (design) points each way, whatever the widget's and its ancestors' scales. 0, the default,
    // keeps the content rectangle. Negative or non-finite sizes are taken as 0.
    void setMinTouchSize(float worldPoints);
    float getMinTouchSize() const { return minTouchSize_; }
    // This node and every ancestor are visible.
    bool isVisibleInTree() const;

    void onEnter() override;
    void onExit() override;

protected:
    Widget();
    // The pressed look follows this (a button swaps its picture).
    virtual void onHighlightChanged() {}
    // Called when enabled changes.
    virtual void onEnabledChanged() {}

private:
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled();
    void setHighlighted(bool on);
    void report(TouchEventType type);
    void registerListener();
    void unregisterListener();

    bool enabled_ = true;
    float minTouchSize_ = 0;
    bool touchEnabled_ = false;
    bool touching_ = false;
    bool highlighted_ = false;
    TouchCallback callback_;
    EventListenerTouchOneByOne* listener_ = nullptr;
    bool registered_ = false;
};

}  // namespace ui
}  // namespace qe
