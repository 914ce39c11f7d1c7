// The scroll view in a running scene with the real dispatcher: its scroll range and clamping, drags
// on empty space and on buttons (tap below the threshold, take-over above it), what it swallows, and
// keeping the top in place when the viewport is resized.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace {

using qe::Vec2;
using qe::ui::Button;
using qe::ui::ScrollView;
using qe::ui::TouchEventType;
using Events = std::vector<TouchEventType>;

constexpr float kDt = 1.0f / 60;
constexpr TouchEventType B = TouchEventType::BEGAN, M = TouchEventType::MOVED, E = TouchEventType::ENDED,
                         C = TouchEventType::CANCELED;

// A 400 x 300 viewport at (100, 100) over a 400 x 900 container, with a listener beneath it all as a
// scene's own touch layer would be.
class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        qe::Director::destroyInstance();
        qe::setLogLevel(qe::LogLevel::Error);
        savedRoot = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(QM_TEST_DATA);
        director = qe::Director::getInstance();
        director->setContentScaleFactor(1.0f);
        qe::View* view = qe::NullView::create("scroll", 2272, 1536);
        view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
        director->setOpenGLView(view);
        qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist");
        scene = qe::Scene::create();
        under = qe::Node::create();
        scene->addChild(under);
        auto* l = qe::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        l->onTouchBegan = [this](qe::Touch*, qe::Event*) { return ++underBegan, true; };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, under);
        scroll = ScrollView::create();
        scroll->setPosition(100, 100);
        scroll->setContentSize(qe::Size(400, 300));
        scroll->setInnerContainerSize(qe::Size(400, 900));
        scene->addChild(scroll);
        director->runWithScene(scene);
        director->mainLoop(kDt);
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::FileUtils::getInstance().setResourceRoot(savedRoot);
        qe::setLogLevel(qe::LogLevel::Info);
    }
    // An 80 x 80 point button in the container, centred on at (container coordinates).
    Button* button(Vec2 at, Events* log) {
        Button* b = Button::create("gfx_red.png", "gfx_green.png");
        b->setScale(20);
        b->setPosition(at);
        scroll->getInnerContainer()->addChild(b);
        b->addTouchEventListener([log](qe::Ref*, TouchEventType t) { log->push_back(t); });
        return b;
    }
    // A finger down at from, moved in steps to to, lifted there.
    void drag(int id, Vec2 from, Vec2 to, int steps = 4) {
        touches().touchBegan(id, from);
        for (int i = 1; i <= steps; ++i) touches().touchMoved(id, from + (to - from) * (float(i) / steps));
        touches().touchEnded(id, to);
    }
    qe::EventDispatcher& touches() { return *director->getEventDispatcher(); }
    float offsetY() const { return scroll->getInnerContainerPosition().y; }

    qe::Director* director = nullptr;
    qe::Scene* scene = nullptr;
    qe::Node* under = nullptr;
    ScrollView* scroll = nullptr;
    int underBegan = 0;
    std::string savedRoot;
};

TEST_F(ScrollViewTest, RangeStartsAtTheTopAndPinsAShortContainerThere) {
    struct Case {
        qe::Size view, inner;
        qe::Rect range;
    };
    const Case cases[] = {
        {{400, 300}, {400, 900}, {0, -600, 0, 600}},
        {{400, 300}, {1000, 300}, {-600, 0, 600, 0}},
        {{400, 300}, {400, 100}, {0, 200, 0, 0}},  // shorter than the viewport: top aligned, fixed
        {{400, 300}, {400, 300}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner.width << "x" << c.inner.height);
        ScrollView* s = ScrollView::create();
        s->setContentSize(c.view);
        s->setInnerContainerSize(c.inner);
        EXPECT_EQ(s->getScrollRange(), c.range);
        EXPECT_EQ(s->getInnerContainerPosition(), Vec2(0, c.range.minY()));  // the top shown
        s->setInnerContainerPosition(Vec2(-5000, -5000));
        EXPECT_EQ(s->getInnerContainerPosition(), Vec2(c.range.minX(), c.range.minY()));
        s->setInnerContainerPosition(Vec2(5000, 5000));
        EXPECT_EQ(s->getInnerContainerPosition(), Vec2(c.range.maxX(), c.range.maxY()));
    }
}

TEST_F(ScrollViewTest, DragOnEmptySpaceFollowsTheFingerAlongItsAxisClampedAndIsSwallowed) {
    ASSERT_EQ(offsetY(), -600);
    drag(1, {300, 150}, {330, 350});  // up by 200, sideways by 30
    EXPECT_EQ(scroll->getInnerContainerPosition(), Vec2(0, -400));
    EXPECT_EQ(underBegan, 0);
    EXPECT_FALSE(scroll->isScrolling());
    drag(2, {300, 120}, {300, 390});  // 270 more than the 400 left
    drag(3, {300, 120}, {300, 390});
    drag(4, {300, 120}, {300, 390});
    EXPECT_EQ(offsetY(), 0);
    drag(5, {300, 390}, {300, 290});  // back down: it moves at once, not after undoing the overshoot
    EXPECT_EQ(offsetY(), -100);
    EXPECT_EQ(underBegan, 0);
}

