// The no-border and expand design resolutions: scale, visible rectangle, pixel-to-design conversion,
// what the director reports with and without a view, and the layers told of a new frame size.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/NullView.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"
#include "scene_test_support.h"

namespace {

// Checks how a frame in pixels is mapped onto a design area of 2272 by 1536 points. The
// table-driven tests give a bare view a frame size and a policy, then compare scale, visible size
// and origin. NoBorder takes the larger of the two axis ratios as its scale and Expand the
// smaller. Pixel rows count down from the top while design y counts up from the bottom, so
// frameToDesign also flips y. The closing tests go through the director, which reports these
// values and passes a changed frame size on to the layers.
struct VisibleCase {
    float frameW, frameH;
    float scale, visibleW, visibleH, originX, originY;
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.frameW << "x" << c.frameH; }

class NoBorderVisibleRect : public ::testing::TestWithParam<VisibleCase> {};

// For 1920 x 1080 the ratios are 1920/2272 = 0.84507 and 1080/1536 = 0.70313. The larger one fills
// the frame, which leaves 1080/0.84507 = 1278 points of height visible. The 258 points cut off are
// split evenly, so the origin is at y = 129.
TEST_P(NoBorderVisibleRect, FillsTheFrameAndCropsTheOverflowingAxisEvenly) {
    const VisibleCase& c = GetParam();
    qe::View view("t");
    view.setFrameSize(c.frameW, c.frameH);
    view.setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    // The table holds rounded values, hence the tolerances: 1e-4 for the scale and half a point
    // for sizes and positions.
    EXPECT_NEAR(view.getScale(), c.scale, 1e-4);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 0.5);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 0.5);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 0.5);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 0.5);
}

// Frames that match the design shape, at full and at half size, lose nothing; wider ones are
// cropped in height and the narrower 1024 x 768 in width, by (2272 - 2048)/2 = 112 points a side.
INSTANTIATE_TEST_SUITE_P(Frames, NoBorderVisibleRect,
                         ::testing::Values(VisibleCase{2272, 1536, 1.0f, 2272, 1536, 0, 0},
                                           VisibleCase{1920, 1080, 0.84507f, 2272, 1278, 0, 129},
                                           VisibleCase{1024, 768, 0.5f, 2048, 1536, 112, 0},
                                           VisibleCase{2960, 1440, 1.30282f, 2272, 1105.3f, 0, 215.4f},
                                           VisibleCase{1136, 768, 0.5f, 2272, 1536, 0, 0}));

class ExpandVisibleRect : public ::testing::TestWithParam<VisibleCase> {};

// For 1920 x 1080 the smaller ratio, 0.703125, is used. The full height fits and the width grows
// to 1920/0.703125 = 2730.7 points. The surplus is shared by both sides, so the origin is
// negative: (2272 - 2730.7)/2 = -229.3.
TEST_P(ExpandVisibleRect, ShowsTheWholeDesignAreaCentredAndMoreOnTheLongerAxis) {
    const VisibleCase& c = GetParam();
    qe::View view("t");
    view.setFrameSize(c.frameW, c.frameH);
    view.setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::Expand);
    EXPECT_NEAR(view.getScale(), c.scale, 1e-4);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 0.5);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 0.5);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 0.5);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 0.5);
    // The frame's corners are the visible rectangle's, so a touch anywhere lands in it.
    qe::Vec2 bottomLeft = view.frameToDesign({0, c.frameH});
    // Pixel row 0 is the top of the frame, so this corner has the largest design y.
    qe::Vec2 topRight = view.frameToDesign({c.frameW, 0});
    EXPECT_NEAR(bottomLeft.x, c.originX, 0.5);
    EXPECT_NEAR(bottomLeft.y, c.originY, 0.5);
    EXPECT_NEAR(topRight.x, c.originX + c.visibleW, 0.5);
    EXPECT_NEAR(topRight.y, c.originY + c.visibleH, 0.5);
}

