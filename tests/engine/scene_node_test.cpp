// The node tree: child order, lookup, placement transforms, opacity and reference counting.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::RecNode;

// Checks the node tree mostly without a running scene: the order of children, lookup, the
// transform from a node's own coordinates to its parent's and the world's, the opacity shown, and
// who keeps a node alive. Created nodes belong to the autorelease pool until the end of a frame,
// so a test that runs no frame can go on using a node after removing it. The placement cases are a
// table run through one parameterised test, which goes from local to parent coordinates and back.
class NodeTree : public scenetest::SceneTest {};

// Reads the names in the order the parent stores its children, which is the order the tests
// compare.
std::vector<std::string> names(const qe::Node* parent) {
    std::vector<std::string> out;
    for (const qe::Node* c : parent->getChildren()) out.push_back(c->getName());
    return out;
}

TEST_F(NodeTree, ChildrenAreOrderedByZThenByArrival) {
    qe::Node* root = qe::Node::create();
    struct Add {
        const char* name;
        int z;
    };
    for (Add a : {Add{"a0", 0}, Add{"b-1", -1}, Add{"c2", 2}, Add{"d0", 0}, Add{"e-1", -1}, Add{"f2", 2}}) {
        qe::Node* n = qe::Node::create();
        n->setName(a.name);
        root->addChild(n, a.z);
    }
    EXPECT_EQ(names(root), (std::vector<std::string>{"b-1", "e-1", "a0", "d0", "c2", "f2"}));

    // A new z counts as a new arrival: it goes behind the others of that z. The same z changes nothing.
    root->getChildByName("a0")->setLocalZOrder(0);
    // f2 leaves the end of the list and lands after b-1 and e-1, the earlier arrivals at z -1.
    root->getChildByName("f2")->setLocalZOrder(-1);
    EXPECT_EQ(names(root), (std::vector<std::string>{"b-1", "e-1", "f2", "a0", "d0", "c2"}));
    root->getChildByName("b-1")->setLocalZOrder(2);
    // Only the last move counts: b-1 ends up after a0 and d0 at z 0, and the stop at z 2 leaves no
    // mark.
    root->getChildByName("b-1")->setLocalZOrder(0);
    EXPECT_EQ(names(root), (std::vector<std::string>{"e-1", "f2", "a0", "d0", "b-1", "c2"}));
}

TEST_F(NodeTree, LookupByNameAndTagSeesOnlyDirectChildren) {
    qe::Node* root = qe::Node::create();
    qe::Node* child = qe::Node::create();
    qe::Node* grandchild = qe::Node::create();
    root->addChild(child, 0, "child");
    // The third argument picks the overload: a string sets the name, an integer the tag.
    child->addChild(grandchild, 0, 7);
    child->setTag(3);
    EXPECT_EQ(root->getChildByName("child"), child);
    EXPECT_EQ(root->getChildByTag(3), child);
    EXPECT_EQ(root->getChildByTag(7), nullptr);
    EXPECT_EQ(child->getChildByTag(7), grandchild);
    EXPECT_EQ(root->getChildByName("nobody"), nullptr);
    root->removeChildByTag(3);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The removed child can still be read because the pool holds a reference until a frame ends.
    EXPECT_EQ(child->getParent(), nullptr);
}

