// Buttons in a running scene with the real dispatcher and renderer: the event sequence with its
// sender, lifting outside, hidden and disabled buttons against a listener beneath, the pressed
// picture, new pictures, and a scroll view style take-over.
#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiTree.h"
#include "fx_test_support.h"

namespace {

using qe::ui::Button;
using qe::ui::TouchEventType;
using Events = std::vector<TouchEventType>;

// Drives buttons by feeding touches straight into the dispatcher and comparing what comes out. The
// fixture puts a swallowing listener under the buttons and records each reported event in events
// with its source in senders, while underBegan counts the touches that got past a button. A test
// makes its button, sends touches by finger id, then compares the recorded list; picture checks
// also run a frame before reading a pixel. Gesture, Hiding and press cases come from tables, so a
// new case is mostly a new row.
constexpr TouchEventType B = TouchEventType::BEGAN, M = TouchEventType::MOVED, E = TouchEventType::ENDED,
                         C = TouchEventType::CANCELED;

class Buttons : public fxtest::FxTest {
protected:
    // The base set-up must run first, as scene, director and warnings are used below. A skip
    // raised there does not stop this override by itself, hence the check before anything is
    // touched.
    void SetUp() override {
        FxTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
        // Without this, the check for no warnings in LoadTexturesGivesNewPicturesAndSize would
        // fail on lines logged by the sheet load.
        warnings.clear();  // the sheet has a bad frame on purpose
        // A listener beneath every button, as a scene's own touch layer would be.
        under = qe::Node::create();
        // Added before any button, so a button added later at the same z lies above it and is
        // offered the touch first.
        scene->addChild(under);
        auto* l = qe::EventListenerTouchOneByOne::create();
        l->setSwallowTouches(true);
        // Returning true claims the touch, so the count goes up once for each touch that no button
        // took.
        l->onTouchBegan = [this](qe::Touch*, qe::Event*) {
            ++underBegan;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, under);
    }
    // A 40x40 point button centred on (100, 100): red, green when pressed, the trimmed frame when disabled.
    Button* button(qe::Node* parent = nullptr) {
        Button* b = Button::create("gfx_red.png", "gfx_green.png", "gfx_outside.png");
        b->setPosition(100, 100);
        // The frame is 4x4 points, so scale 10 makes the button cover 80 to 120 on both axes. The
        // touch points in the tests rely on those edges.
        b->setScale(10);
        (parent ? parent : scene)->addChild(b);
        // The handler writes into the fixture through this. A test that sets its own handler must
        // record events itself.
        b->addTouchEventListener([this](qe::Ref* sender, TouchEventType t) {
            events.push_back(t);
            senders.push_back(sender);
        });
        return b;
    }
    qe::EventDispatcher& touches() { return *director->getEventDispatcher(); }

