// Opaque pictures drawn without blending, on real frames read back: the pixels are those blending
// gives, wherever and however the picture is placed; a picture with any transparent texel, or one
// under a fade, still blends.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfx/OpacityMap.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/Sprite.h"
#include "gfx_test_support.h"

using namespace gfxtest;
using qe::Rect;
using qe::Vec2;

namespace {

// The quad a sprite makes, always blended: the drawing as it was before opaque pictures.
class BlendedSprite : public qe::Sprite {
public:
    BlendedSprite() = default;
    void draw(qe::Renderer& r, const qe::Affine& t) override {
        qe::Quad q = buildQuad();
        for (qe::Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            Vec2 p = t.apply(Vec2(v->x, v->y));
            v->x = p.x;
            v->y = p.y;
        }
        r.drawQuad(getTexture(), q, qe::BlendMode::Normal);
    }
};

// Straight RGBA with varied colours (seeded), alpha 255 inside [x0, x1) x [y0, y1) and 0 outside;
// hole, when set, makes one texel of the inside half transparent.
std::vector<uint8_t> picture(int w, int h, int x0, int y0, int x1, int y1, bool hole = false) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    srand48(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(lrand48() % 256);
            p[3] = x >= x0 && x < x1 && y >= y0 && y < y1 ? 255 : 0;
        }
    if (hole) px[(size_t((y0 + y1) / 2) * size_t(w) + size_t((x0 + x1) / 2)) * 4 + 3] = 128;
    return px;
}

struct Placement {
    const char* name;
    float scale, rotation;
    bool flipX;
    Vec2 at;
    bool texelAligned;  // every pixel on a texel's centre: an opaque picture is sampled nearest
};

const Placement kPlacements[] = {
    {"texelAligned", 1, 0, false, {100, 100}, true},
    {"texelAlignedFlipped", 1, 0, true, {100, 100}, true},
    {"halfTexelOffset", 1, 0, false, {100.5f, 99.5f}, false},
    {"shrunk", 0.63f, 0, false, {97.3f, 101.1f}, false},
    {"enlarged", 1.37f, 0, true, {100, 100}, false},
    {"rotated", 0.8f, 33, false, {100, 100}, false},
};

class OpaqueDrawing : public GfxTest {
protected:
    // Draws the sprite over a coarse background of varied colours; the frame, and whether any
    // batch went out without blending (and sampled nearest).
    std::vector<uint8_t> drawOver(qe::Sprite* s, const Placement& p, bool& anyOpaque, bool* anyNearest = nullptr) {
        root->removeAllChildren();
        qe::Texture* under = texture(4, 4, {kRed, kGreen, kBlue, kWhite, kBlack, kWhite, kRed, kGreen,
                                            kBlue, kRed, kGreen, kBlack, kWhite, kBlue, kBlack, kRed});
        qe::Sprite* back = qe::Sprite::createWithTexture(under);
        back->setScale(50);
        back->setPosition(100, 100);
        root->addChild(back);
        s->setScale(p.scale);
        s->setRotation(p.rotation);
        s->setFlippedX(p.flipX);
        s->setPosition(p.at);
        root->addChild(s);
        anyOpaque = drawsAnyOpaqueBatch(anyNearest);
        return frame;
    }
    // Draws the scene; whether any batch went out without blending (and whether any sampled nearest).
    bool drawsAnyOpaqueBatch(bool* anyNearest = nullptr) {
        bool anyOpaque = false;
        if (anyNearest) *anyNearest = false;
        view->getRenderer()->setBatchObserver(
            [&](const qe::Vertex*, size_t, const uint16_t*, size_t, qe::BlendMode b) {
                anyOpaque = anyOpaque || qe::isOpaque(b);
                if (anyNearest) *anyNearest = *anyNearest || b == qe::BlendMode::OpaqueTexelAligned;
            });
        draw();
        view->getRenderer()->setBatchObserver(nullptr);
        return anyOpaque;
    }
    // Pixels differing by more than one level in any channel, and by exactly one.
    static void compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int& over1, int& by1) {
        over1 = by1 = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            int d = 0;
            for (size_t c = 0; c < 4; ++c) d = std::max(d, std::abs(int(a[i + c]) - int(b[i + c])));
            over1 += d > 1;
            by1 += d == 1;
        }
    }
};

struct Picture {
    const char* name;
    int w, h;
    Rect shown;     // the part drawn, in texels
    bool hole;      // one texel of the part half transparent
    // Expected to go out without blending, placed straight and rotated. A frame whose border
    // filtering reads the sheet around it is drawn opaque inside a blended ring, straight only.
    bool opaque, opaqueRotated;
};