// One row of the table: a node's placement, a point in its own coordinates and where that point
// must land in the parent's. Rotation is in degrees, clockwise.
struct PlacementCase {
    const char* what;
    qe::Vec2 position, anchor;
    qe::Size size;
    float scaleX, scaleY, rotation;
    qe::Vec2 local, expectedInParent;
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

class NodePlacement : public ::testing::TestWithParam<PlacementCase> {
protected:
    // This fixture does not derive from the scene one, so it takes down the director itself to
    // leave no state for the next case.
    void TearDown() override { qe::Director::destroyInstance(); }
};

TEST_P(NodePlacement, MapsLocalPointsIntoTheParent) {
    const PlacementCase& c = GetParam();
    qe::Node* n = qe::Node::create();
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    // The point is taken relative to the anchor (anchor times size), scaled, turned clockwise and
    // then moved to the position.
    qe::Vec2 p = n->getNodeToParentTransform().apply(c.local);
    EXPECT_NEAR(p.x, c.expectedInParent.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.expectedInParent.y, 1e-3) << c.what;
    // The node has no parent, so parent space is also world space and the same point must come
    // back.
    qe::Vec2 back = n->convertToNodeSpace(p);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.what;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.what;
}

// In "scale about the anchor" the anchor lies at (20, 10), so (40, 20) is (20, 10) away from it;
// scaled by 2 and 3 that is (40, 30), giving (140, 130). In "rotation about the anchor" the offset
// (10, 0) turns to (0, -10), giving (50, 40).
INSTANTIATE_TEST_SUITE_P(
    Cases, NodePlacement,
    ::testing::Values(
        PlacementCase{"position only", {10, 20}, {0, 0}, {0, 0}, 1, 1, 0, {1, 2}, {11, 22}},
        PlacementCase{"anchor centre sits at the position", {100, 100}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {20, 10},
                      {100, 100}},
        PlacementCase{"anchor corner", {100, 100}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {0, 0}, {80, 90}},
        PlacementCase{"scale about the anchor", {100, 100}, {0.5f, 0.5f}, {40, 20}, 2, 3, 0, {40, 20}, {140, 130}},
        PlacementCase{"90 degrees turns +x to -y (clockwise)", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, {1, 0}, {0, -1}},
        PlacementCase{"90 degrees turns +y to +x", {0, 0}, {0, 0}, {0, 0}, 1, 1, 90, {0, 1}, {1, 0}},
        PlacementCase{"rotation about the anchor", {50, 50}, {0.5f, 0.5f}, {20, 20}, 1, 1, 90, {20, 10}, {50, 40}},
        PlacementCase{"negative scale mirrors", {0, 0}, {0, 0}, {0, 0}, -1, 1, 0, {5, 5}, {-5, 5}}));

TEST_F(NodeTree, WorldTransformChainsParentsAndBoundingBoxIsInTheParent) {
    qe::Node* parent = qe::Node::create();
    qe::Node* child = qe::Node::create();
    parent->setPosition(100, 0);
    parent->setScale(2);
    child->setPosition(10, 10);
    child->setContentSize({10, 4});
    child->setAnchorPoint({0.5f, 0.5f});
    parent->addChild(child);
    qe::Vec2 w = child->convertToWorldSpace({5, 2});  // the child's centre
    // The centre is the anchor, so it sits at (10, 10) in the parent; doubled and moved by 100 in
    // x, that is (120, 20).
    EXPECT_NEAR(w.x, 120, 1e-3);
    EXPECT_NEAR(w.y, 20, 1e-3);
    child->setRotation(90);
    // A quarter turn makes the 10 by 4 box 4 wide and 10 high around (10, 10). The parent's scale
    // of 2 does not show, as the box is in the parent's coordinates.
    qe::Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.minX(), 8, 1e-3);
    EXPECT_NEAR(box.maxX(), 12, 1e-3);
    EXPECT_NEAR(box.minY(), 5, 1e-3);
    EXPECT_NEAR(box.maxY(), 15, 1e-3);
}

TEST_F(NodeTree, OpacityReachesChildrenOnlyThroughCascadingNodes) {
    qe::Node* parent = qe::Node::create();
    qe::Node* child = qe::Node::create();
    qe::Node* grandchild = qe::Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(0);
    EXPECT_EQ(parent->getDisplayedOpacity(), 0);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);

    parent->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // the child itself does not cascade
    child->setOpacity(128);
    // Opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);

    qe::Node* late = qe::Node::create();
    child->addChild(late);
    // A node added later takes on the cascaded opacity at once, without another setOpacity.
    EXPECT_EQ(late->getDisplayedOpacity(), 64);
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    // The child's own cascade is still on, so late follows it from 64 back up to 128.
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

TEST_F(NodeTree, TheTreeOwnsChildrenByReferenceCounting) {
    bool parentGone = false, childGone = false, strayGone = false;
    RecNode* parent = RecNode::create("p", nullptr, &parentGone);
    RecNode* child = RecNode::create("c", nullptr, &childGone);
    // Never added to a parent, so the pool's reference is its only one.
    RecNode::create("stray", nullptr, &strayGone);
    parent->retain();  // the test's own reference
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2);  // the pool's and the parent's
    frames(1);
    EXPECT_TRUE(strayGone) << "a node created and never added dies at the end of the frame";
    EXPECT_FALSE(childGone);
    EXPECT_EQ(child->getReferenceCount(), 1);

    // The parent holds the only reference by now, so removing the child without this one would
    // destroy it.
    child->retain();
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), 1);
    EXPECT_EQ(child->getParent(), nullptr);
    parent->addChild(child);
    // Hands the child's life back to the parent alone, so that releasing the parent must free
    // both.
    child->release();
    parent->release();
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone) << "a parent that dies releases its children";
}

TEST_F(NodeTree, RemovingANodeThatIsNotAChildDoesNothing) {
    qe::Node* a = qe::Node::create();
    qe::Node* b = qe::Node::create();
    qe::Node* c = qe::Node::create();
    a->addChild(c);
    // c belongs to a, so b must leave both its parent link and its reference count alone; a null
    // child is accepted too.
    b->removeChild(c);
    b->removeChild(nullptr);
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(c->getReferenceCount(), 2);
}

TEST_F(NodeTree, GetSceneFindsTheRootScene) {
    qe::Scene* scene = qe::Scene::create();
    qe::Node* mid = qe::Node::create();
    qe::Node* leaf = qe::Node::create();
    scene->addChild(mid);
    mid->addChild(leaf);
    EXPECT_EQ(leaf->getScene(), scene);
    mid->removeFromParentAndCleanup(false);
    // The topmost node is now mid, which is no scene, so the search ends in null.
    EXPECT_EQ(leaf->getScene(), nullptr);
    EXPECT_EQ(scene->getContentSize(), qe::Size(2272, 1536));
    // A new scene and a new layer already have this size; the test sets none.
    EXPECT_EQ(qe::Layer::create()->getContentSize(), qe::Size(2272, 1536));
}

}  // namespace
