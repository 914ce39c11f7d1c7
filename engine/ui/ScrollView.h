#pragma once
// A viewport (its content size) onto a larger inner container whose children scroll with a drag.
//
// Touch rules: a touch that begins inside the viewport (with the scroll view and all its ancestors
// visible) is watched from the start, before the widgets in the container are asked, and it is
// swallowed once the widgets have had their turn, so nothing under the scroll view sees it. A touch
// that moves less than kTapThreshold points along a scrolling axis stays a tap and reaches the widget
// under it as usual. Once it passes the threshold the scroll view takes it over: the widget that
// holds the touch is cancelled (it reports cancelled, never ended) and the container follows the
// finger, clamped to its range. One finger scrolls at a time; there is no inertia or bounce.
//
// The container is anchored at (0, 0); its position is the scroll offset. Along y the offsets run
// from viewportHeight - innerHeight (the top of the container shown, the initial place) to 0 (its
// bottom shown); along x from 0 (its left edge shown) to viewportWidth - innerWidth. A container
// smaller than the viewport sits at the top left and does not move. Resizing the viewport or the
// container keeps the distance scrolled from the top, clamped.
//
// Drawing is clipped to the viewport (its bounding box on screen, when the view is rotated), and so
// are touches: a widget in the container claims nothing outside the viewport, where it is not seen.
#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace qe {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}  // namespace qe

namespace qe::ui {

class ScrollView : public Node {
public:
    enum class Direction { None, Vertical, Horizontal, Both };
    // Points a touch may move along a scrolling axis and still be a tap.
    static constexpr float kTapThreshold = 10;

    static ScrollView* create();
    bool init() override;
    ~ScrollView() override;
    // Its touch listeners hear only while it is on the stage.
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) override;

    // The viewport's size.
    void setContentSize(const Size& size) override;
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Where the scrolled children live.
    Node* getInnerContainer() const { return inner_; }
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }

    // The scroll offset (the container's position), clamped to its range on the scrolling axes.
    void setInnerContainerPosition(Vec2 position);
    Vec2 getInnerContainerPosition() const;
    void jumpToTop();
    void jumpToBottom();
    // The range of the container's position: lowest and highest offsets on each axis.
    Rect getScrollRange() const;
    // A finger is scrolling the container right now.
    bool isScrolling() const { return scrollingTouch_ >= 0; }
    // The point (in world points) lies inside the viewport.
    bool viewportContains(Vec2 worldPoint) const;

protected:
    QE_CREATED_AUTORELEASED;
    ScrollView() = default;

private:
    void unregisterListeners();
    bool watchBegan(Touch* touch);
    void watchMoved(Touch* touch);
    void watchEnded(Touch* touch);
    bool acceptsTouchAt(Vec2 worldPoint) const;
    // The movement along the axes this view scrolls on.
    Vec2 project(Vec2 delta) const;
    void scrollBy(Vec2 delta);
    Vec2 clamp(Vec2 position) const;
    // Keeps the distance scrolled from the top across a change of sizes.
    void relayout(float oldViewHeight, float oldInnerHeight);

    Node* inner_ = nullptr;
    // Drawn after the container, so its listener hears a touch before the container's widgets do.
    Node* watcher_ = nullptr;
    EventListenerTouchOneByOne* watchListener_ = nullptr;
    EventListenerTouchOneByOne* swallowListener_ = nullptr;
    Direction direction_ = Direction::Vertical;
    bool registered_ = false;
    int watchedTouch_ = -1;    // the touch that may become a scroll
    int scrollingTouch_ = -1;  // the touch that is scrolling
};

}  // namespace qe::ui
