// Drawing the tree through the real renderer in an offscreen GL context: the visit order, and the
// pixels that z-order, anchors and clockwise rotation put on screen.
#include <gtest/gtest.h>

#include "engine/gfx/Renderer.h"
#include "engine/platform/OffscreenGLView.h"
#include "scene_test_support.h"

namespace {

using scenetest::Journal;
using scenetest::RecNode;

// A plain rectangle over its content size in one colour.
class Box : public qe::Node {
public:
    static Box* create(qe::Color3B c, qe::Size size) {
        auto* b = new Box();
        b->colour_ = c;
        b->setContentSize(size);
        b->autorelease();
        return b;
    }
    void draw(qe::Renderer& r, const qe::Affine& world) override {
        qe::Size s = getContentSize();
        qe::Color4B c = qe::premultiplied({colour_, getDisplayedOpacity()});
        auto corner = [&](float x, float y) {
            qe::Vertex v;
            qe::Vec2 p = world.apply({x, y});
            v.x = p.x;
            v.y = p.y;
            v.r = c.r;
            v.g = c.g;
            v.b = c.b;
            v.a = c.a;
            return v;
        };
        qe::Quad q{corner(0, 0), corner(s.width, 0), corner(0, s.height), corner(s.width, s.height)};
        r.drawQuad(nullptr, q);
    }

private:
    qe::Color3B colour_;
};

class Drawing : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A quarter-size frame: design point (x, y) is pixel (x / 4, (1536 - y) / 4).
        view = qe::OffscreenGLView::create("draw", 568, 384);
        if (!view) GTEST_SKIP() << "no offscreen GL context on this machine";
        view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
        director->setOpenGLView(view);
        view->release();  // this create() hands over a reference of its own; the director keeps one
        scene = qe::Scene::create();
        director->runWithScene(scene);
    }
    // The colour at a design point in the last frame.
    qe::Color3B at(float x, float y) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(view->readFrame(rgba, w, h));
        int px = static_cast<int>(x / 4), py = static_cast<int>((1536 - y) / 4);
        size_t i = (size_t(py) * size_t(w) + size_t(px)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    qe::OffscreenGLView* view = nullptr;
    qe::Scene* scene = nullptr;
};

const qe::Color3B kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

TEST_F(Drawing, VisitDrawsNegativeZFirstThenTheParentThenTheRestAndSkipsHiddenSubtrees) {
    Journal& j = journal;
    RecNode* parent = RecNode::create("parent", &j);
    scene->addChild(parent);
    struct Add {
        const char* name;
        int z;
    };
    for (Add a : {Add{"front", 2}, Add{"under", -1}, Add{"level", 0}, Add{"deepUnder", -3}}) {
        parent->addChild(RecNode::create(a.name, &j), a.z);
    }
    RecNode* hidden = RecNode::create("hidden", &j);
    hidden->setVisible(false);
    hidden->addChild(RecNode::create("insideHidden", &j));
    parent->addChild(hidden, 1);
    j.clear();
    frames(1);
    EXPECT_EQ(j, (Journal{"deepUnder:draw", "under:draw", "parent:draw", "level:draw", "front:draw"}));
}

TEST_F(Drawing, TheLaterZCoversTheEarlierOne) {
    Box* red = Box::create(kRed, {400, 400});
    Box* green = Box::create(kGreen, {400, 400});
    red->setPosition(400, 400);
    green->setPosition(600, 600);  // overlaps red on 600..800
    scene->addChild(red, 1);
    scene->addChild(green, 0);
    frames(1);
    EXPECT_EQ(at(700, 700), kRed);
    EXPECT_EQ(at(500, 500), kRed);
    EXPECT_EQ(at(900, 900), kGreen);
    EXPECT_EQ(at(100, 100), kBlack);
    red->setLocalZOrder(0);  // equal z now: red re-arrived last, so it still covers green
    frames(1);
    EXPECT_EQ(at(700, 700), kRed);
    green->setLocalZOrder(-1);
    green->setLocalZOrder(0);  // now green is the latest arrival at z 0
    frames(1);
    EXPECT_EQ(at(700, 700), kGreen);
}

TEST_F(Drawing, RotationIsClockwiseAboutTheAnchor) {
    Box* bar = Box::create(kRed, {400, 40});
    bar->setAnchorPoint({0, 0.5f});
    bar->setPosition(1000, 800);
    bar->setRotation(90);  // the bar now hangs straight down from (1000, 800)
    scene->addChild(bar);
    frames(1);
    EXPECT_EQ(at(1000, 600), kRed);
    EXPECT_EQ(at(1000, 1000), kBlack);
    EXPECT_EQ(at(1200, 800), kBlack);
}

TEST_F(Drawing, AChildOfATransparentParentStillShowsUnlessTheParentCascades) {
    Box* parent = Box::create(kGreen, {200, 200});
    parent->setPosition(200, 200);
    parent->setOpacity(0);
    Box* child = Box::create(kRed, {100, 100});
    child->setPosition(400, 0);  // beside the parent's own picture
    parent->addChild(child);
    scene->addChild(parent);
    frames(1);
    EXPECT_EQ(at(300, 300), kBlack) << "the parent itself is invisible";
    EXPECT_EQ(at(650, 250), kRed) << "its child is not";
    parent->setCascadeOpacityEnabled(true);
    frames(1);
    EXPECT_EQ(at(650, 250), kBlack);
}

}  // namespace
