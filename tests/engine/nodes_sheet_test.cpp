// Sprite sheets and frame animation: loading, trimmed frames, bad data, frames over time.
#include <limits>
#include <string>
#include <vector>

#include "engine/action/Animate.h"
#include "engine/action/Repeat.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "base_test_support.h"
#include "engine/gfx/ImageIO.h"
#include "gfx_test_support.h"
#include "huge_png.h"

using namespace gfxtest;
using qe::Rect;
using qe::Size;
using qe::Vec2;

namespace {

// Loads sheets and pictures through the shared frame cache and checks the outcome by the frames
// handed back, the warnings the fixture collects and the pixels read after draw(). SheetTest
// supplies the cache; the bad-asset, animation and frame-part fixtures build on it, and those with
// a SetUp of their own run the base one first. Tests load a sheet before asking for its frames by
// name, and put nodes under root before draw(). The animation tests instead step the director by a
// fixed time and read which frame the sprite holds.
class SheetTest : public GfxTest {
protected:
    qe::SpriteFrameCache& cache = qe::SpriteFrameCache::getInstance();
};

TEST_F(SheetTest, LoadsFramesWithRectsOffsetsAndSizesAndSkipsOutOfPictureOnes) {
    ASSERT_TRUE(cache.addSpriteFramesWithFile("gfx_sheet.plist"));
    qe::SpriteFrame* green = cache.getSpriteFrameByName("gfx_green.png");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->getRect(), Rect(4, 0, 4, 4));
    EXPECT_EQ(green->getOriginalSize(), Size(4, 4));
    qe::SpriteFrame* trim = cache.getSpriteFrameByName("gfx_trim.png");
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->getOffset(), Vec2(1, -1));
    EXPECT_EQ(trim->getOriginalSize(), Size(4, 4));
    EXPECT_EQ(trim->getTexture(), green->getTexture()) << "one texture per sheet";
    EXPECT_EQ(warningsContaining("gfx_sheet.plist"), 1u) << "the out-of-picture frame is reported once";
    EXPECT_EQ(cache.getSpriteFrameByName("gfx_outside.png"), nullptr);

    // Drops the out-of-picture warning of the first load, so the empty check below speaks for the
    // second load alone.
    warnings.clear();
    EXPECT_TRUE(cache.addSpriteFramesWithFile("gfx_sheet.plist"));
    EXPECT_EQ(cache.getSpriteFrameByName("gfx_green.png"), green) << "loading twice keeps the frames";
    EXPECT_TRUE(warnings.empty());
}

// The offset moves the centre of the trimmed part from (2, 2) to (3, 1) with y pointing up, so its
// 2x2 pixels cover x 2 to 4 and y 0 to 2. Scaled by 20 and moved by 20 that is x 60 to 100, y 20
// to 60: the first probe is its centre, the other two lie in the empty quarters to the left and
// above.
TEST_F(SheetTest, ATrimmedFrameDrawsAtItsOffsetInsideTheUntrimmedSize) {
    ASSERT_TRUE(cache.addSpriteFramesWithFile("gfx_sheet.plist"));
    qe::Sprite* s = qe::Sprite::createWithSpriteFrameName("gfx_trim.png");
    EXPECT_EQ(s->getContentSize(), Size(4, 4));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(20, 20);
    s->setScale(20);  // 80x80 pixels; the 2x2 trimmed part sits in the bottom-right quarter
    root->addChild(s);
    draw();
    EXPECT_TRUE(near(px(80, 40), kGreen));
    EXPECT_TRUE(near(px(40, 40), kBlack));
    EXPECT_TRUE(near(px(80, 80), kBlack));
}

// Each case does one bad thing; all of them log exactly one warning and draw nothing.
struct BadAssetCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; that is why they
    // reach the cache through getInstance() and not through the fixture. They run inside the test
    // body, after SetUp, not when the table is built.
    void (*make)(qe::Node* root);
};