// Frames narrower than the design grow in height instead: 1000 x 1000 shows 1000/0.440141 = 2272
// points both ways and starts at y = (1536 - 2272)/2 = -368.
INSTANTIATE_TEST_SUITE_P(Frames, ExpandVisibleRect,
                         ::testing::Values(VisibleCase{2272, 1536, 1.0f, 2272, 1536, 0, 0},
                                           VisibleCase{1920, 1080, 0.703125f, 2730.7f, 1536, -229.3f, 0},
                                           VisibleCase{2400, 1080, 0.703125f, 3413.3f, 1536, -570.7f, 0},
                                           VisibleCase{2048, 1536, 0.901408f, 2272, 1704, 0, -84},
                                           VisibleCase{2560, 1080, 0.703125f, 3640.9f, 1536, -684.4f, 0},
                                           VisibleCase{1000, 1000, 0.440141f, 2272, 2272, 0, -368}));

// Either size may arrive last, so each setter has to bring the rectangle up to date.
TEST(ViewGeometry, DesignResolutionSetBeforeTheFrameSizeGivesTheSameRectangle) {
    qe::View view("t");
    view.setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    view.setFrameSize(1920, 1080);
    EXPECT_NEAR(view.getVisibleSize().height, 1278, 0.5);
    EXPECT_NEAR(view.getVisibleOrigin().y, 129, 0.5);
}

TEST(ViewGeometry, NonPositiveSizesAreIgnored) {
    qe::View view("t");
    view.setFrameSize(1920, 1080);
    // One bad side is enough to reject the whole call; the valid 1080 is not taken on its own.
    view.setFrameSize(0, 1080);
    view.setFrameSize(-5, 100);
    view.setDesignResolutionSize(0, 0, qe::ResolutionPolicy::NoBorder);
    EXPECT_EQ(view.getFrameSize(), qe::Size(1920, 1080));
    // No design size was set before the rejected one, so this is the one a new view starts with.
    EXPECT_EQ(view.getDesignResolutionSize(), qe::Size(2272, 1536));
}

// A 19.5:9 phone at 3 pixels per CSS pixel with notches of 47 CSS pixels on both sides and a home bar
// of 21: the design area is fitted into the 2250x1107 pixels left clear and centred there, the
// visible rectangle still covers the whole frame, and the safe rectangle is the frame less the
// covered strips. A touch in a strip lands beyond the design area, in the visible rectangle.
TEST(ViewGeometry, SafeInsetsFitTheDesignAreaIntoTheClearPartOfTheFrame) {
    struct Case {
        qe::ResolutionPolicy policy;
        qe::SafeInsets insets;
        float scale, originX, originY, safeX, safeY, safeW, safeH;
    };
    const float s = 1107.0f / 1536;  // the clear height over the design height
    const Case cases[] = {
        {qe::ResolutionPolicy::Expand, {0, 141, 63, 141}, s, -(141 + (2250 - 2272 * s) / 2) / s, -63 / s,
         -(141 + (2250 - 2272 * s) / 2) / s + 141 / s, 0, 2250 / s, 1536},
        // Nothing covered: the plain expand rectangle, all of it safe.
        {qe::ResolutionPolicy::Expand, {}, 1170.0f / 1536, -(2532 - 2272 * 1170.0f / 1536) / 2 / (1170.0f / 1536), 0,
         -(2532 - 2272 * 1170.0f / 1536) / 2 / (1170.0f / 1536), 0, 2532 / (1170.0f / 1536), 1536},
        // A cropping policy keeps its scale and crop; only the safe rectangle shrinks.
        {qe::ResolutionPolicy::NoBorder, {0, 141, 63, 141}, 2532.0f / 2272, 0, (1536 - 1170 / (2532.0f / 2272)) / 2,
         141 / (2532.0f / 2272), (1536 - 1170 / (2532.0f / 2272)) / 2 + 63 / (2532.0f / 2272), 2250 / (2532.0f / 2272),
         1107 / (2532.0f / 2272)},
    };
    for (const Case& c : cases) {
        qe::View view("t");
        view.setFrameSize(2532, 1170);
        view.setDesignResolutionSize(2272, 1536, c.policy);
        view.setSafeInsets(c.insets);
        EXPECT_NEAR(view.getScale(), c.scale, 1e-4);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 0.5);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 0.5);
        EXPECT_NEAR(view.getVisibleSize().width, 2532 / c.scale, 0.5);
        EXPECT_NEAR(view.getVisibleSize().height, 1170 / c.scale, 0.5);
        EXPECT_NEAR(view.getSafeOrigin().x, c.safeX, 0.5);
        EXPECT_NEAR(view.getSafeOrigin().y, c.safeY, 0.5);
        EXPECT_NEAR(view.getSafeSize().width, c.safeW, 0.5);
        EXPECT_NEAR(view.getSafeSize().height, c.safeH, 0.5);
        // The frame's lower-left pixel is the visible rectangle's corner, the first clear pixel the
        // safe rectangle's.
        qe::Vec2 corner = view.frameToDesign({0, 1170});
        EXPECT_NEAR(corner.x, c.originX, 0.5);
        qe::Vec2 clear = view.frameToDesign({c.insets.left, 1170 - c.insets.bottom});
        EXPECT_NEAR(clear.x, c.safeX, 0.5);
        EXPECT_NEAR(clear.y, c.safeY, 0.5);
    }
}