const Picture kPictures[] = {
    // The texture ends at the picture's border: filtering there clamps to its own texels.
    {"wholeTexture", 150, 140, Rect(0, 0, 150, 140), false, true, true},
    // A frame of a sheet with transparent texels around it: filtering at its border reads them.
    {"frameOfASheet", 180, 170, Rect(10, 12, 150, 140), false, true, false},
    {"frameWithOneTranslucentTexel", 180, 170, Rect(10, 12, 150, 140), true, false, false},
};

TEST_F(OpaqueDrawing, GivesThePixelsBlendingGaveAndBlendsWhatIsNotOpaque) {
    for (const Picture& pic : kPictures) {
        int x1 = int(pic.shown.maxX()), y1 = int(pic.shown.maxY());
        std::vector<uint8_t> rgba =
            picture(pic.w, pic.h, int(pic.shown.minX()), int(pic.shown.minY()), x1, y1, pic.hole);
        qe::Texture* t = qe::Texture::createWithRGBA(rgba.data(), pic.w, pic.h);
        for (const Placement& p : kPlacements) {
            SCOPED_TRACE(std::string(pic.name) + ", " + p.name);
            bool opaque = false, nearest = false, referenceOpaque = false;
            std::vector<uint8_t> got = drawOver(qe::Sprite::createWithTexture(t, pic.shown), p, opaque, &nearest);
            auto* reference = qe::createAutoreleased<BlendedSprite>();
            reference->setTexture(t);
            reference->setTextureRect(pic.shown);
            std::vector<uint8_t> want = drawOver(reference, p, referenceOpaque);
            EXPECT_FALSE(referenceOpaque);
            EXPECT_EQ(opaque, p.rotation == 0 ? pic.opaque : pic.opaqueRotated);
            EXPECT_EQ(nearest, opaque && p.texelAligned);
            int over1 = 0, by1 = 0;
            compare(got, want, over1, by1);
            EXPECT_EQ(over1, 0);
            // Cutting the quad into cells changes the interpolation by a rounding, which can tip a
            // filtered sample the other way along a row or column (these pictures are noise, the
            // worst case for it): one level, on at most 1 % of the pixels.
            EXPECT_LE(by1, kW * kH / 100);
        }
    }
}

// Sets the renderer's global fade for what is drawn after it.
class Fade : public qe::Node {
public:
    float m = 1;
    void draw(qe::Renderer& r, const qe::Affine&) override { r.setAlphaMultiplier(m); }
};

TEST_F(OpaqueDrawing, AFadedOpaquePictureBlends) {
    std::vector<uint8_t> rgba(128 * 128 * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = rgba[i + 2] = 0;  // opaque red
    qe::Texture* t = qe::Texture::createWithRGBA(rgba.data(), 128, 128);
    auto* fade = qe::createAutoreleased<Fade>();
    fade->m = 0.5f;
    auto* unfade = qe::createAutoreleased<Fade>();
    qe::Sprite* back = qe::Sprite::createWithTexture(texture(1, 1, {kBlue}));
    back->setScale(400);
    back->setPosition(100, 100);
    qe::Sprite* big = qe::Sprite::createWithTexture(t);
    big->setScale(1.5f);
    big->setPosition(100, 100);
    root->addChild(back);
    root->addChild(fade);
    root->addChild(big);
    root->addChild(unfade);
    EXPECT_FALSE(drawsAnyOpaqueBatch());
    EXPECT_TRUE(near(px(100, 100), {128, 0, 128, 255}, 2));  // half red over the blue
    // Unfaded, the same picture goes out opaque.
    fade->m = 1;
    EXPECT_TRUE(drawsAnyOpaqueBatch());
    EXPECT_TRUE(near(px(100, 100), kRed, 0));
}

TEST(OpacityMap, AnswersForWholeRectanglesOfLongOpaqueRuns) {
    // 100 x 4: row 1 has a translucent texel at x = 50; row 3 is opaque only on [10, 30) (too short
    // to be kept).
    std::vector<uint8_t> px(100 * 4 * 4, 255);
    px[(1 * 100 + 50) * 4 + 3] = 254;
    for (int x = 0; x < 100; ++x)
        if (x < 10 || x >= 30) px[(3 * 100 + size_t(x)) * 4 + 3] = 0;
    qe::OpacityMap m = qe::OpacityMap::fromRGBA(px.data(), 100, 4);
    struct Case {
        int x0, y0, x1, y1;
        bool opaque;
    };
    const Case cases[] = {
        {0, 0, 100, 1, true},   {0, 0, 100, 2, false}, {0, 1, 50, 2, true},  {51, 0, 100, 3, true},
        {49, 1, 52, 2, false},  {0, 2, 100, 3, true},  {12, 3, 20, 4, false}, {0, 0, 101, 1, false},
        {-1, 0, 10, 1, false},  {5, 0, 5, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.opaque(c.x0, c.y0, c.x1, c.y1), c.opaque) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_FALSE(qe::OpacityMap().opaque(0, 0, 1, 1));
}

}  // namespace