const BadAssetCase kBadAssets[] = {
    {"missingPicture", [](qe::Node* r) { r->addChild(qe::Sprite::create("gfx_nothere.png")); }},
    {"corruptPicture", [](qe::Node* r) { r->addChild(qe::Sprite::create("gfx_corrupt.png")); }},
    {"unknownFrameAskedTwice",
     [](qe::Node* r) {
         // The same unknown name twice must still add up to one warning, so a repeated request has
         // to stay silent.
         r->addChild(qe::Sprite::createWithSpriteFrameName("gfx_unknown.png"));
         r->addChild(qe::Sprite::createWithSpriteFrameName("gfx_unknown.png"));
     }},
    {"malformedSheet",
     [](qe::Node* r) {
         EXPECT_FALSE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_malformed.plist"));
     }},
    {"sheetWithoutItsPicture",
     [](qe::Node* r) {
         EXPECT_FALSE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_nopicture.plist"));
     }},
    // 16384 x 16384 in a file of a few kilobytes: refused from its header, nothing decoded.
    {"hugePicture",
     [](qe::Node* r) {
         basetest::TempDir dir;
         testpng::writeHugePng(dir.path + "huge.png", 16384, 16384);
         // Decoded to four bytes a pixel this picture would take 16384 x 16384 x 4 bytes, which is
         // 1 GiB. The single warning the test allows covers this call and the two on the raw bytes
         // below together.
         EXPECT_EQ(qe::Texture::createWithFile(dir.path + "huge.png"), nullptr);
         std::string bytes = basetest::readFile(dir.path + "huge.png");
         std::vector<uint8_t> data(bytes.begin(), bytes.end()), rgba;
         int w = 0, h = 0;
         // Reading the size has to succeed where decoding is refused: the header is valid, only
         // the picture is too big.
         EXPECT_TRUE(qe::readImageSize(data, w, h));
         EXPECT_EQ(w, 16384);
         EXPECT_FALSE(qe::decodeImage(data, rgba, w, h));
         EXPECT_TRUE(rgba.empty());
     }},
    {"missingSheet",
     [](qe::Node* r) { EXPECT_FALSE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_none.plist")); }},
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const BadAssetCase& c, std::ostream* os) { *os << c.name; }

// SheetTest already derives from the gtest Test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadAssets : public SheetTest, public ::testing::WithParamInterface<BadAssetCase> {};

TEST_P(BadAssets, LogOneLineAndDrawNothing) {
    GetParam().make(root);
    draw();
    // The message is built only on failure, which includes the case of no warnings at all, and
    // back() on an empty vector is undefined; hence the test for empty.
    EXPECT_EQ(warnings.size(), 1u) << (warnings.empty() ? std::string("no warning") : warnings.back());
    EXPECT_EQ(view->lastDrawCalls(), 0u);
    // Samples a grid of every 25th pixel; the assert stops at the first wrong one instead of
    // reporting each.
    for (int y = 0; y < kH; y += 25)
        for (int x = 0; x < kW; x += 25) ASSERT_TRUE(near(px(x, y), kBlack)) << "at " << x << "," << y;
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Gfx, BadAssets, ::testing::ValuesIn(kBadAssets),
                         [](const auto& c) { return std::string(c.param.name); });

class AnimateTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would run on a fixture that was not set up.
        if (IsSkipped()) return;
        ASSERT_TRUE(cache.addSpriteFramesWithFile("gfx_sheet.plist"));
        red = cache.getSpriteFrameByName("gfx_red.png");
        green = cache.getSpriteFrameByName("gfx_green.png");
        trim = cache.getSpriteFrameByName("gfx_trim.png");
        scene = qe::Scene::create();
        sprite = qe::Sprite::createWithSpriteFrame(red);
        scene->addChild(sprite);
        qe::Director::getInstance()->runWithScene(scene);
        // One step with the scene in place before any action is added; the frame counts in the
        // tests start after it.
        qe::Director::getInstance()->mainLoop(kDt);
    }
    static constexpr float kDt = 1.0f / 60;
    qe::SpriteFrame *red = nullptr, *green = nullptr, *trim = nullptr;
    qe::Scene* scene = nullptr;
    qe::Sprite* sprite = nullptr;
};