TEST(ViewGeometry, BadSafeInsetsAreIgnoredAndInsetsLeavingNoRoomCountAsNone) {
    qe::View view("t");
    view.setFrameSize(2532, 1170);
    view.setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::Expand);
    view.setSafeInsets({0, 141, 63, 141});
    const qe::SafeInsets bad[] = {{-1, 0, 0, 0}, {0, NAN, 0, 0}, {0, 0, INFINITY, 0}};
    for (const qe::SafeInsets& b : bad) {
        view.setSafeInsets(b);
        EXPECT_EQ(view.getSafeInsets(), (qe::SafeInsets{0, 141, 63, 141}));
    }
    view.setSafeInsets({600, 0, 600, 0});
    EXPECT_NEAR(view.getScale(), 1170.0f / 1536, 1e-4);
    EXPECT_NEAR(view.getSafeSize().height, 1536, 0.5);
}

// px and py are pixels from the frame's top left; x and y are the expected design points, measured
// from the bottom left.
struct PixelCase {
    float frameW, frameH, px, py, x, y;
};

// Several cases share a frame size, so the pixel is printed as well to tell them apart.
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.frameW << "x" << c.frameH << " pixel " << c.px << "," << c.py; }

class FrameToDesign : public ::testing::TestWithParam<PixelCase> {};

