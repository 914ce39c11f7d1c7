/*
 * Moves an inner container behind a clipped viewport by following one finger, with the help of two
 * touch listeners. The watching listener claims a touch without swallowing it, so the container's
 * widgets can hear it as well; the other swallows what those widgets left. watchBegan records the
 * finger, watchMoved turns it into a scroll past the tap threshold, and watchEnded forgets it.
 * Dragging, jumping and resizing all set the offset through setInnerContainerPosition, which
 * clamps it.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/gfx/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Widget.h"

namespace qe::ui {

namespace {

// The widgets that hold this touch let go of it: those touched where the touch began (another
// finger pressing another widget keeps its press).
void cancelWidgetsHolding(Node* node, Touch* touch) {
    if (auto* widget = dynamic_cast<Widget*>(node))
        if (widget->isTouching() && widget->hitTest(touch->getStartLocation())) widget->cancelTouch();
    for (Node* child : node->getChildren()) cancelWidgetsHolding(child, touch);
}

// A hidden ancestor hides everything below it, so the node's own flag is not enough.
bool visibleChain(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

}  // namespace

ScrollView* ScrollView::create() { return createAutoreleased<ScrollView>(); }

bool ScrollView::init() {
    setAnchorPoint(Vec2(0, 0));
    inner_ = Node::create();
    inner_->setAnchorPoint(Vec2(0, 0));
    addChild(inner_);
    watcher_ = Node::create();
    addChild(watcher_, INT_MAX);

    watchListener_ = EventListenerTouchOneByOne::create();
    // The view holds its own reference because the same listeners are registered and removed each
    // time it enters and leaves the stage; the destructor gives the reference back.
    watchListener_->retain();
    watchListener_->setSwallowTouches(false);
    watchListener_->onTouchBegan = [this](Touch* t, Event*) { return watchBegan(t); };
    watchListener_->onTouchMoved = [this](Touch* t, Event*) { watchMoved(t); };
    watchListener_->onTouchEnded = [this](Touch* t, Event*) { watchEnded(t); };
    // A cancelled touch must be forgotten like an ended one, or watchedTouch_ would keep its id
    // and watchBegan would refuse later touches.
    watchListener_->onTouchCancelled = [this](Touch* t, Event*) { watchEnded(t); };
    // Asked after the container's widgets: what they left inside the viewport stops here.
    swallowListener_ = EventListenerTouchOneByOne::create();
    swallowListener_->retain();
    swallowListener_->setSwallowTouches(true);
    swallowListener_->onTouchBegan = [this](Touch* t, Event*) { return acceptsTouchAt(t->getLocation()); };
    return true;
}

ScrollView::~ScrollView() {
    unregisterListeners();
    if (watchListener_) watchListener_->release();
    if (swallowListener_) swallowListener_->release();
}

void ScrollView::onEnter() {
    Node::onEnter();
    if (registered_) return;
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    events->addEventListenerWithSceneGraphPriority(watchListener_, watcher_);
    events->addEventListenerWithSceneGraphPriority(swallowListener_, this);
    registered_ = true;
}

void ScrollView::onExit() {
    unregisterListeners();
    // With the listeners removed, the end of a touch still held down is not heard here, so both
    // ids are reset by hand.
    watchedTouch_ = -1;
    scrollingTouch_ = -1;
    Node::onExit();
}

void ScrollView::unregisterListeners() {
    if (!registered_) return;
    registered_ = false;
    // This also runs from the destructor, when there may be no director left to remove the
    // listeners from.
    if (Director* d = Director::peekInstance()) {
        d->getEventDispatcher()->removeEventListener(watchListener_);
        d->getEventDispatcher()->removeEventListener(swallowListener_);
    }
}

void ScrollView::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) {
    if (!isVisible()) return;
    Affine world = parentTransform * getNodeToParentTransform();
    Size s = getContentSize();
    // All four corners are needed because rotation or a negative scale can make any of them the
    // extreme one. A 100 by 100 view turned by 45 degrees is clipped to a box about 141 wide and
    // high.
    Vec2 corners[4] = {world.apply(Vec2(0, 0)), world.apply(Vec2(s.width, 0)), world.apply(Vec2(0, s.height)),
                       world.apply(Vec2(s.width, s.height))};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x); x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y); y1 = std::max(y1, c.y);
    }
    renderer.pushScissor(Rect(x0, y0, x1 - x0, y1 - y0));
    Node::visit(renderer, parentTransform, parentOpacity);
    renderer.popScissor();
}

void ScrollView::setContentSize(const Size& size) {
    // The old height must be read before Node::setContentSize replaces it. inner_ is null until
    // init creates it, so an earlier call only stores the size.
    float oldView = getContentSize().height;
    Node::setContentSize(size);
    if (inner_) relayout(oldView, inner_->getContentSize().height);
}

void ScrollView::setInnerContainerSize(const Size& size) {
    float oldInner = inner_->getContentSize().height;
    inner_->setContentSize(size);
    relayout(getContentSize().height, oldInner);
}

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

// For a view 100 high, a container 300 high gives y from -200 to 0, and one 40 high gives the
// single offset 60, which lines up the two top edges.
Rect ScrollView::getScrollRange() const {
    Size view = getContentSize();
    Size in = inner_->getContentSize();
    float minX = std::min(0.0f, view.width - in.width);
    float y = view.height - in.height;
    float minY = std::min(0.0f, y);
    float maxY = std::max(0.0f, y);
    // A short container is pinned to the top: its one offset is the positive one.
    if (y > 0) minY = y;
    return Rect(minX, minY, 0.0f - minX, maxY - minY);
}

Vec2 ScrollView::clamp(Vec2 p) const {
    Rect r = getScrollRange();
    return Vec2(std::clamp(p.x, r.minX(), r.maxX()), std::clamp(p.y, r.minY(), r.maxY()));
}

void ScrollView::setInnerContainerPosition(Vec2 position) { inner_->setPosition(clamp(position)); }

Vec2 ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

// The value lies far below any real range, so the clamp cuts it to the lowest offset; jumpToBottom
// does the same from above.
void ScrollView::jumpToTop() { setInnerContainerPosition(Vec2(inner_->getPositionX(), -1e30f)); }

void ScrollView::jumpToBottom() { setInnerContainerPosition(Vec2(inner_->getPositionX(), 1e30f)); }

void ScrollView::relayout(float oldViewHeight, float oldInnerHeight) {
    // With a view 100 high, a container growing from 300 to 500 and y at -150, fromTop is -150 +
    // 200 = 50. The new top offset is -400, so y becomes -350, still 50 from the top.
    float fromTop = inner_->getPositionY() - (oldViewHeight - oldInnerHeight);
    float top = getContentSize().height - inner_->getContentSize().height;
    setInnerContainerPosition(Vec2(inner_->getPositionX(), top + fromTop));
}

bool ScrollView::acceptsTouchAt(Vec2 worldPoint) const {
    return visibleChain(this) && viewportContains(worldPoint);
}

bool ScrollView::viewportContains(Vec2 worldPoint) const {
    // The test is made in the view's own space, so it follows the rotated view itself and not the
    // clipping box. Points on the edges count as inside.
    Vec2 p = convertToNodeSpace(worldPoint);
    Size s = getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

Vec2 ScrollView::project(Vec2 d) const {
    switch (direction_) {
        case Direction::Vertical: return Vec2(0, d.y);
        case Direction::Horizontal: return Vec2(d.x, 0);
        case Direction::Both: return d;
        case Direction::None: break;
    }
    // Direction None gives a zero vector, which stays below the tap threshold, so such a view
    // starts no scroll.
    return Vec2();
}

void ScrollView::scrollBy(Vec2 delta) { setInnerContainerPosition(inner_->getPosition() + project(delta)); }

bool ScrollView::watchBegan(Touch* touch) {
    if (watchedTouch_ >= 0 || !acceptsTouchAt(touch->getLocation())) return false;
    watchedTouch_ = touch->getId();
    return true;
}

void ScrollView::watchMoved(Touch* touch) {
    if (touch->getId() != watchedTouch_) return;
    if (scrollingTouch_ == touch->getId()) {
        scrollBy(touch->getDelta());
        return;
    }
    // Only movement along a scrolling axis counts. In a vertical view a drag of (30, 4) has length
    // 4 and stays a tap, while (0, 12) starts a scroll.
    if (project(touch->getLocation() - touch->getStartLocation()).length() < kTapThreshold) return;
    scrollingTouch_ = touch->getId();
    cancelWidgetsHolding(inner_, touch);
    // The first step covers the whole way from the start, so the container catches up with the
    // finger: a 12 point drag moves it by 12, not 2. Later moves add only the touch's delta.
    scrollBy(touch->getLocation() - touch->getStartLocation());
}

void ScrollView::watchEnded(Touch* touch) {
    if (touch->getId() != watchedTouch_) return;
    watchedTouch_ = -1;
    scrollingTouch_ = -1;
}

}  // namespace qe::ui