TEST_F(AnimateTest, ShowsEachFrameForItsDelayAndLoopsInsideRepeatForever) {
    // Three frames of 0.1 s (6 frames of 1/60 s each); the action first advances the frame after it runs.
    auto* anim = qe::Animation::createWithSpriteFrames({green, trim, red}, 0.1f);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.3f);
    sprite->runAction(qe::RepeatForever::create(qe::Animate::create(anim)));
    struct Expect {
        int frames;
        qe::SpriteFrame* shown;
    };
    // Counts are totals since the action was added, and step n shows the time (n - 1) / 60 s. Step
    // 7 is at 0.1 s and switches to trim, step 13 at 0.2 s to red, step 19 at 0.3 s starts over
    // with green. Most entries sit right at a switch, so being one step early or late fails; 25
    // and 37 reach into the second and third pass.
    const Expect timeline[] = {{1, green}, {5, green}, {7, trim}, {12, trim}, {13, red}, {17, red},
                               {19, green}, {25, trim}, {37, green}};
    int ran = 0;
    for (const Expect& e : timeline) {
        // ran carries over from entry to entry, so only the missing steps are run and the counts
        // must not decrease.
        for (; ran < e.frames; ++ran) qe::Director::getInstance()->mainLoop(kDt);
        EXPECT_EQ(sprite->getSpriteFrame(), e.shown) << "after " << e.frames << " frames";
    }
    // The trimmed frame has been shown twice by now; the sprite must keep the untrimmed size, not
    // shrink to the 2x2 part.
    EXPECT_EQ(sprite->getContentSize(), Size(4, 4));
}

TEST_F(AnimateTest, NamedFramesSkipUnknownOnesAndCanRestoreTheOriginal) {
    auto* anim = qe::Animation::createWithSpriteFrameNames({"gfx_green.png", "gfx_missing.png", "gfx_trim.png"}, 0.1f);
    EXPECT_EQ(anim->getFrames().size(), 2u);
    EXPECT_EQ(warningsContaining("gfx_missing.png"), 1u);
    anim->setRestoreOriginalFrame(true);
    sprite->runAction(qe::Animate::create(anim));
    // The unknown name leaves two frames, 0.2 s in all. Step 7 is at 0.1 s, the start of the
    // second one; ten more steps reach 16/60 s, about 0.27 s, past the end, since nothing repeats
    // the action here.
    for (int i = 0; i < 7; ++i) qe::Director::getInstance()->mainLoop(kDt);
    EXPECT_EQ(sprite->getSpriteFrame(), trim);
    for (int i = 0; i < 10; ++i) qe::Director::getInstance()->mainLoop(kDt);
    EXPECT_EQ(sprite->getSpriteFrame(), red) << "the original frame is back once it ends";
}

}  // namespace

namespace {

// A missing picture costs only the frame that names it: the load still returns true and the other
// frames are usable.
TEST_F(SheetTest, AFrameWithAPictureOfItsOwnUsesThatPicture) {
    ASSERT_TRUE(cache.addSpriteFramesWithFile("gfx_own_picture.plist"));
    qe::SpriteFrame* red = cache.getSpriteFrameByName("gfx_own_red.png");
    qe::SpriteFrame* tile = cache.getSpriteFrameByName("gfx_own_tile.png");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(tile, nullptr) << "its rect lies outside the sheet but inside its own picture";
    EXPECT_NE(tile->getTexture(), red->getTexture());
    EXPECT_EQ(tile->getTexture()->getContentSizeInPixels(), Size(16, 16));
    EXPECT_EQ(cache.getSpriteFrameByName("gfx_own_missing.png"), nullptr);
    EXPECT_EQ(warningsContaining("gfx_own_picture.plist"), 1u) << "the frame whose picture is missing";
}

}  // namespace

namespace {

// Parts of a frame that sits in a sheet between white neighbours: red, green, blue, yellow columns,
// filtered linearly as the game's sheets are, so a part that reads past its texels would show it.
class FramePartTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (IsSkipped()) return;
        std::vector<Px> row = {kWhite, kRed, kGreen, kBlue, kYellow, kWhite};
        std::vector<Px> pixels = row;
        // Appends the row a second time for the two-row picture. It is copied from row because
        // inserting a vector's own range into itself is undefined.
        pixels.insert(pixels.end(), row.begin(), row.end());
        sheet = texture(6, 2, pixels);
        sheet->setLinear(true);
        frame = qe::SpriteFrame::create(sheet, Rect(1, 0, 4, 2));
    }
    // The part stretched over the box (x0, y0) to (x1, y1) of the frame.
    qe::Sprite* show(qe::SpriteFrame* f, Rect part, float x0, float y0, float x1, float y1) {
        qe::Sprite* s = qe::Sprite::createWithSpriteFramePart(f, part);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x0, y0);
        // Divides by the sprite's size, so the part must be a usable one with some width and
        // height. A refused part gives an empty size, which is why the test for those does not go
        // through here.
        s->setScale((x1 - x0) / s->getContentSize().width, (y1 - y0) / s->getContentSize().height);
        root->addChild(s);
        return s;
    }
    static constexpr Px kYellow{255, 255, 0, 255};
    qe::Texture* sheet = nullptr;
    qe::SpriteFrame* frame = nullptr;
};