TEST_F(ScrollViewTest, ShortMovesStayTapsAndLongerOnesCancelTheButtonAndScroll) {
    struct Case {
        float moveY;
        Events want;
        float scrolled;
    };
    const Case cases[] = {
        {0, {B, E}, 0},
        {9.5f, {B, M, M, E}, 0},
        {-9.5f, {B, M, M, E}, 0},
        {36, {B, M, C}, 36},  // the take-over comes on the second move, past 10 points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moveY);
        scroll->jumpToTop();
        Events events;
        Button* b = button(Vec2(200, 750), &events);  // shown at (300, 250) on screen
        Vec2 at = b->convertToWorldSpace(Vec2(2, 2));
        touches().touchBegan(1, at);
        if (c.moveY != 0) {
            touches().touchMoved(1, at + Vec2(0, c.moveY / 4));
            touches().touchMoved(1, at + Vec2(0, c.moveY));
        }
        touches().touchEnded(1, at + Vec2(0, c.moveY));
        EXPECT_EQ(events, c.want);
        EXPECT_EQ(offsetY(), -600 + c.scrolled);
        EXPECT_FALSE(b->isTouching());
        EXPECT_FALSE(b->isHighlighted());
        b->removeFromParent();
    }
    EXPECT_EQ(underBegan, 0);
}

TEST_F(ScrollViewTest, TakeOverLeavesAnotherFingersButtonPressed) {
    Events dragged, held;
    Button* a = button(Vec2(100, 750), &dragged);
    Button* b = button(Vec2(300, 750), &held);
    Vec2 onA = a->convertToWorldSpace(Vec2(2, 2)), onB = b->convertToWorldSpace(Vec2(2, 2));
    touches().touchBegan(1, onA);
    touches().touchBegan(2, onB);
    touches().touchMoved(1, onA + Vec2(0, 50));
    EXPECT_TRUE(scroll->isScrolling());
    EXPECT_EQ(dragged, (Events{B, C}));
    EXPECT_TRUE(b->isTouching());
    touches().touchEnded(1, onA + Vec2(0, 50));
    // The held button moved with the content; the finger is still on it.
    touches().touchEnded(2, b->convertToWorldSpace(Vec2(2, 2)));
    EXPECT_EQ(held, (Events{B, E}));
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewportOrOnAHiddenViewGoOnBeneath) {
    drag(1, {50, 150}, {50, 350});   // left of the viewport
    drag(2, {300, 450}, {300, 250});  // above it
    EXPECT_EQ(underBegan, 2);
    EXPECT_EQ(offsetY(), -600);
    scroll->setVisible(false);
    drag(3, {300, 150}, {300, 350});
    EXPECT_EQ(underBegan, 3);
    EXPECT_EQ(offsetY(), -600);
}

TEST_F(ScrollViewTest, AButtonScrolledOutOfTheViewportClaimsNothingThere) {
    Events log;
    button({200, 550}, &log);  // at world y 50, below the viewport while the top is shown
    drag(1, {300, 50}, {300, 50}, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(underBegan, 1);  // the tap goes on to what lies beneath
    scroll->setInnerContainerPosition(Vec2(0, -400));  // now at world y 250, inside
    drag(2, {300, 250}, {300, 250}, 1);
    EXPECT_EQ(log, (Events{B, M, E}));
    EXPECT_EQ(underBegan, 1);
}

TEST_F(ScrollViewTest, DirectionDecidesWhichMovesScrollAndTakeOver) {
    struct Case {
        ScrollView::Direction direction;
        Vec2 move;
        Vec2 offset;
        Events want;
    };
    using D = ScrollView::Direction;
    const Case cases[] = {
        {D::Vertical, {60, 0}, {0, -600}, {B, M, E}},
        {D::Horizontal, {0, 60}, {0, -600}, {B, M, E}},
        {D::Horizontal, {-60, 0}, {-60, -600}, {B, C}},
        {D::Both, {-60, 60}, {-60, -540}, {B, C}},
        {D::None, {-60, 60}, {0, -600}, {B, M, M, E}},
    };
    scroll->setInnerContainerSize(qe::Size(1000, 900));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        scroll->setDirection(c.direction);
        scroll->setInnerContainerPosition(Vec2(0, -600));
        Events events;
        Button* b = button(Vec2(200, 750), &events);
        b->setContentSize(qe::Size(10, 10));  // 200 x 200 points: the finger stays on it
        Vec2 at = b->convertToWorldSpace(Vec2(5, 5));
        touches().touchBegan(1, at);
        touches().touchMoved(1, at + c.move);
        if (c.direction == D::None) touches().touchMoved(1, at + c.move);
        touches().touchEnded(1, at + c.move);
        EXPECT_EQ(scroll->getInnerContainerPosition(), c.offset);
        EXPECT_EQ(events, c.want);
        b->removeFromParent();
    }
}

TEST_F(ScrollViewTest, ResizingTheViewportKeepsWhatIsScrolledFromTheTop) {
    scroll->setInnerContainerPosition(Vec2(0, -500));  // 100 scrolled down from the top
    scroll->setPositionY(scroll->getPositionY() + 100);
    scroll->setContentSize(qe::Size(400, 100));
    EXPECT_EQ(offsetY(), 100 - 900 + 100);
    scroll->setContentSize(qe::Size(400, 1000));  // taller than the container now: pinned to the top
    EXPECT_EQ(offsetY(), 100);
}

}  // namespace