// For the top middle of 1920 x 1080, x is 960/0.84507 = 1136. y is the visible origin plus the
// whole visible height, 129 + 1278 = 1407, which is below the design's top edge at 1536.
TEST_P(FrameToDesign, MapsTopLeftPixelsToDesignPointsInsideTheVisibleCrop) {
    const PixelCase& c = GetParam();
    qe::View view("t");
    view.setFrameSize(c.frameW, c.frameH);
    view.setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    qe::Vec2 p = view.frameToDesign({c.px, c.py});
    EXPECT_NEAR(p.x, c.x, 0.5);
    EXPECT_NEAR(p.y, c.y, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, FrameToDesign,
    ::testing::Values(PixelCase{2272, 1536, 0, 0, 0, 1536},        // top-left corner is the top of the design
                      PixelCase{2272, 1536, 2272, 1536, 2272, 0},  // bottom-right
                      PixelCase{1136, 768, 568, 384, 1136, 768},   // centre at half scale
                      PixelCase{1920, 1080, 0, 1080, 0, 129},      // bottom-left of a cropped frame
                      PixelCase{1920, 1080, 960, 0, 1136, 1407},   // top middle of a cropped frame
                      PixelCase{1024, 768, 0, 768, 112, 0}));      // cropped at the sides

TEST(ViewFactory, CreateUsesTheRegisteredFactoryAndNeedsOne) {
    // The factory is shared by all views, so it is cleared first to rule out one registered
    // earlier.
    qe::View::setFactory(nullptr);
    EXPECT_EQ(qe::View::create("Vorrik"), nullptr);
    std::string asked;
    // The lambda refers to the local variable asked, so it must not stay registered after this
    // test returns.
    qe::View::setFactory([&](const std::string& name) -> qe::View* {
        asked = name;
        return new qe::NullView(name, 1136, 768);
    });
    qe::View* v = qe::View::create("Vorrik");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(asked, "Vorrik");
    EXPECT_EQ(v->getName(), "Vorrik");
    EXPECT_TRUE(qe::AutoreleasePool::instance().contains(v));
    // create left the view in the pool, so draining is what releases it; v must not be used after
    // this.
    qe::AutoreleasePool::instance().drain();
    qe::View::setFactory(nullptr);
}

// The base fixture installs a null view of 2272 x 1536, and each test below replaces it with the
// view it needs, or with none.
class DirectorGeometry : public scenetest::SceneTest {};

TEST_F(DirectorGeometry, WithoutAViewTheWholeDesignAreaIsVisible) {
    director->setOpenGLView(nullptr);
    EXPECT_EQ(director->getWinSize(), qe::Size(2272, 1536));
    EXPECT_EQ(director->getVisibleSize(), qe::Size(2272, 1536));
    EXPECT_EQ(director->getVisibleOrigin(), qe::Vec2(0, 0));
}

TEST_F(DirectorGeometry, WithAViewTheVisibleRectangleComesFromIt) {
    director->setOpenGLView(qe::NullView::create("t", 1920, 1080));
    // Set after the director has received the view, so the director has to report the view's
    // current state and not a copy made on arrival.
    director->getOpenGLView()->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    // The window size is the design size, not the 1920 x 1080 frame.
    EXPECT_EQ(director->getWinSize(), qe::Size(2272, 1536));
    EXPECT_NEAR(director->getVisibleSize().height, 1278, 0.5);
    EXPECT_NEAR(director->getVisibleOrigin().y, 129, 0.5);
}

// A layer that counts the times it was told of a new screen.
class CountingLayer : public qe::Layer {
public:
    // The new layer belongs to the autorelease pool, so it must be added to a parent before the
    // pool is next drained.
    static CountingLayer* create() {
        auto* l = new CountingLayer;
        l->init();
        l->autorelease();
        return l;
    }
    void onScreenResized() override { ++calls; }
    int calls = 0;
};

TEST_F(DirectorGeometry, ANewFrameSizeOfTheDirectorsViewTellsTheLayersOfEveryKeptScene) {
    auto* view = qe::NullView::create("t", 2272, 1536);
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::Expand);
    director->setOpenGLView(view);
    qe::Scene* below = qe::Scene::create();
    CountingLayer* under = CountingLayer::create();
    below->addChild(under);
    director->runWithScene(below);
    qe::Scene* above = qe::Scene::create();
    CountingLayer* top = CountingLayer::create();
    above->addChild(top);
    director->pushScene(above);
    director->mainLoop(1.0f / 60);

    view->setFrameSize(2400, 1080);
    EXPECT_EQ(under->calls, 1) << "a paused scene under a pushed one lays itself out too";
    EXPECT_EQ(top->calls, 1);
    view->setFrameSize(2400, 1080);
    EXPECT_EQ(top->calls, 1) << "the same size is no change";
    EXPECT_NEAR(director->getVisibleOrigin().x, -570.7f, 0.5);
    view->setSafeInsets({0, 90, 40, 90});
    EXPECT_EQ(top->calls, 2) << "new insets lay the scenes out again";
    view->setSafeInsets({0, 90, 40, 90});
    EXPECT_EQ(top->calls, 2);
    EXPECT_NEAR(director->getSafeOrigin().y, 0, 0.5) << "the home bar's strip lies below the design area";

    // A view that is not the director's tells no one.
    auto* other = qe::NullView::create("other", 100, 100);
    other->retain();
    other->setFrameSize(300, 100);
    EXPECT_EQ(top->calls, 2);
    other->release();
}

}  // namespace
