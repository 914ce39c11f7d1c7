/*
 * Implements the scene tree: a node retains its children, keeps them in draw order and passes
 * lifecycle, opacity and drawing down to them. Attaching to a running node enters the child at
 * once; detaching runs its exit handlers, then the optional cleanup, and unlinks and releases it
 * last. Entering and leaving also resume and pause the node's scheduler callbacks and actions.
 * Placement setters just mark the local transform dirty, and it is rebuilt when next asked for, by
 * drawing or by a coordinate conversion.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/base/Assert.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace qe {

namespace {
// Global so that a z tie between any two nodes is broken by who arrived (or was re-ordered) last.
unsigned g_orderOfArrival = 0;

// Lower z first, then earlier arrival. Insertion searches by this same order, so a node's z and
// arrival must not change while it sits in a child list.
bool drawsBefore(const Node* a, const Node* b) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}
std::atomic<long> g_liveNodes{0};
}  // namespace

Node::Node() { ++g_liveNodes; }

long Node::getLiveCount() { return g_liveNodes.load(); }

Node* Node::create() { return createAutoreleased<Node>(); }

Node::~Node() {
    --g_liveNodes;
    // Nothing may keep pointing at a dead node; a director being torn down has already let go.
    if (Director* d = Director::peekInstance()) {
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getActionManager()->removeAllActionsFromTarget(this);
        d->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    // A child that someone else also retains outlives this node, so its parent link is cleared
    // before the release. No exit handlers or cleanup run for children here.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
}

// --- placement ---

void Node::setPosition(const Vec2& p) {
    position_ = p;
    transformDirty_ = true;
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchor_ = anchor;
    transformDirty_ = true;
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformDirty_ = true;
}

void Node::setScaleX(float sx) {
    scaleX_ = sx;
    transformDirty_ = true;
}

void Node::setScaleY(float sy) {
    scaleY_ = sy;
    transformDirty_ = true;
}

void Node::setRotation(float degreesClockwise) {
    rotation_ = degreesClockwise;
    transformDirty_ = true;
}

// --- opacity ---

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as fully opaque, as does having no parent.
    if (parent_ && parent_->cascadeOpacity_) parentOpacity = parent_->displayedOpacity_;
    updateDisplayedOpacity(parentOpacity);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    cascadeOpacity_ = enabled;
    // Switching cascading off hands the children 255, which brings them back to their own opacity.
    uint8_t mine = cascadeOpacity_ ? displayedOpacity_ : 255;
    for (Node* child : children_) child->updateDisplayedOpacity(mine);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow: 128 under a parent at 128 gives 16384
    // / 255, shown as 64.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    if (!cascadeOpacity_) return;
    for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

// --- children ---

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    QE_ASSERT(child, "addChild: null child");
    // Set before attaching, so the child's enter handler can already read it.
    child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    QE_ASSERT(child, "addChild: null child");
    child->name_ = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    QE_ASSERT(child, "addChild: null child");
    QE_ASSERT(child->parent_ == nullptr, "addChild: the child already has a parent");
    QE_ASSERT(child != this, "addChild: a node cannot be its own child");
    child->retain();
    child->parent_ = this;
    insertChild(child, localZOrder);
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    // A child added late catches up with its parent. If the parent's transition is still going,
    // the second call is left to the parent's own onEnterTransitionDidFinish.
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

// Relies on children_ being sorted already. With siblings at z 0, 0 and 5, a new child at z 0
// lands at index 2, before the 5.
void Node::insertChild(Node* child, int z) {
    child->localZOrder_ = z;
    child->orderOfArrival_ = ++g_orderOfArrival;
    // The newcomer has the latest arrival, so it goes after every sibling of the same z.
    auto at = std::upper_bound(children_.begin(), children_.end(), child, drawsBefore);
    children_.insert(at, child);
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;  // keeps its place: setting the same z every frame reorders nothing
    if (!parent_) {
        localZOrder_ = z;
        orderOfArrival_ = ++g_orderOfArrival;
        return;
    }
    auto& siblings = parent_->children_;
    // Taken out before its z changes, since the binary search in insertChild needs a sorted list.
    // The parent's reference is kept throughout, so there is no retain or release.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this, z);
}

void Node::sortAllChildren() {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), drawsBefore);
    childrenDirty_ = false;
}

void Node::detachChild(Node* child, bool cleanup) {
    // The child stays alive until the end so that exit handlers may still use it.
    if (child->running_) {
        // The parent link is still set during these calls, so handlers can reach the parent and
        // the scene.
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup the node keeps its actions, callbacks and touch listeners, paused if it was
    // running, and onEnter resumes it when it is added again.
    if (cleanup) child->cleanup();
    // Looked up only now, because the handlers above may have shifted the siblings.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    // Gives back the reference taken in addChild; this may destroy the child.
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) { removeChild(getChildByTag(tag), cleanup); }

void Node::removeChildByName(const std::string& name, bool cleanup) {
    removeChild(getChildByName(name), cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) detachChild(children_.back(), cleanup);
}

// The parent's reference may be the last one, so a caller that still needs the node afterwards
// must hold its own.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

// Searches direct children only; among equal tags the first in draw order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

// --- lifecycle ---
// Children are walked by index: a handler may add or remove siblings while we go.

void Node::onEnter() {
    running_ = true;
    // Reset on each entry, so a node that is entered again waits for the new transition to finish.
    transitionFinished_ = false;
    resume();
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onExitTransitionDidStart();
}

void Node::onExit() {
    pause();
    running_ = false;
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    // Null when the topmost ancestor is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- pause ---

void Node::pause() {
    paused_ = true;
    Director* d = Director::getInstance();
    d->getScheduler()->pauseTarget(this);
    d->getActionManager()->pauseTarget(this);
}

void Node::resume() {
    paused_ = false;
    Director* d = Director::getInstance();
    d->getScheduler()->resumeTarget(this);
    d->getActionManager()->resumeTarget(this);
}

// --- transforms ---

Affine Node::getNodeToParentTransform() const {
    if (!transformDirty_) return toParent_;
    // position * rotation (clockwise, so y-up needs the negative angle) * scale * -anchorOffset
    float rad = rotation_ * 3.14159265358979f / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    Affine t;
    t.a = cs * scaleX_;
    // At 90 degrees and scale 1, b is -1: the node's x axis points down, which is clockwise with y
    // up.
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    // The anchor point must land on position_. For position (100, 50), size 40 x 20, anchor (0.5,
    // 0.5), scale 2 and no rotation, the origin goes to (60, 30).
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    toParent_ = t;
    const_cast<Node*>(this)->transformDirty_ = false;
    return toParent_;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so the node's own transform is applied to a point
    // first and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    Affine t = getNodeToParentTransform();
    // All four corners are needed because rotation can make any of them the extreme one. The
    // result is in the parent's space: a 40 x 20 node turned by 90 degrees gives a box 20 wide and
    // 40 high.
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}), t.apply({0, contentSize_.height}),
                       t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- drawing ---

void Node::visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity) {
    // Hides the whole subtree, not just this node.
    if (!visible_) return;
    Affine world = parentTransform * getNodeToParentTransform();
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    uint8_t childOpacity = cascadeOpacity_ ? displayedOpacity_ : 255;
    sortAllChildren();
    // Children with negative z are drawn behind the node, the rest over it. The dispatcher's
    // collectDrawOrder walks the tree the same way, so a change here must be made there too, or
    // touches go to the wrong node first.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(renderer, world, childOpacity);
    draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world, childOpacity);
}

// --- Layer ---

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace qe
