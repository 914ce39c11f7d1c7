// Pictures decoded ahead on the decode pool and uploaded between frames in bands of rows, drawn by
// the real renderer and read back: they must look exactly like a picture loaded on first draw.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/gfx/ImageIO.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "gfx_test_support.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

TEST(Premultiply, IsTheRoundedProductForEveryColourAndAlpha) {
    std::vector<uint8_t> px;
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned c = 0; c < 256; ++c) px.insert(px.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 2), uint8_t(a)});
    std::vector<uint8_t> want = px;
    for (size_t i = 0; i < want.size(); i += 4)
        for (int k = 0; k < 3; ++k) want[i + k] = uint8_t((want[i + k] * unsigned(want[i + 3]) + 127) / 255);
    qe::premultiplyAlpha(px);
    ASSERT_EQ(px, want);
}

// The decoder the pool runs refuses what the plain one refuses, before it allocates for the picture:
// the damaged files the fuzzer found are kept beside its target.
TEST(DecodePremultiplied, RefusesTheDamagedPngsThePlainDecoderRefuses) {
    for (const char* name : {"chunk-longer-than-the-file.png", "empty-first-data-chunk.png"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        {
            std::FILE* f = std::fopen((std::string(QM_SOURCE_DIR) + "/tests/fuzz/regressions/png/" + name).c_str(), "rb");
            ASSERT_NE(f, nullptr);
            int c;
            while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
            std::fclose(f);
        }
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_FALSE(qe::decodeImage(bytes, rgba, w, h));
        qe::DecodedImage image;
        EXPECT_FALSE(qe::decodeImagePremultiplied(bytes, image));
        EXPECT_FALSE(image);
    }
}

class PreloadTest : public GfxTest {
protected:
    // A picture taller than one upload band, with a colour and alpha ramp, written as a PNG.
    static constexpr int kPicW = 40, kPicH = 300;
    std::vector<uint8_t> straight;
    std::string file;

    void SetUp() override {
        GfxTest::SetUp();
        if (!view) return;
        straight.resize(size_t(kPicW) * kPicH * 4);
        for (int y = 0; y < kPicH; ++y)
            for (int x = 0; x < kPicW; ++x) {
                uint8_t* p = &straight[(size_t(y) * kPicW + size_t(x)) * 4];
                p[0] = uint8_t(x * 6);
                p[1] = uint8_t(y * 255 / (kPicH - 1));
                p[2] = uint8_t(255 - y * 255 / (kPicH - 1));
                p[3] = uint8_t(y < 20 ? 255 : 40 + (x * 5 + y) % 200);
            }
        dir = fs::path(::testing::TempDir()) / ("qm_preload_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "ramp.png").string();
        ASSERT_TRUE(qe::writePng(file, straight.data(), kPicW, kPicH, true));
    }
    void TearDown() override {
        GfxTest::TearDown();
        fs::remove_all(dir);
    }
    // n copies of the ramp under their own names, each preloaded in order; their textures.
    std::vector<qe::Texture*> preloadCopies(int n, const std::string& stem, std::vector<std::string>* names = nullptr) {
        std::vector<qe::Texture*> textures;
        for (int i = 0; i < n; ++i) {
            std::string copy = (dir / (stem + std::to_string(i) + ".png")).string();
            fs::copy_file(file, copy);
            textures.push_back(qe::TextureCache::getInstance().preload(copy));
            if (names) names->push_back(copy);
        }
        return textures;
    }
    // Draws the texture at the frame's origin at one pixel per point and returns the frame.
    std::vector<uint8_t> drawn(qe::Texture* t) {
        root->removeAllChildren();
        qe::Sprite* s = qe::Sprite::createWithTexture(t);
        s->setAnchorPoint(qe::Vec2(0, 0));
        root->addChild(s);
        draw();
        return frame;
    }
    fs::path dir;
};

TEST_F(PreloadTest, APictureUploadedInBandsBetweenFramesLooksLikeOneLoadedOnFirstDraw) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    qe::Texture* ahead = cache.preload(file);
    ASSERT_NE(ahead, nullptr);
    EXPECT_TRUE(ahead->isDecodePending());
    cache.finishPreload("nothing-of-that-name.png");  // harmless: logged as missing, nothing waits
    warnings.clear();
    while (!ahead->isDecodeDone()) std::this_thread::yield();
    EXPECT_TRUE(cache.isReady(file));
    // A budget of nothing still moves one band a call: 300 rows take three calls.
    EXPECT_EQ(cache.uploadPreloaded(0), 0u);
    EXPECT_TRUE(ahead->isUploadInProgress());
    EXPECT_EQ(cache.uploadPreloaded(0), 0u);
    EXPECT_EQ(cache.uploadPreloaded(0), 1u);
    EXPECT_TRUE(ahead->isUploaded());
    EXPECT_FALSE(ahead->isUploadInProgress());
    EXPECT_EQ(cache.pendingPreloads(), 0u);
    std::vector<uint8_t> fromPreload = drawn(ahead);

    // The same pixels made from memory take the plain path: premultiplied, then one upload.
    qe::Texture* direct = qe::Texture::createWithRGBA(straight.data(), kPicW, kPicH);
    EXPECT_EQ(drawn(direct), fromPreload);
    EXPECT_TRUE(warnings.empty());
}

// The rows already sent give their memory back during an upload in bands; an upload cut short by a
// new GL context must then read the file again rather than send those rows' emptied memory.
TEST_F(PreloadTest, AnUploadInBandsCutShortByANewContextReadsTheFileAgain) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    std::vector<uint8_t> whole = drawn(qe::Texture::createWithRGBA(straight.data(), kPicW, kPicH));
    qe::Texture* ahead = cache.preload(file);
    ASSERT_NE(ahead, nullptr);
    while (!ahead->isDecodeDone()) std::this_thread::yield();
    EXPECT_EQ(cache.uploadPreloaded(0), 0u);
    EXPECT_EQ(cache.uploadPreloaded(0), 0u);
    ASSERT_TRUE(ahead->isUploadInProgress());  // two of three bands sent
    qe::noteNewGLContext();
    EXPECT_EQ(drawn(ahead), whole);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreloadTest, DrawingBeforeTheUploadWaitsForTheDecodeAndADamagedFileFailsOnce) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    qe::Texture* ahead = cache.preload(file);
    ASSERT_NE(ahead, nullptr);
    std::vector<uint8_t> early = drawn(ahead);  // no upload step ran: the bind takes the decode over
    EXPECT_TRUE(ahead->isUploaded());
    EXPECT_EQ(cache.uploadPreloaded(1.0), 0u);
    EXPECT_EQ(cache.pendingPreloads(), 0u);
    EXPECT_EQ(drawn(qe::Texture::createWithRGBA(straight.data(), kPicW, kPicH)), early);

    // A file whose header reads but whose pixels do not: the decode fails, is logged once, and
    // the loading scene's wait for it ends.
    fs::path damaged = dir / "damaged.png";
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(qe::FileUtils::getInstance().getData(file, bytes));
        bytes.resize(bytes.size() / 2);
        FILE* f = std::fopen(damaged.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    qe::Texture* bad = cache.preload(damaged.string());
    ASSERT_NE(bad, nullptr);
    while (!cache.isReady(damaged.string())) std::this_thread::yield();
    cache.uploadPreloaded(1.0);
    EXPECT_TRUE(bad->hasFailed());
    EXPECT_EQ(cache.pendingPreloads(), 0u);
    EXPECT_TRUE(cache.isReady(damaged.string()));
    drawn(bad);
    EXPECT_EQ(warningsContaining("cannot decode"), 1u);
}

