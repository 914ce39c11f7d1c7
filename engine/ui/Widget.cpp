/*
 * Turns the dispatcher's touches into began, moved, ended and cancelled reports for one node. The
 * constructor builds a listener whose callbacks lead to the private touch methods; entering and
 * leaving the stage add and remove it. touching_ is set by an accepted began, and the later
 * handlers return at once without it, so a touch that was refused or cancelled reports nothing
 * more.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/ui/ScrollView.h"

namespace qe {
namespace ui {

namespace {
// A scroll view clips what it holds, so a widget cannot be touched where it is clipped away.
bool insideClippingAncestors(const Node* node, Vec2 worldPoint) {
    // The walk starts at the parent, so a scroll view is not tested against its own viewport here.
    // With nested scroll views, every one must contain the point.
    for (const Node* n = node->getParent(); n; n = n->getParent())
        if (auto* scroll = dynamic_cast<const ScrollView*>(n))
            if (!scroll->viewportContains(worldPoint)) return false;
    return true;
}
}  // namespace

Widget::Widget() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    listener_ = EventListenerTouchOneByOne::create();
    // This reference keeps the listener alive while it is out of the dispatcher, so it can be
    // added and removed repeatedly; the destructor gives it back.
    listener_->retain();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener_->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener_->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener_->onTouchCancelled = [this](Touch*, Event*) { touchCancelled(); };
}

Widget::~Widget() {
    // Comes before the release because the listener's callbacks hold a raw this.
    unregisterListener();
    listener_->release();
}

void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    onEnabledChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    // Off the stage only the flag changes, and onEnter registers the listener later.
    if (enabled && isRunning())
        registerListener();
    else if (!enabled)
        unregisterListener();
}

void Widget::addTouchEventListener(TouchCallback callback) { callback_ = std::move(callback); }

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 p = convertToNodeSpace(worldPoint);
    Rect r = getTouchRect();
    return p.x >= r.minX() && p.y >= r.minY() && p.x <= r.maxX() && p.y <= r.maxY();
}

void Widget::setMinTouchSize(float worldPoints) {
    minTouchSize_ = std::isfinite(worldPoints) && worldPoints > 0 ? worldPoints : 0;
}

Rect Widget::getTouchRect() const {
    const Size& s = getContentSize();
    Rect r(0, 0, s.width, s.height);
    if (minTouchSize_ <= 0) return r;
    // How long one of the widget's own points is on screen along each of its axes.
    Affine t = getNodeToWorldTransform();
    // For a 40-point width at scale 0.5 and a minimum of 60, w is 60 / 0.5 = 120, so the area runs
    // from x = -40 to 80 and spans 60 on screen.
    float unitX = std::hypot(t.a, t.b), unitY = std::hypot(t.c, t.d);
    // Written as a negated test so that NaN is caught as well as a zero scale, which cannot be
    // divided by.
    if (!(unitX > 0) || !(unitY > 0)) return r;
    float w = std::max(s.width, minTouchSize_ / unitX), h = std::max(s.height, minTouchSize_ / unitY);
    return Rect(-(w - s.width) / 2, -(h - s.height) / 2, w, h);
}

bool Widget::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

void Widget::onEnter() {
    Node::onEnter();
    if (touchEnabled_) registerListener();
}

void Widget::onExit() {
    // Closes a held touch with a cancelled report, so touching_ is not still set if the widget
    // enters the stage again.
    if (touching_) touchCancelled();
    unregisterListener();
    Node::onExit();
}

void Widget::registerListener() {
    if (registered_) return;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);
    registered_ = true;
}

void Widget::unregisterListener() {
    if (!registered_) return;
    registered_ = false;
    if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeEventListener(listener_);
}

bool Widget::touchBegan(Touch* touch) {
    if (!touchEnabled_ || !isVisibleInTree() || !hitTest(touch->getLocation()) ||
        !insideClippingAncestors(this, touch->getLocation()))
        return false;
    // touching_ stays false, so the rest of this touch is ignored too.
    if (!enabled_) return true;  // claimed, so the tap stops here, and nothing reported
    touching_ = true;
    setHighlighted(true);
    report(TouchEventType::BEGAN);
    return true;
}

void Widget::touchMoved(Touch* touch) {
    if (!touching_) return;
    // Sliding off drops the highlight but keeps the touch; sliding back on restores it.
    setHighlighted(hitTest(touch->getLocation()));
    report(TouchEventType::MOVED);
}

void Widget::touchEnded(Touch* touch) {
    if (!touching_) return;
    // Cleared before the report, so a handler that calls cancelTouch finds no touch to end a
    // second time.
    touching_ = false;
    bool inside = hitTest(touch->getLocation());
    setHighlighted(false);
    report(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::touchCancelled() {
    if (!touching_) return;
    touching_ = false;
    setHighlighted(false);
    report(TouchEventType::CANCELED);
}

void Widget::cancelTouch() { touchCancelled(); }

bool Widget::press() {
    if (!touchEnabled_ || !enabled_ || touching_ || !isRunning() || isPaused() || !isVisibleInTree()) return false;
    report(TouchEventType::BEGAN);
    report(TouchEventType::ENDED);
    return true;
}

void Widget::setHighlighted(bool on) {
    if (on == highlighted_) return;
    highlighted_ = on;
    onHighlightChanged();
}

void Widget::report(TouchEventType type) {
    if (!callback_) return;
    // The handler may remove this widget (or replace the scene): keep it alive until it returns.
    retain();
    // The handler may replace callback_ while it runs; the copy keeps the running function alive.
    TouchCallback callback = callback_;
    callback(this, type);
    release();
}

}  // namespace ui
}  // namespace qe
