// Each scene's backdrop drawn by the real renderer into an offscreen frame of every screen shape,
// pixels read back: the extra room beside, above and below the picture continues its edge (every
// line across the extra room one colour, taken from the picture's edge band), so nothing drawn in the
// picture shows twice; no seam, nothing uncovered, also during the end-of-run slide; on the design
// shape only the picture itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Backdrop.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Ref.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/OffscreenGLView.h"
#include "engine/scene/Director.h"

namespace {

struct Px {
    int r, g, b;
};

int diff(Px a, Px b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// A drawn frame, y up from the bottom row.
struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Px at(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

struct Picture {
    const char* frame;
    float scale;
    EdgeBands bands;
    float marginBelow;  // the game's backdrop reaches below the screen for the end-of-run slide
};

EdgeBands gameBands() {
    EdgeBands b;
    b.right = {0, 10};
    return b;
}
EdgeBands resultBands() {
    EdgeBands b;
    b.bottom = {48, 96};
    return b;
}

// The scenes' pictures as the scenes make them.
const Picture kPictures[] = {
    {"startupBg.png", 1.111f, {}, 0},
    {"menuBg.png", 1, {}, 0},
    {"background_prerender_hd.png", 1, gameBands(), 256},
    {"death_prerender.png", 1, resultBands(), 0},
    {"shopBg.png", 1, {}, 0},
};

struct Shape {
    const char* name;
    int w, h;  // pixels, at the HD tier (half the points of the design area fill 768 rows)
};

const Shape kShapes[] = {
    {"4:3", 1024, 768},    {"16:9", 1366, 768},   {"19.5:9", 1662, 768}, {"20:9", 1706, 768},
    {"21:9", 1820, 768},   {"32:9", 1366, 384},   {"1:1", 768, 768},     {"3:4", 576, 768},
};

class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        qe::FileUtils& files = qe::FileUtils::getInstance();
        files.clearSearchPaths();
        files.setResourceRoot(std::string(QM_RESOURCES) + "/");
        files.addSearchPath("HD");
        files.addSearchPath("HD/atlas");
        qe::Director::getInstance()->setContentScaleFactor(0.5f);
        for (const char* sheet :
             {"launchSheet2d.plist", "menuSheet2d.plist", "menuSheet22d.plist", "fallSheet2d.plist", "gameSheet2d.plist"})
            ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet)) << sheet;
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        qe::TextureCache::getInstance().removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        qe::FileUtils::getInstance().clearSearchPaths();
    }

    // Draws what make() builds on a w x h screen that fits the design area by the expand rule, over
    // black or, with whiteUnder, over white reaching far past the screen.
    bool draw(int w, int h, Frame& out, const std::function<qe::Node*()>& make, bool whiteUnder = false) {
        qe::Director::destroyInstance();
        qe::Director::getInstance()->setContentScaleFactor(0.5f);
        qe::OffscreenGLView* view = qe::OffscreenGLView::create("backdrop-test", w, h);
        if (!view) return false;
        qe::Director::getInstance()->setOpenGLView(view);
        view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::Expand);
        qe::Node* root = qe::Node::create();
        root->retain();
        if (whiteUnder) {
            const uint8_t white[4] = {255, 255, 255, 255};
            qe::Sprite* under = qe::Sprite::createWithTexture(qe::Texture::createWithRGBA(white, 1, 1));
            under->setScale(40000);
            root->addChild(under, -1);
        }
        root->addChild(make());
        view->drawScene(root);
        bool read = view->readFrame(out.rgba, out.w, out.h);
        root->release();
        view->release();
        return read;
    }
    // Pixels that show what lies under the backdrop: uncovered, or a gap or seam letting it through.
    int seeThrough(int w, int h, const std::function<qe::Node*()>& make) {
        Frame black, white;
        EXPECT_TRUE(draw(w, h, black, make));
        EXPECT_TRUE(draw(w, h, white, make, true));
        int n = 0;
        for (int y = 0; y < black.h; ++y)
            for (int x = 0; x < black.w; ++x) n += diff(black.at(x, y), white.at(x, y)) > 1;
        return n;
    }
};

// Per channel, the range a row (or column) of the picture spans over its edge band, widened by a
// little for rounding and for a picture drawn small (filtered from a few of its texels, it may miss a
// pebble the mean holds): the mean of the band's lines lies inside it.
bool insideRange(Px c, const std::vector<Px>& band, int slack = 8) {
    Px lo{255, 255, 255}, hi{0, 0, 0};
    for (Px p : band) {
        lo = {std::min(lo.r, p.r), std::min(lo.g, p.g), std::min(lo.b, p.b)};
        hi = {std::max(hi.r, p.r), std::max(hi.g, p.g), std::max(hi.b, p.b)};
    }
    return c.r >= lo.r - slack && c.r <= hi.r + slack && c.g >= lo.g - slack && c.g <= hi.g + slack &&
           c.b >= lo.b - slack && c.b <= hi.b + slack;
}

// One side of the extra room, walked line by line across it (a row beside the picture, a column
// above or below it).
struct Side {
    const char* name;
    int lines;                  // how many lines cross the room
    int from, to;               // the room's extent along a line, in pixels (to excluded)
    int seam;                   // the picture's outermost pixel along a line
    int inward;                 // +1 or -1: the way from the seam into the picture
    float bandFrom, bandTo;     // the edge band, pixels inwards from the seam
    bool horizontal;            // lines are rows
};

