// UI texts: the wrapped label's string, size and effects, its size following the text, and separate
// x and y scales, drawn through the real renderer.
#include <string>

#include "engine/nodes/Label.h"
#include "engine/ui/Text.h"
#include "fx_test_support.h"

namespace {

using qe::ui::Text;

// Builds a Text widget, reads its metrics and, in the drawing tests, adds it to the fixture's
// scene, runs one frame and scans the pixels. Each scan follows its own frames(1) call, because a
// property changed after a frame shows only in a later one.
const std::string kFont = std::string(QM_RESOURCES) + "/HEADTH__.TTF";

class UiText : public fxtest::FxTest {};

TEST_F(UiText, SizesToItsStringAndFontSize) {
    Text* t = Text::create("88", kFont, 30);
    EXPECT_EQ(t->getString(), "88");
    EXPECT_EQ(t->getFontSize(), 30.0f);
    EXPECT_EQ(t->getFontName(), kFont);
    qe::Size two = t->getContentSize();
    EXPECT_GT(two.width, 20);
    t->setString("8888");
    // Four equal digits advance twice as far as two, and the 2 point tolerance leaves room for
    // rounding.
    EXPECT_NEAR(t->getContentSize().width, 2 * two.width, 2.0f);
    EXPECT_EQ(t->getLabel()->getString(), "8888");
    t->setFontSize(60);
    EXPECT_EQ(t->getFontSize(), 60.0f);
    EXPECT_NEAR(t->getContentSize().height, 2 * two.height, 2.0f);
}

TEST_F(UiText, DrawsCentredOnItsPositionWithSeparateScales) {
    Text* t = Text::create("HH", kFont, 30);
    t->setTextColor(qe::Color4B(0, 255, 0, 255));
    t->setPosition(100, 100);
    t->setScaleX(2.0f);
    t->setScaleY(0.5f);
    scene->addChild(t);
    frames(1);
    qe::Size s = t->getContentSize();
    qe::Rect box = t->getBoundingBox();
    EXPECT_FLOAT_EQ(box.size.width, s.width * 2);
    EXPECT_FLOAT_EQ(box.size.height, s.height * 0.5f);
    // The box grows by one point on each side, so soft glyph edges on its border do not count as
    // outside ink.
    fxtest::Ink ink = inkAround(qe::Rect(box.origin.x - 1, box.origin.y - 1, box.size.width + 2, box.size.height + 2));
    EXPECT_GT(ink.inside, 100);
    EXPECT_EQ(ink.outside, 0);
    // Stretched sideways: the ink spans more than the unscaled width.
    int minX = kW, maxX = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (lit(px(x, y), 24)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                EXPECT_LT(px(x, y).r, 8) << "green text";
            }
    // Full stretch would be 2, and 1.5 leaves room for the blank margins beside the glyphs. With
    // nothing lit the difference is 0 - kW, so a blank frame fails too.
    EXPECT_GT(maxX - minX, s.width * 1.5f);
}

TEST_F(UiText, PassesShadowAndGlowToItsLabel) {
    Text* t = Text::create("HH", kFont, 30);
    t->setPosition(100, 100);
    scene->addChild(t);
    t->enableShadow(qe::Color4B(0, 0, 255, 255), qe::Size(5, -5));
    frames(1);
    // Blue appears only below and right of the white text.
    int blueLeftOrAbove = 0, blue = 0;
    qe::Rect box = t->getBoundingBox();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            gfxtest::Px p = px(x, y);
            // White text has high red as well as high blue, so the red limit leaves only shadow
            // pixels.
            if (p.b < 200 || p.r > 40) continue;
            ++blue;
            // The shadow is the text moved by (5, -5) with y upwards, so it cannot start within 5
            // points of the box's left edge or reach its top 5 points.
            blueLeftOrAbove += x < box.origin.x + 5 || y > box.origin.y + box.size.height - 5;
        }
    EXPECT_GT(blue, 30);
    EXPECT_EQ(blueLeftOrAbove, 0);
    t->disableEffects();
    t->enableGlow(qe::Color4B(255, 0, 0, 255));
    frames(1);
    int red = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) red += px(x, y).r > 60 && px(x, y).g < 20;
    EXPECT_GT(red, 30);
}

}  // namespace
