#pragma once
// The scene-graph node: placement, look flags, children ordered by z then insertion, lifecycle,
// per-frame update, scheduled callbacks and actions. Positions are in points with y up; rotation is in
// degrees, clockwise. The tree owns its children by reference counting (see engine/base/Ref.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace qe {

class Action;
class Renderer;
class Scene;

class Node : public Ref {
public:
    static Node* create();
    // Nodes alive now, of every kind: a long session must not collect them.
    static long getLiveCount();
    virtual bool init() { return true; }
    ~Node() override;

    // --- placement ---
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    // Fraction of the content size that sits at the position.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { setScaleX(s); setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    // The x scale; use getScaleX/Y when they differ.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    virtual void setRotation(float degreesClockwise);
    float getRotation() const { return rotation_; }

    // --- look ---
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Opacity 0..255. It reaches children only when cascading is enabled on this node.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }

    // --- identity ---
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // --- children ---
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    // Removes (and releases) the child. A running child gets onExitTransitionDidStart and onExit first;
    // with cleanup its subtree's actions, schedules and listeners then stop. Not a child: nothing.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // In draw order once sorted (z-order, then insertion order).
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // A new z moves the node behind its new equals (it counts as a fresh arrival); the same z does nothing.
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    // Insertion counter used to break z ties (and for touch priority).
    unsigned getOrderOfArrival() const { return orderOfArrival_; }
    void sortAllChildren();

    // --- lifecycle (a subclass calls the base first) ---
    // Each one marks this node, then recurses into the children in draw order (parent first).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions and schedules of this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    bool isTransitionFinished() const { return transitionFinished_; }
    // The scene this node is part of, or nullptr.
    Scene* getScene() const;

    // --- scheduling ---
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}
    // Runs callback every interval seconds (0: every frame), repeat extra times after the first
    // (kRepeatForever for no end), starting after delay. A key already scheduled is replaced.
    static constexpr unsigned kRepeatForever = 0xfffffffeu;
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Pauses or resumes this node's actions, update, schedules and touch listeners (not its children).
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- transforms ---
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- drawing ---
    // Draws children with z < 0, then this node, then the rest; skipped when invisible.
    virtual void visit(Renderer& renderer, const Affine& parentTransform, uint8_t parentOpacity);
    // Draws this node's own picture with its world transform; nothing for a plain node.
    virtual void draw(Renderer& renderer, const Affine& transform) {}

protected:
    QE_CREATED_AUTORELEASED;
    Node();
    // The opacity this node draws with: own opacity, times the parent's when the parent cascades.
    void updateDisplayedOpacity(uint8_t parentOpacity);
    bool transformDirty_ = true;

private:
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255, displayedOpacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    std::string name_;
    int tag_ = -1;
    int localZOrder_ = 0;
    unsigned orderOfArrival_ = 0;
    bool childrenDirty_ = false;
    std::vector<Node*> children_;
    Node* parent_ = nullptr;
    bool running_ = false;
    bool paused_ = false;
    // Set by onEnterTransitionDidFinish, cleared by onEnter: a child added meanwhile waits for it too.
    bool transitionFinished_ = false;
    mutable Affine toParent_;
};

// Layer: a node sized to the design area, the base of every screen.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    // The visible rectangle changed (a resized window, a turned phone): a layer that places things
    // by the screen's edges places them again. Called on the layers that are direct children of each
    // scene the director keeps.
    virtual void onScreenResized() {}
};

}  // namespace qe
