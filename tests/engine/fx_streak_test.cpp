// Motion streaks on the real director and renderer: the ribbon's place and width, its points, its
// fading, reset, and a missing texture.
#include "engine/nodes/MotionStreak.h"
#include "fx_test_support.h"

namespace {

using fxtest::Ink;
using qe::MotionStreak;

class Streak : public fxtest::FxTest {
protected:
    // Moves the streak from (x0, y) to (x1, y) in steps of `step` points, one step a frame.
    void sweep(MotionStreak* s, float x0, float x1, float y, float step) {
        for (float x = x0; x <= x1; x += step) {
            s->setPosition(x, y);
            frames(1);
        }
    }
};

TEST_F(Streak, DrawsARibbonOfItsWidthAlongThePathInItsParentsSpace) {
    qe::Node* parent = qe::Node::create();
    parent->setPosition(0, 50);  // the path at y 50 in the parent is y 100 on screen
    scene->addChild(parent);
    MotionStreak* s = MotionStreak::create(2.0f, 12, 10, qe::Color3B::white(), "");
    parent->addChild(s);
    sweep(s, 40, 160, 50, 4);
    Ink ink = inkAround(qe::Rect(39, 94, 122, 12));
    EXPECT_GT(ink.inside, 110 * 8);
    EXPECT_EQ(ink.outside, 0);
    // Full width in the middle of the path, fresh enough to be nearly opaque.
    for (int y = 96; y <= 103; ++y) EXPECT_GT(px(100, y).r, 150) << "row " << y;
    EXPECT_LT(px(100, 108).r, 10);
    EXPECT_LT(px(100, 91).r, 10);
}

TEST_F(Streak, AddsAPointOnlyAfterMovingTheMinimumSegment) {
    MotionStreak* s = MotionStreak::create(2.0f, 12, 10, qe::Color3B::white(), "");
    scene->addChild(s);
    sweep(s, 40, 100, 100, 5);  // 13 places, 5 points apart
    ASSERT_GE(s->getPointCount(), 2u);
    EXPECT_EQ(s->getPointCount(), 5u);  // 40, 55, 70, 85, 100
    for (unsigned i = 1; i < s->getPointCount(); ++i)
        EXPECT_GE(s->getPoint(i).distance(s->getPoint(i - 1)), 12.0f);
    EXPECT_EQ(s->getPoint(0), qe::Vec2(40, 100));
}

TEST_F(Streak, OldPointsFadeFirstAndAllAreGoneAfterTheFadeTime) {
    MotionStreak* s = MotionStreak::create(0.5f, 12, 10, qe::Color3B::white(), "");
    scene->addChild(s);
    sweep(s, 40, 160, 100, 8);  // 16 frames, about 0.27 s
    int oldEnd = px(50, 100).r, newEnd = px(150, 100).r;
    EXPECT_GT(newEnd, 200);
    EXPECT_LT(oldEnd, newEnd - 60);
    frames(31);  // over 0.5 s since the last point
    EXPECT_EQ(s->getPointCount(), 0u);
    EXPECT_EQ(inkAround(qe::Rect()).outside, 0);
}

TEST_F(Streak, ResetForgetsEveryPoint) {
    MotionStreak* s = MotionStreak::create(2.0f, 12, 10, qe::Color3B::white(), "");
    scene->addChild(s);
    sweep(s, 40, 160, 100, 8);
    ASSERT_GT(s->getPointCount(), 5u);
    s->reset();
    frames(1);
    EXPECT_EQ(s->getPointCount(), 0u);
    EXPECT_EQ(inkAround(qe::Rect()).outside, 0);
    // The next move starts a new ribbon rather than joining the old one.
    s->setPosition(100, 50);
    s->setPosition(120, 50);
    frames(1);
    EXPECT_EQ(inkAround(qe::Rect(99, 44, 22, 12)).outside, 0);
}

TEST_F(Streak, AMissingTextureLogsOnceAndDrawsTheFlatColour) {
    MotionStreak* s = MotionStreak::create(2.0f, 12, 10, qe::Color3B(193, 170, 106), "fx_absent_streak.png");
    scene->addChild(s);
    sweep(s, 40, 160, 100, 8);
    EXPECT_EQ(warningsContaining("fx_absent_streak.png"), 1u);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(gfxtest::near(px(150, 100), {193, 170, 106, 255}, 12));
}

TEST_F(Streak, TakesItsPictureFromTheTexture) {
    // The sheet's left half is red and its right half green: across the ribbon u runs 0 to 1.
    MotionStreak* s = MotionStreak::create(2.0f, 12, 10, qe::Color3B::white(), "gfx_sheet.png");
    s->getTexture()->setLinear(false);
    scene->addChild(s);
    sweep(s, 40, 160, 100, 8);
    gfxtest::Px left = px(150, 103), right = px(150, 96);  // moving +x: the left side is up
    EXPECT_GT(left.r, 150);
    EXPECT_LT(left.g, 60);
    EXPECT_GT(right.g, 150);
    EXPECT_LT(right.r, 60);
}

}  // namespace