    qe::Node* under = nullptr;
    int underBegan = 0;
    Events events;
    std::vector<qe::Ref*> senders;
};

TEST_F(Buttons, ReportBeganMovedAndEndedWithTheButtonAsSender) {
    Button* b = button();
    EXPECT_EQ(b->getContentSize(), qe::Size(4, 4));
    touches().touchBegan(1, {90, 110});
    touches().touchMoved(1, {95, 105});
    touches().touchEnded(1, {95, 105});
    EXPECT_EQ(events, (Events{B, M, E}));
    // One entry per event, all three the same button.
    EXPECT_EQ(senders, (std::vector<qe::Ref*>(3, b)));
    EXPECT_EQ(underBegan, 0);  // swallowed
    // Pins the numeric values, so reordering the enum fails here.
    EXPECT_EQ(int(B), 0);
    EXPECT_EQ(int(M), 1);
    EXPECT_EQ(int(E), 2);
    EXPECT_EQ(int(C), 3);
}

struct Gesture {
    const char* name;
    std::vector<qe::Vec2> moves;
    // Chooses how the gesture finishes: touchCancelled at lift when true, touchEnded at lift when
    // false.
    bool systemCancel;
    qe::Vec2 lift;
    Events want;
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const Gesture& c, std::ostream* os) { *os << c.name; }

class ButtonGestures : public Buttons, public ::testing::WithParamInterface<Gesture> {};

TEST_P(ButtonGestures, EndOnlyWhenLiftedInside) {
    const Gesture& g = GetParam();
    Button* b = button();
    touches().touchBegan(1, {100, 100});
    // Each move is expected to report one MOVED, even outside the button: OutAndBackIn goes to x
    // 150, then 110, and wants two.
    for (qe::Vec2 p : g.moves) touches().touchMoved(1, p);
    if (g.systemCancel)
        touches().touchCancelled(1, g.lift);
    else
        touches().touchEnded(1, g.lift);
    EXPECT_EQ(events, g.want);
    // The pressed state must be gone after either finish, whether the list ends in ENDED or
    // CANCELED.
    EXPECT_FALSE(b->isHighlighted());
    EXPECT_FALSE(b->isTouching());
}

// The button's right edge is at x 120. JustOutsideTheEdge lifts at 121 without a move, so the lift
// position alone turns ENDED into CANCELED; OutAndBackIn lifts at 110 and still ends normally.
INSTANTIATE_TEST_SUITE_P(
    Fx, ButtonGestures,
    ::testing::Values(Gesture{"TapInside", {}, false, {100, 100}, {B, E}},
                      Gesture{"LiftOutside", {{150, 100}}, false, {150, 100}, {B, M, C}},
                      Gesture{"OutAndBackIn", {{150, 100}, {110, 100}}, false, {110, 100}, {B, M, M, E}},
                      Gesture{"JustOutsideTheEdge", {}, false, {121, 100}, {B, C}},
                      Gesture{"CancelledBySystem", {{105, 100}}, true, {105, 100}, {B, M, C}}),
    [](const ::testing::TestParamInfo<Gesture>& i) { return std::string(i.param.name); });

// A picture 20 points wide on screen (40 points under a parent at half scale) with a touch area of at
// least 60: taps off the picture but within 30 points of its centre press it, farther ones reach the
// listener beneath; the UI tree lists the touch area. A minimum under the picture's size changes nothing.
TEST_F(Buttons, AMinimumTouchSizeGrowsTheTouchAreaAboutThePictureOnScreen) {
    struct Case {
        float minimum;
        qe::Vec2 tap;
        bool pressed;
        float listedWidth;
    };
    const Case cases[] = {
        {60, {105, 95}, true, 60}, {60, {128, 100}, true, 60}, {60, {100, 72}, true, 60},
        {60, {132, 100}, false, 60}, {60, {100, 131}, false, 60},
        {10, {105, 95}, true, 20}, {10, {115, 100}, false, 20}, {0, {115, 100}, false, 20},
    };
    for (const Case& c : cases) {
        qe::Node* half = qe::Node::create();
        half->setScale(0.5f);
        half->setPosition(50, 50);
        scene->addChild(half);
        Button* b = button(half);
        b->setMinTouchSize(c.minimum);
        events.clear();
        underBegan = 0;
        touches().touchBegan(1, c.tap);
        touches().touchEnded(1, c.tap);
        EXPECT_EQ(events, c.pressed ? (Events{B, E}) : Events{}) << c.minimum << " at " << c.tap.x << "," << c.tap.y;
        EXPECT_EQ(underBegan, c.pressed ? 0 : 1);
        qe::ui::UiTree tree = qe::ui::UiTree::capture(half, qe::Rect(0, 0, 2272, 1536));
        ASSERT_EQ(tree.nodes().size(), 1u);
        EXPECT_NEAR(tree.nodes()[0].rect.size.width, c.listedWidth, 0.01f);
        EXPECT_NEAR(tree.nodes()[0].rect.origin.x + tree.nodes()[0].rect.size.width / 2, 100, 0.01f);
        half->removeFromParentAndCleanup(true);
    }
}

TEST_F(Buttons, ShowThePressedPictureOnlyWhileTheFingerIsInside) {
    Button* b = button();
    struct Step {
        const char* what;
        qe::Vec2 at;
        gfxtest::Px want;
    };
    touches().touchBegan(1, {100, 100});
    for (const Step& s : {Step{"pressed", {100, 100}, gfxtest::kGreen}, Step{"dragged out", {160, 100}, gfxtest::kRed},
                          Step{"back in", {105, 95}, gfxtest::kGreen}}) {
        touches().touchMoved(1, s.at);
        // The picture has to be drawn before px can read it, so a frame runs after every step.
        frames(1);
        EXPECT_TRUE(gfxtest::near(px(100, 100), s.want)) << s.what;
    }
    touches().touchEnded(1, {105, 95});
    frames(1);
    EXPECT_TRUE(gfxtest::near(px(100, 100), gfxtest::kRed)) << "released";
    EXPECT_EQ(b->getShownFrameName(), "gfx_red.png");
}

struct Hiding {
    const char* name;
    bool hideButton, hideAncestor;
};

void PrintTo(const Hiding& c, std::ostream* os) { *os << c.name; }

class HiddenButtons : public Buttons, public ::testing::WithParamInterface<Hiding> {};

// The button hangs two levels below the scene node that gets hidden. In the Grandparent case its
// own flag and its parent's stay visible, so the button has to look at the whole chain of
// ancestors.
TEST_P(HiddenButtons, LetTheTouchThroughToTheListenerBeneath) {
    qe::Node* grand = qe::Node::create();
    qe::Node* parent = qe::Node::create();
    scene->addChild(grand);
    grand->addChild(parent);
    Button* b = button(parent);
    b->setVisible(!GetParam().hideButton);
    grand->setVisible(!GetParam().hideAncestor);
    touches().touchBegan(1, {100, 100});
    touches().touchEnded(1, {100, 100});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(underBegan, 1);
    // Shown again, it claims the next touch.
    b->setVisible(true);
    grand->setVisible(true);
    // A new finger id starts a separate touch. underBegan staying at 1 shows that the button took
    // this one.
    touches().touchBegan(2, {100, 100});
    EXPECT_EQ(events, Events{B});
    EXPECT_EQ(underBegan, 1);
}

INSTANTIATE_TEST_SUITE_P(Fx, HiddenButtons,
                         ::testing::Values(Hiding{"Itself", true, false}, Hiding{"Grandparent", false, true}),
                         [](const ::testing::TestParamInfo<Hiding>& i) { return std::string(i.param.name); });

TEST_F(Buttons, WhenDisabledShowTheDisabledPictureAndSwallowTapsSilently) {
    Button* b = button();
    b->setEnabled(false);
    EXPECT_EQ(b->getShownFrameName(), "gfx_outside.png");
    touches().touchBegan(1, {100, 100});
    touches().touchMoved(1, {105, 100});
    touches().touchEnded(1, {105, 100});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(underBegan, 0);
    // Outside its bounds the touch still reaches what lies beneath.
    touches().touchBegan(2, {160, 100});
    EXPECT_EQ(underBegan, 1);
    b->setEnabled(true);
    touches().touchBegan(3, {100, 100});
    touches().touchEnded(3, {100, 100});
    EXPECT_EQ(events, (Events{B, E}));
}

TEST_F(Buttons, LoadTexturesGivesNewPicturesAndSize) {
    Button* b = button();
    b->loadTextures("gfx_green.png", "gfx_red.png");
    frames(1);
    EXPECT_TRUE(gfxtest::near(px(100, 100), gfxtest::kGreen));
    touches().touchBegan(1, {100, 100});
    frames(1);
    EXPECT_TRUE(gfxtest::near(px(100, 100), gfxtest::kRed));
    touches().touchEnded(1, {100, 100});
    // The trimmed frame is 4x4 points untrimmed: the button keeps that size.
    b->loadTextures("gfx_trim.png");
    EXPECT_EQ(b->getContentSize(), qe::Size(4, 4));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Buttons, CancelTouchEndsTheTouchAsCancelledAndIgnoresItsRest) {
    Button* b = button();
    touches().touchBegan(1, {100, 100});
    b->cancelTouch();
    EXPECT_FALSE(b->isHighlighted());
    // The finger is still down as far as the dispatcher knows, so its later move and lift arrive
    // but must add nothing after CANCELED.
    touches().touchMoved(1, {100, 100});
    touches().touchEnded(1, {100, 100});
    b->cancelTouch();  // nothing held: nothing reported
    EXPECT_EQ(events, (Events{B, C}));
}

TEST_F(Buttons, SurviveAHandlerThatRemovesThem) {
    Button* b = button();
    // Takes the place of the handler set by button(): were both called, each event would be listed
    // twice.
    b->addTouchEventListener([&](qe::Ref* sender, TouchEventType t) {
        events.push_back(t);
        // Removes the button while its own ENDED is still being delivered. The test does not use b
        // after this, as the removal may have freed it.
        if (t == E) static_cast<qe::Node*>(sender)->removeFromParent();
    });
    touches().touchBegan(1, {100, 100});
    touches().touchEnded(1, {100, 100});
    frames(1);
    EXPECT_EQ(events, (Events{B, E}));
    touches().touchBegan(2, {100, 100});
    EXPECT_EQ(underBegan, 1);
}

// A key or pad button presses a button as a tap would, but only one a finger could tap now.
TEST_F(Buttons, PressActsOnlyOnAVisibleEnabledRunningButton) {
    struct Case {
        const char* name;
        // Gets the button and its parent, already in the scene, and brings them into the state
        // under test.
        std::function<void(Button*, qe::Node*)> setUp;
        bool acts;
    };
    const Case cases[] = {
        {"shown and enabled", [](Button*, qe::Node*) {}, true},
        {"hidden", [](Button* b, qe::Node*) { b->setVisible(false); }, false},
        {"under a hidden parent", [](Button*, qe::Node* p) { p->setVisible(false); }, false},
        {"disabled", [](Button* b, qe::Node*) { b->setEnabled(false); }, false},
        {"not taking touches", [](Button* b, qe::Node*) { b->setTouchEnabled(false); }, false},
        {"paused", [](Button* b, qe::Node*) { b->pause(); }, false},
        {"off the stage", [](Button* b, qe::Node* p) { b->retain(); p->removeChild(b); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        qe::Node* parent = qe::Node::create();
        scene->addChild(parent);
        Button* b = button(parent);
        c.setUp(b, parent);
        EXPECT_EQ(b->press(), c.acts);
        EXPECT_EQ(events, c.acts ? (Events{B, E}) : Events{});
        // Only the off the stage case leaves the button without a parent. That case retained it so
        // press() could be called after the removal, and this release balances it.
        if (!b->getParent()) b->release();
        // Clears the case away, so the next button does not share its place with an old one.
        scene->removeChild(parent);
    }
    // A button a finger holds is not pressed again under it.
    events.clear();
    Button* held = button();
    touches().touchBegan(1, {100, 100});
    EXPECT_FALSE(held->press());
    EXPECT_EQ(events, (Events{B}));
}

}  // namespace