TEST_F(FramePartTest, ASliverThroughTheEdgeTexelsStretchesTheirColourAloneAcrossAnyWidth) {
    // A power of two, so the sums and the size compared below are exact in float. This close to a
    // texel's centre, linear filtering mixes in at most 1/512 of the neighbour, about half a step
    // of 255.
    const float e = 1.0f / 512;
    struct Case {
        float column;  // texel centre, in the frame's pixels
        Px want;
    };
    const Case cases[] = {{0.5f, kRed}, {3.5f, kYellow}, {1.5f, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Removes the sliver of the previous case, which covered the same box.
        root->removeAllChildren();
        qe::Sprite* s = show(frame, Rect(c.column - e, 0, 2 * e, 2), 10, 20, 190, 180);
        EXPECT_EQ(s->getContentSize(), Size(2 * e, 2));
        draw();
        // Every pixel from edge to edge, the first and last included: no white from the sheet.
        for (int x : {10, 11, 60, 100, 150, 188, 189})
            for (int y : {21, 100, 178}) ASSERT_TRUE(near(px(x, y), c.want)) << "at " << x << "," << y;
        // The box covers pixels 10 to 189, so these two are the first outside it on either side.
        EXPECT_TRUE(near(px(9, 100), kBlack));
        EXPECT_TRUE(near(px(190, 100), kBlack));
    }
}

TEST_F(FramePartTest, APartShowsItsTexelsAndNothingPastTheTrimmedPixels) {
    sheet->setLinear(false);  // whole texels, probed away from their edges
    // Whole texels: the middle two columns, side by side.
    qe::Sprite* middle = show(frame, Rect(1, 0, 2, 2), 0, 0, 80, 80);
    EXPECT_EQ(middle->getContentSize(), Size(2, 2));
    // A frame trimmed to its red and green columns, sitting on the right half of 4 x 2 pixels: a part
    // over the empty left three quarters and the red column shows red in its last third only.
    qe::SpriteFrame* trimmed = qe::SpriteFrame::create(sheet, Rect(1, 0, 2, 2), Vec2(1, 0), Size(4, 2));
    // The trimmed texels are centred at 4/2 + 1 = 3 and cover x 2 to 4, so this part holds red
    // from 2 to 3. At 30 screen pixels each, that is 160 to 190.
    qe::Sprite* half = show(trimmed, Rect(0, 0, 3, 2), 100, 0, 190, 60);
    EXPECT_EQ(half->getContentSize(), Size(3, 2));
    qe::Sprite* empty = show(trimmed, Rect(0, 0, 1, 2), 100, 100, 190, 190);
    EXPECT_EQ(empty->getContentSize(), Size(1, 2)) << "sized to the part even where nothing is drawn";
    draw();
    EXPECT_TRUE(near(px(20, 40), kGreen));
    EXPECT_TRUE(near(px(60, 40), kBlue));
    EXPECT_TRUE(near(px(130, 30), kBlack));
    EXPECT_TRUE(near(px(175, 30), kRed));
    EXPECT_TRUE(near(px(145, 150), kBlack));
}

TEST_F(FramePartTest, AnUnusablePartIsRefusedWithOneLineAndDrawsNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Rect bad[] = {{nan, 0, 1, 1}, {0, 0, inf, 2}, {0, -inf, 1, 1}, {0, 0, -1, 2}, {1, 0, 1, nan}};
    for (const Rect& part : bad) {
        // Cleared for each part, so each one has to log its own line.
        warnings.clear();
        qe::Sprite* s = qe::Sprite::createWithSpriteFramePart(frame, part);
        // A refused part still yields a sprite, only with an empty size, so it can be placed and
        // added like any other.
        EXPECT_EQ(s->getContentSize(), Size());
        EXPECT_EQ(warningsContaining("SPRITES"), 1u);
        s->setPosition(100, 100);
        s->setScale(50);
        root->addChild(s);
    }
    draw();
    EXPECT_EQ(view->lastDrawCalls(), 0u);
    EXPECT_TRUE(near(px(100, 100), kBlack));
}

}  // namespace
