// Sprites drawn by the real renderer into an offscreen frame, pixels read back.
#include "engine/nodes/Sprite.h"

#include "engine/gfx/Texture.h"
#include "gfx_test_support.h"

using namespace gfxtest;
using qe::Vec2;

namespace {

struct Probe {
    int x, y;
    Px want;
};

struct PlacementCase {
    const char* name;
    Vec2 anchor, position;
    float rotation, scaleX, scaleY;
    bool flipX, flipY;
    std::vector<Probe> probes;
};

// The 2x2 quadrant texture scaled up; each probe sits in the middle of a quadrant (or outside).
const PlacementCase kPlacements[] = {
    {"centred", {0.5f, 0.5f}, {100, 100}, 0, 40, 40, false, false,
     {{80, 120, kRed}, {120, 120, kGreen}, {80, 80, kBlue}, {120, 80, kWhite}, {100, 150, kBlack}}},
    {"anchorBottomLeft", {0, 0}, {20, 20}, 0, 40, 40, false, false,
     {{40, 80, kRed}, {80, 40, kWhite}, {40, 40, kBlue}, {110, 110, kBlack}, {10, 10, kBlack}}},
    {"anchorTopRight", {1, 1}, {180, 180}, 0, 40, 40, false, false,
     {{120, 160, kRed}, {160, 120, kWhite}, {90, 90, kBlack}}},
    {"rotatedClockwise", {0.5f, 0.5f}, {100, 100}, 90, 40, 40, false, false,
     {{120, 120, kRed}, {120, 80, kGreen}, {80, 80, kWhite}, {80, 120, kBlue}}},
    {"rotatedAboutCorner", {0, 0}, {100, 100}, 90, 20, 20, false, false,
     // Clockwise about the bottom-left corner: the picture swings below the anchor.
     {{130, 90, kRed}, {110, 90, kBlue}, {110, 70, kWhite}, {130, 70, kGreen}, {110, 110, kBlack}}},
    {"flippedX", {0.5f, 0.5f}, {100, 100}, 0, 40, 40, true, false,
     {{80, 120, kGreen}, {120, 120, kRed}, {80, 80, kWhite}}},
    {"flippedY", {0.5f, 0.5f}, {100, 100}, 0, 40, 40, false, true,
     {{80, 120, kBlue}, {80, 80, kRed}, {120, 120, kWhite}}},
    {"scaledUnevenly", {0.5f, 0.5f}, {100, 100}, 0, 40, 20, false, false,
     {{80, 110, kRed}, {80, 90, kBlue}, {100, 125, kBlack}, {145, 100, kBlack}}},
    {"negativeScaleMirrors", {0.5f, 0.5f}, {100, 100}, 0, -40, 40, false, false,
     {{80, 120, kGreen}, {120, 120, kRed}}},
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SpritePlacement : public GfxTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SpritePlacement, LandsOnTheExpectedPixels) {
    const PlacementCase& c = GetParam();
    qe::Sprite* s = qe::Sprite::createWithTexture(quadrants());
    EXPECT_EQ(s->getContentSize(), qe::Size(2, 2));
    s->setAnchorPoint(c.anchor);
    s->setPosition(c.position);
    s->setRotation(c.rotation);
    s->setScale(c.scaleX, c.scaleY);
    s->setFlippedX(c.flipX);
    s->setFlippedY(c.flipY);
    root->addChild(s);
    draw();
    for (const Probe& p : c.probes) EXPECT_TRUE(near(px(p.x, p.y), p.want)) << "at (" << p.x << "," << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(Gfx, SpritePlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& c) { return std::string(c.param.name); });

class SpriteLook : public GfxTest {};

TEST_F(SpriteLook, OpacityAndTintBlendOverTheClearColour) {
    qe::Sprite* faded = qe::Sprite::createWithTexture(quadrants());
    faded->setScale(40);
    faded->setPosition(60, 100);
    faded->setOpacity(128);
    qe::Sprite* tinted = qe::Sprite::createWithTexture(quadrants());
    tinted->setScale(40);
    tinted->setPosition(150, 100);
    tinted->setColor(qe::Color3B(255, 0, 255));
    root->addChild(faded);
    root->addChild(tinted);
    draw();
    EXPECT_TRUE(near(px(40, 120), {128, 0, 0, 255}));   // half red over black
    EXPECT_TRUE(near(px(80, 80), {128, 128, 128, 255})); // half white over black
    EXPECT_TRUE(near(px(170, 80), {255, 0, 255, 255}));  // white tinted magenta
    EXPECT_TRUE(near(px(170, 120), kBlack));              // green has no red or blue to keep
}

TEST_F(SpriteLook, TranslucentTexelsArePremultipliedAtLoad) {
    // A texel of half-transparent white must add half white, not full white, over black.
    qe::Sprite* s = qe::Sprite::createWithTexture(texture(1, 1, {{255, 255, 255, 128}}));
    s->setScale(50);
    s->setPosition(100, 100);
    root->addChild(s);
    draw();
    EXPECT_TRUE(near(px(100, 100), {128, 128, 128, 255}));
}

TEST_F(SpriteLook, ChildOfATransparentSpriteStaysOpaque) {
    qe::Sprite* parent = qe::Sprite::createWithTexture(quadrants());
    parent->setPosition(60, 100);
    parent->setScale(40);
    parent->setOpacity(0);
    qe::Sprite* child = qe::Sprite::createWithTexture(texture(1, 1, {kWhite}));
    // In the parent's space (2x2 points, scaled by 40): one point right of its right edge.
    child->setPosition(3, 1);
    child->setScale(0.5f);
    parent->addChild(child);
    root->addChild(parent);
    draw();
    EXPECT_TRUE(near(px(60, 100), kBlack)) << "the parent itself draws nothing";
    EXPECT_TRUE(near(px(140, 100), kWhite)) << "the child keeps its own opacity";
}

TEST_F(SpriteLook, AdditiveBlendingAddsToWhatIsThere) {
    qe::Sprite* base = qe::Sprite::createWithTexture(texture(1, 1, {{0, 0, 200, 255}}));
    base->setScale(100);
    base->setPosition(100, 100);
    qe::Sprite* glow = qe::Sprite::createWithTexture(texture(1, 1, {{200, 0, 100, 255}}));
    glow->setScale(50);
    glow->setPosition(100, 100);
    glow->setBlendMode(qe::BlendMode::Additive);
    root->addChild(base);
    root->addChild(glow);
    draw();
    EXPECT_TRUE(near(px(100, 100), {200, 0, 255, 255}));  // 200 + 100 saturates blue
    EXPECT_TRUE(near(px(60, 60), {0, 0, 200, 255}));
}

TEST_F(SpriteLook, ContentSizeIsPixelsOverTheContentScale) {
    qe::Director::getInstance()->setContentScaleFactor(0.5f);
    qe::Sprite* s = qe::Sprite::createWithTexture(quadrants());
    EXPECT_EQ(s->getContentSize(), qe::Size(4, 4));
    s->setAnchorPoint(Vec2(0, 0));
    s->setScale(10);  // 4 points x 10 = 40 pixels on this 1:1 frame
    root->addChild(s);
    draw();
    EXPECT_TRUE(near(px(38, 38), kGreen));
    EXPECT_TRUE(near(px(42, 20), kBlack));
}

}  // namespace