TEST_F(PreloadTest, TwoPicturesAtATimeAreDecodedAheadAndTheRestWaitTheirTurnInOrder) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    std::vector<std::string> files;
    std::vector<qe::Texture*> textures = preloadCopies(4, "copy", &files);
    EXPECT_TRUE(textures[0]->isDecodePending());
    EXPECT_TRUE(textures[1]->isDecodePending());
    EXPECT_FALSE(textures[2]->isDecodePending());  // waiting: no buffer of it exists yet
    EXPECT_FALSE(textures[3]->isDecodePending());
    EXPECT_FALSE(cache.isReady(files[3]));
    EXPECT_EQ(cache.pendingPreloads(), 4u);
    // The loading frame may need one whose turn has not come: it is decoded and uploaded at once.
    cache.finishPreload(files[3]);
    EXPECT_TRUE(textures[3]->isUploaded());
    EXPECT_EQ(cache.pendingPreloads(), 3u);
    // As the first two go up, the third starts.
    while (!textures[0]->isDecodeDone() || !textures[1]->isDecodeDone()) std::this_thread::yield();
    while (!textures[1]->isUploaded()) cache.uploadPreloaded(1.0);
    EXPECT_TRUE(textures[0]->isUploaded());
    EXPECT_TRUE(textures[2]->isDecodePending() || textures[2]->isUploaded());
    while (cache.pendingPreloads() > 0) cache.uploadPreloaded(1.0);
    for (qe::Texture* t : textures) EXPECT_EQ(drawn(t), drawn(textures[0]));
    EXPECT_TRUE(warnings.empty());
}

