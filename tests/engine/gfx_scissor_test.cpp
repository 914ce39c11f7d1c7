// The renderer's scissor in the real offscreen view, pixels read back: nested rectangles intersect,
// pushes and pops cut batches at the right place, render textures and the next frame's clear are not
// clipped by a stale rectangle, and the scroll view clips its container to the viewport.
#include <functional>
#include <utility>

#include "engine/gfx/Renderer.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/ui/ScrollView.h"
#include "gfx_test_support.h"

namespace {

using gfxtest::Px;
using qe::Rect;

// Runs a function as its draw, in world points.
class Probe : public qe::Node {
public:
    static Probe* create(std::function<void(qe::Renderer&)> fn) {
        auto* p = new Probe;
        p->fn_ = std::move(fn);
        p->autorelease();
        return p;
    }
    void draw(qe::Renderer& r, const qe::Affine&) override { fn_(r); }

private:
    std::function<void(qe::Renderer&)> fn_;
};

// A flat rectangle filling its content size.
class Solid : public qe::Node {
public:
    static Solid* create(const qe::Size& size, qe::Color4B colour) {
        auto* s = new Solid;
        s->setContentSize(size);
        s->colour_ = colour;
        s->autorelease();
        return s;
    }
    void draw(qe::Renderer& r, const qe::Affine& t) override {
        r.drawSolidRect(t, Rect(qe::Vec2(), getContentSize()), colour_);
    }

private:
    qe::Color4B colour_;
};

const qe::Color4B kRedB(255, 0, 0, 255), kGreenB(0, 255, 0, 255), kBlueB(0, 0, 255, 255),
    kWhiteB(255, 255, 255, 255);
constexpr Px kYellow{255, 255, 0, 255};

void fill(qe::Renderer& r, const Rect& rect, qe::Color4B c) { r.drawSolidRect(qe::Affine::identity(), rect, c); }

class Scissor : public gfxtest::GfxTest {
protected:
    struct Expect {
        int x, y;
        Px want;
    };
    void check(const std::vector<Expect>& table) {
        for (const Expect& e : table) EXPECT_TRUE(gfxtest::near(px(e.x, e.y), e.want)) << e.x << "," << e.y;
    }
};

TEST_F(Scissor, NestedRectanglesIntersectAndEachBatchKeepsTheRectangleItWasQueuedUnder) {
    // Every fill shares the white texture, so only the pushes and pops can cut the batch.
    root->addChild(Probe::create([](qe::Renderer& r) {
        const Rect all(0, 0, kW, kH);
        fill(r, all, kBlueB);
        r.pushScissor(Rect(20, 20, 100, 100));
        fill(r, all, kRedB);
        r.pushScissor(Rect(60, 60, 100, 100));  // only 60..120 is inside both
        fill(r, all, kGreenB);
        r.popScissor();
        fill(r, Rect(0, 0, 40, 40), kWhiteB);
        r.popScissor();
    }));
    root->addChild(Solid::create(qe::Size(20, 20), qe::Color4B(255, 255, 0, 255)), 1);
    root->getChildren().back()->setPosition(160, 160);
    draw();
    if (HasFatalFailure()) return;
    check({
        {10, 10, gfxtest::kBlue},    // queued before the first push
        {19, 50, gfxtest::kBlue},    {20, 50, gfxtest::kRed},   {119, 50, gfxtest::kRed},
        {120, 50, gfxtest::kBlue},   {50, 119, gfxtest::kRed},  {50, 120, gfxtest::kBlue},
        {30, 30, gfxtest::kWhite},   {10, 30, gfxtest::kBlue},  {45, 30, gfxtest::kRed},
        {60, 60, gfxtest::kGreen},   {119, 119, gfxtest::kGreen}, {59, 100, gfxtest::kRed},
        {130, 130, gfxtest::kBlue},  {150, 100, gfxtest::kBlue},
        {165, 165, kYellow},  // drawn after the last pop: unclipped
    });
}

TEST_F(Scissor, ARenderTextureInsideAScissorIsNotClippedAndTheNextFrameClearsEverything) {
    qe::RenderTexture* rt = qe::RenderTexture::create(40, 40);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    Solid* red = Solid::create(qe::Size(40, 40), kRedB);
    red->retain();
    std::vector<uint8_t> picture;
    root->addChild(Probe::create([&](qe::Renderer& r) {
        fill(r, Rect(0, 0, kW, kH), kBlueB);
        r.pushScissor(Rect(0, 0, 10, 10));
        rt->beginWithClear(0, 0, 0, 1);
        rt->visitNode(red);
        rt->end();
        fill(r, Rect(0, 0, kW, kH), kGreenB);
        r.popScissor();  // nothing is queued after it
    }));
    draw();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(rt->readPixels(picture));
    ASSERT_EQ(picture.size(), size_t(40 * 40 * 4));
    int notRed = 0;
    for (size_t i = 0; i < picture.size(); i += 4) notRed += picture[i] < 250 || picture[i + 1] > 5;
    EXPECT_EQ(notRed, 0);  // the whole texture, not only its 10 x 10 corner
    check({{5, 5, gfxtest::kGreen}, {15, 5, gfxtest::kBlue}, {100, 100, gfxtest::kBlue}});

    root->removeAllChildren();
    draw();  // the view's clear must reach past the last frame's rectangle
    if (HasFatalFailure()) return;
    check({{5, 5, gfxtest::kBlack}, {100, 100, gfxtest::kBlack}, {199, 199, gfxtest::kBlack}});
    red->release();
    rt->release();
}

TEST_F(Scissor, TheScrollViewClipsItsContainerToTheViewportWhereverItIsScrolled) {
    auto* scroll = qe::ui::ScrollView::create();
    scroll->setPosition(50, 50);
    scroll->setContentSize(qe::Size(100, 60));
    scroll->setInnerContainerSize(qe::Size(300, 200));  // wider and taller than the viewport
    scroll->getInnerContainer()->addChild(Solid::create(qe::Size(300, 200), kRedB));
    root->addChild(scroll);
    root->addChild(Solid::create(qe::Size(20, 20), qe::Color4B(255, 255, 0, 255)));
    root->getChildren().back()->setPosition(170, 170);

    struct Place {
        const char* name;
        void (*go)(qe::ui::ScrollView*);
    };
    const Place places[] = {
        {"top", [](qe::ui::ScrollView* s) { s->jumpToTop(); }},
        {"bottom", [](qe::ui::ScrollView* s) { s->jumpToBottom(); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        place.go(scroll);
        draw();
        if (HasFatalFailure()) return;
        check({
            {50, 50, gfxtest::kRed},    {149, 109, gfxtest::kRed},  {100, 80, gfxtest::kRed},
            {49, 80, gfxtest::kBlack},  {150, 80, gfxtest::kBlack}, {170, 80, gfxtest::kBlack},
            {100, 49, gfxtest::kBlack}, {100, 20, gfxtest::kBlack}, {100, 110, gfxtest::kBlack},
            {100, 130, gfxtest::kBlack},
            {175, 175, kYellow},  // a sibling drawn after the scroll view is not clipped
        });
    }
    // Under a scaled parent the clip follows the viewport on screen.
    auto* holder = qe::Node::create();
    holder->setScale(0.5f);
    scroll->retain();
    scroll->removeFromParent();
    holder->addChild(scroll);
    scroll->release();
    root->addChild(holder);
    draw();
    if (HasFatalFailure()) return;
    check({{25, 25, gfxtest::kRed}, {74, 54, gfxtest::kRed}, {76, 40, gfxtest::kBlack}, {40, 56, gfxtest::kBlack}});
}

}  // namespace