TEST_F(BackdropTest, TheExtraRoomContinuesThePicturesEdgeOnEveryShape) {
    for (const Picture& pic : kPictures) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(pic.frame) + " at " + shape.name);
            Frame f;
            Backdrop* backdrop = nullptr;
            bool drawn = draw(shape.w, shape.h, f, [&] {
                backdrop = Backdrop::create(pic.frame, pic.scale, pic.bands);
                return backdrop;
            });
            if (!drawn) GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine";

            // The picture's rectangle in pixels, y up.
            float s = std::min(shape.w / 2272.0f, shape.h / 1536.0f);
            qe::Size points = qe::Sprite::createWithSpriteFrameName(pic.frame)->getContentSize();
            float pw = points.width * pic.scale * s, ph = points.height * pic.scale * s;
            int x0 = int(std::ceil((shape.w - pw) / 2)), x1 = int(std::floor((shape.w + pw) / 2)) - 1;
            int y0 = int(std::ceil((shape.h - ph) / 2)), y1 = int(std::floor((shape.h + ph) / 2)) - 1;

            EXPECT_EQ(seeThrough(shape.w, shape.h, [&] { return Backdrop::create(pic.frame, pic.scale, pic.bands); }), 0)
                << "pixels uncovered or at a seam";

            const Side sides[] = {
                {"left", y1 - y0 + 1, 0, x0 - 1, x0, +1, pic.bands.left.from * pic.scale * s, pic.bands.left.to * pic.scale * s, true},
                {"right", y1 - y0 + 1, x1 + 2, f.w, x1, -1, pic.bands.right.from * pic.scale * s, pic.bands.right.to * pic.scale * s, true},
                {"below", x1 - x0 + 1, 0, y0 - 1, y0, +1, pic.bands.bottom.from * pic.scale * s, pic.bands.bottom.to * pic.scale * s, false},
                {"above", x1 - x0 + 1, y1 + 2, f.h, y1, -1, pic.bands.top.from * pic.scale * s, pic.bands.top.to * pic.scale * s, false},
            };
            int extra = 0;
            for (const Side& side : sides) {
                if (side.to - side.from < 1) continue;
                ++extra;
                SCOPED_TRACE(side.name);
                int notUniform = 0, notFromEdge = 0;
                for (int i = 0; i < side.lines; ++i) {
                    int lx = side.horizontal ? 0 : x0 + i, ly = side.horizontal ? y0 + i : 0;
                    auto at = [&](int along) { return side.horizontal ? f.at(along, ly) : f.at(lx, along); };
                    Px first = at(side.from);
                    int worst = 0;
                    for (int a = side.from; a < side.to; ++a) worst = std::max(worst, diff(at(a), first));
                    notUniform += worst > 3;
                    std::vector<Px> band;
                    // The band's pixels as drawn, one more for the filtering of a picture drawn small.
                    for (int d = std::max(0, int(side.bandFrom) - 1); d <= int(std::ceil(side.bandTo)); ++d)
                        band.push_back(at(side.seam + side.inward * d));
                    notFromEdge += !insideRange(first, band);
                }
                EXPECT_EQ(notUniform, 0) << "lines across the extra room showing something of the picture";
                EXPECT_EQ(notFromEdge, 0) << "lines of a colour the picture's edge band does not have";
            }
            bool designShape = std::abs(shape.w * 1536 - shape.h * 2272) < 1536;
            EXPECT_EQ(extra > 0, !designShape) << "the extra room exactly where the screen has it";
        }
    }
}

TEST_F(BackdropTest, TheSlideMarginIsCoveredAndTheDesignShapeShowsThePictureAlone) {
    // The game's backdrop lifted by the whole slide, on a wide screen: its corners are covered too.
    for (const Shape& shape : {kShapes[3], kShapes[0], kShapes[5]}) {
        SCOPED_TRACE(shape.name);
        Frame f;
        if (!draw(shape.w, shape.h, f, [] { return qe::Node::create(); }))
            GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine";
        EXPECT_EQ(seeThrough(shape.w, shape.h,
                             [&] {
                                 Backdrop* b = Backdrop::create("background_prerender_hd.png", 1, gameBands());
                                 b->cover(256);
                                 b->setPositionY(256);
                                 return b;
                             }),
                  0)
            << "pixels uncovered during the slide";
    }

    // On the design shape the backdrop is the picture alone, the same pixels as a plain sprite of it.
    for (const Picture& pic : kPictures) {
        SCOPED_TRACE(pic.frame);
        Frame withBackdrop, plain;
        size_t pieces = 0;
        ASSERT_TRUE(draw(1136, 768, withBackdrop, [&] {
            Backdrop* b = Backdrop::create(pic.frame, pic.scale, pic.bands);
            b->cover(pic.marginBelow);
            pieces = b->tileCount();
            return b;
        }));
        ASSERT_TRUE(draw(1136, 768, plain, [&] {
            qe::Sprite* sprite = qe::Sprite::createWithSpriteFrameName(pic.frame);
            sprite->setScale(pic.scale);
            sprite->setPosition(1136, 768);
            return sprite;
        }));
        if (pic.marginBelow == 0) {
            EXPECT_EQ(pieces, 1u) << "the picture alone";
        }
        EXPECT_TRUE(withBackdrop.rgba == plain.rgba);
    }
}

}  // namespace