// A frame of a loop with a fixed frame time moves the preloads along for the time it is given:
// nothing with no time, all of them (decodes waited for, uploads sent) with enough, in order.
TEST_F(PreloadTest, AdvancingThePreloadsWaitsForTheirDecodesAndSendsThemForTheTimeGiven) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    std::vector<qe::Texture*> textures = preloadCopies(3, "advance");
    cache.advancePreloads(0);
    EXPECT_EQ(cache.pendingPreloads(), 3u) << "no time, nothing waited for or sent";
    cache.advancePreloads(60.0);
    EXPECT_EQ(cache.pendingPreloads(), 0u);
    for (qe::Texture* t : textures) {
        EXPECT_TRUE(t->isUploaded());
        EXPECT_EQ(drawn(t), drawn(qe::Texture::createWithRGBA(straight.data(), kPicW, kPicH)));
    }
    cache.advancePreloads(60.0);  // nothing left: returns at once
    EXPECT_TRUE(warnings.empty());
}

// A drawn frame of such a loop does it for half its dt: the first frame that draws a picture
// preloaded a few frames before finds it on the GPU, however far the workers had fallen behind.
TEST_F(PreloadTest, AFrameWithAFixedFrameTimeGivesThePreloadsHalfItsTime) {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    std::vector<qe::Texture*> textures = preloadCopies(3, "fixed");
    qe::Director* director = qe::Director::getInstance();
    director->setFixedFrameTime(true);
    director->mainLoop(120.0f);  // the frame's dt: a minute for the preloads
    draw();
    EXPECT_EQ(cache.pendingPreloads(), 0u);
    for (qe::Texture* t : textures) EXPECT_TRUE(t->isUploaded());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(GfxTest, RemovingASheetForgetsItsFramesAndPictureButNotAFrameThatReplacedOne) {
    qe::SpriteFrameCache& frames = qe::SpriteFrameCache::getInstance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("gfx_sheet.plist"));
    std::string picture = qe::SpriteFrameCache::sheetPicture("gfx_sheet.plist");
    ASSERT_FALSE(picture.empty());
    qe::Texture* sheetTexture = qe::TextureCache::getInstance().getTextureForKey(picture);
    ASSERT_NE(sheetTexture, nullptr);
    qe::SpriteFrame* red = frames.getSpriteFrameByName("gfx_red.png");
    ASSERT_NE(red, nullptr);
    // A sprite on screen keeps its frame and picture after the sheet goes.
    qe::Sprite* shown = qe::Sprite::createWithSpriteFrame(red);
    shown->setAnchorPoint(qe::Vec2(0, 0));
    root->addChild(shown);
    // A later frame of the same name replaces the sheet's one.
    qe::SpriteFrame* replacement = qe::SpriteFrame::create(quadrants(), qe::Rect(0, 0, 2, 2), qe::Vec2(), qe::Size(2, 2));
    frames.addSpriteFrame(replacement, "gfx_green.png");

    frames.removeSpriteFramesFromFile("gfx_sheet.plist");
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded("gfx_sheet.plist"));
    EXPECT_EQ(frames.getSpriteFrameByName("gfx_red.png"), nullptr);
    EXPECT_EQ(frames.getSpriteFrameByName("gfx_green.png"), replacement);
    EXPECT_EQ(qe::TextureCache::getInstance().getTextureForKey(picture), nullptr);
    draw();
    EXPECT_TRUE(near(px(0, 0), kRed));
    // Loading it again makes a fresh texture and the frames come back.
    ASSERT_TRUE(frames.addSpriteFramesWithFile("gfx_sheet.plist"));
    EXPECT_NE(frames.getSpriteFrameByName("gfx_red.png"), nullptr);
}

}  // namespace
}  // namespace gfxtest
