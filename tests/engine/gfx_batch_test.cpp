// Batching, texture wrapping and the transition veils, measured on real frames.
#include <string>
#include <vector>

#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "gfx_test_support.h"

using namespace gfxtest;
using qe::Rect;
using qe::Vec2;

namespace {

// One letter per sprite: 'r'/'g' frames of the one sheet, 'x'/'y' two separate textures; an upper
// case letter draws additively.
struct BatchCase {
    const char* name;
    std::string sprites;
    unsigned drawCalls;
};

const BatchCase kBatches[] = {
    {"oneSheetManyFrames", std::string(25, 'r') + std::string(25, 'g') + "rgrgrgrg", 1},
    {"twoTexturesAlternating", "xyxyxyxyxy", 10},
    {"twoTexturesGrouped", "xxxxxyyyyy", 2},
    {"blendChangeSplitsTheSheet", "rrGGrr", 3},
    {"nothingToDraw", "", 0},
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batching : public GfxTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batching, CountsOneDrawCallPerRunOfTextureAndBlend) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    qe::Texture* x = texture(1, 1, {kBlue});
    qe::Texture* y = texture(1, 1, {kWhite});
    int i = 0;
    for (char c : GetParam().sprites) {
        qe::Sprite* s = nullptr;
        char lower = char(std::tolower(c));
        if (lower == 'r' || lower == 'g')
            s = qe::Sprite::createWithSpriteFrameName(lower == 'r' ? "gfx_red.png" : "gfx_green.png");
        else
            s = qe::Sprite::createWithTexture(lower == 'x' ? x : y);
        if (c != lower) s->setBlendMode(qe::BlendMode::Additive);
        s->setPosition(float(10 + (i * 7) % 180), float(10 + (i * 13) % 180));
        root->addChild(s);
        ++i;
    }
    draw();
    EXPECT_EQ(view->lastDrawCalls(), GetParam().drawCalls);
}

INSTANTIATE_TEST_SUITE_P(Gfx, Batching, ::testing::ValuesIn(kBatches),
                         [](const auto& c) { return std::string(c.param.name); });

// 4x4 texture of 2x2-texel quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
class Wrapping : public GfxTest {
protected:
    qe::Texture* quadrants4() {
        std::vector<Px> px;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) px.push_back(y >= 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
        return texture(4, 4, px);
    }
    // The sprite shows rect at 10 screen pixels per texel, bottom-left corner at (20, 20).
    qe::Sprite* show(qe::Texture* t, const Rect& rect) {
        qe::Sprite* s = qe::Sprite::createWithTexture(t);
        s->setTextureRect(rect);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(20, 20);
        s->setScale(10);
        root->addChild(s);
        return s;
    }
};

TEST_F(Wrapping, ARepeatedTextureRectLargerThanTheTextureTiles) {
    qe::Texture* t = quadrants4();
    t->setRepeat(true);
    show(t, Rect(0, 0, 8, 8));
    draw();
    // Texel columns of 20 pixels: red, green, red, green along the top row of tiles.
    const Px topRow[] = {kRed, kGreen, kRed, kGreen};
    const Px bottomRow[] = {kBlue, kWhite, kBlue, kWhite};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(near(px(30 + 20 * k, 90), topRow[k])) << "tile column " << k;
        EXPECT_TRUE(near(px(30 + 20 * k, 30), bottomRow[k])) << "tile column " << k;
    }
}

TEST_F(Wrapping, MovingTheRectOriginScrollsThePicture) {
    qe::Texture* t = quadrants4();
    t->setRepeat(true);
    qe::Sprite* s = show(t, Rect(0, 0, 4, 4));
    struct Scroll {
        Rect rect;
        Px topLeft, bottomLeft;
    };
    // Origin moves down the texture by 2 texels: the lower half comes to the top. A whole number of
    // textures further lands on the same picture.
    const Scroll scrolls[] = {
        {Rect(0, 0, 4, 4), kRed, kBlue},
        {Rect(0, 2, 4, 4), kBlue, kRed},
        {Rect(2, 0, 4, 4), kGreen, kWhite},
        {Rect(0, 2 + 4 * 250, 4, 4), kBlue, kRed},
    };
    for (const Scroll& sc : scrolls) {
        s->setTextureRect(sc.rect);
        draw();
        EXPECT_TRUE(near(px(30, 50), sc.topLeft)) << "origin " << sc.rect.origin.x << "," << sc.rect.origin.y;
        EXPECT_TRUE(near(px(30, 30), sc.bottomLeft)) << "origin " << sc.rect.origin.x << "," << sc.rect.origin.y;
    }
}

TEST_F(Wrapping, RepeatOnANonPowerOfTwoTextureLogsOnceAndClamps) {
    qe::Texture* t = texture(3, 1, {kRed, kGreen, kBlue});
    t->setRepeat(true);
    t->setRepeat(true);
    EXPECT_EQ(warningsContaining("TEXTURE"), 1u);
    EXPECT_EQ(t->getTexParameters().wrapS, qe::TexWrap::Clamp);
    show(t, Rect(0, 0, 6, 1));
    draw();
    EXPECT_TRUE(near(px(25, 25), kRed));
    EXPECT_TRUE(near(px(75, 25), kBlue)) << "past the edge the last column is stretched, not tiled";
}

// The transitions draw red (old) and green (new) full-screen scenes.
class TransitionLook : public GfxTest {
protected:
    qe::Scene* filled(Px colour) {
        qe::Scene* sc = qe::Scene::create();
        qe::Sprite* s = qe::Sprite::createWithTexture(texture(1, 1, {colour}));
        s->setAnchorPoint(Vec2(0, 0));
        s->setScale(float(kW), float(kH));
        sc->addChild(s);
        return sc;
    }
    Px centreAfter(qe::TransitionScene* t, int frames) {
        for (int i = 0; i < frames; ++i) t->advance(1.0f / 60);
        view->drawScene(t);
        int w = 0, h = 0;
        view->readFrame(frame, w, h);
        return px(kW / 2, kH / 2);
    }
};

struct FadeCase {
    int frames;
    Px fade, crossFade;
};

TEST_F(TransitionLook, FadeGoesThroughBlackAndCrossFadeMixes) {
    // One second transitions; frames of 1/60 s.
    const FadeCase cases[] = {
        {0, kRed, kRed},
        {15, {128, 0, 0, 255}, {191, 64, 0, 255}},
        {30, kBlack, {128, 128, 0, 255}},
        {45, {0, 128, 0, 255}, {64, 191, 0, 255}},
        {60, kGreen, kGreen},
    };
    for (const FadeCase& c : cases) {
        qe::Scene* outFade = filled(kRed);
        qe::Scene* outCross = filled(kRed);
        qe::TransitionScene* fade = qe::TransitionFade::create(1.0f, filled(kGreen));
        qe::TransitionScene* cross = qe::TransitionCrossFade::create(1.0f, filled(kGreen));
        fade->begin(outFade);
        cross->begin(outCross);
        EXPECT_TRUE(near(centreAfter(fade, c.frames), c.fade, 4)) << "fade after " << c.frames << " frames";
        EXPECT_TRUE(near(centreAfter(cross, c.frames), c.crossFade, 4)) << "cross-fade after " << c.frames;
        fade->finish();
        cross->finish();
        qe::AutoreleasePool::instance().drain();
    }
}

}  // namespace
