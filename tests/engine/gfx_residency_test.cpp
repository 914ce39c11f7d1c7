// Pictures kept per scene, with the real renderer: entering a scene lets go of what only the old one
// drew (while a sprite still shows it, it keeps drawing), decodes what comes next before any draw,
// keeps a sheet's frames that sit on a page, and without a renderer decodes nothing.
#include <unistd.h>

#include <filesystem>

#include "engine/gfx/DecodePool.h"
#include "engine/gfx/ImageIO.h"
#include "engine/nodes/Residency.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/TexturePage.h"
#include "gfx_test_support.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

// Sheets written for the test: each a 16x8 picture of one colour with a large frame (its whole
// picture) and a small one (its left quarter).
struct SheetFiles {
    fs::path dir;
    explicit SheetFiles(const char* tag) {
        dir = fs::path(::testing::TempDir()) / ("qm_residency_" + std::string(tag) + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~SheetFiles() { fs::remove_all(dir); }
    // "<name>.plist" with frames "<name>_large" and "<name>_small"; its full path.
    std::string sheet(const std::string& name, Px colour) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 16 * 8; ++i)
            px.insert(px.end(), {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b), uint8_t(colour.a)});
        EXPECT_TRUE(qe::writePng((dir / (name + ".png")).string(), px.data(), 16, 8, true));
        std::string plist = (dir / (name + ".plist")).string();
        std::FILE* f = std::fopen(plist.c_str(), "w");
        std::fprintf(f,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>texture</key><string>%s.png</string><key>frames</key><dict>"
                     "<key>%s_large</key><dict><key>rect</key><string>{{0,0},{16,8}}</string></dict>"
                     "<key>%s_small</key><dict><key>rect</key><string>{{0,0},{4,4}}</string></dict>"
                     "</dict></dict></plist>\n",
                     name.c_str(), name.c_str(), name.c_str());
        std::fclose(f);
        return plist;
    }
    std::string picture(const std::string& name) const { return (dir / (name + ".png")).string(); }
};

// Moves every queued picture to the GPU, as the frame loop does between frames.
void uploadAll() {
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    while (cache.pendingPreloads() > 0) cache.uploadPreloaded(1.0);
}

class ResidencyTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        qe::Residency::getInstance().reset();
    }
    void TearDown() override {
        qe::Residency::getInstance().reset();
        GfxTest::TearDown();
    }
    // A sprite of the named frame, scaled to cover the whole frame.
    qe::Sprite* show(const std::string& frameName) {
        qe::Sprite* s = qe::Sprite::createWithSpriteFrameName(frameName);
        if (!s) return nullptr;
        s->setPosition(kW / 2.0f, kH / 2.0f);
        s->setScale(40);
        root->addChild(s);
        return s;
    }
    SheetFiles files{"gl"};
};

TEST_F(ResidencyTest, EnteringASceneLetsGoOfWhatOnlyTheOldOneDrewOnceNoSpriteShowsIt) {
    qe::Residency& residency = qe::Residency::getInstance();
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    qe::SpriteFrameCache& frames = qe::SpriteFrameCache::getInstance();
    std::string red = files.sheet("red", kRed), blue = files.sheet("blue", kBlue), green = files.sheet("green", kGreen);

    residency.enter({{red}, {}}, {{blue}, {}});
    uploadAll();
    // What may come next is on the GPU before anything drew it.
    qe::Texture* blueTexture = cache.getTextureForKey(files.picture("blue"));
    ASSERT_NE(blueTexture, nullptr);
    EXPECT_TRUE(blueTexture->isUploaded());
    ASSERT_NE(show("red_large"), nullptr);
    draw();
    EXPECT_TRUE(near(px(100, 100), kRed));
    qe::Texture* redTexture = cache.getTextureForKey(files.picture("red"));
    long live = qe::Texture::getLiveCount();

    // The next scene draws blue and may lead to green: red is let go, but the sprite still shows it.
    residency.enter({{blue}, {}}, {{green}, {}});
    EXPECT_FALSE(frames.isSpriteFramesWithFileLoaded(red));
    EXPECT_EQ(cache.getTextureForKey(files.picture("red")), nullptr);
    EXPECT_TRUE(residency.keeps(blue) && residency.keeps(green) && !residency.keeps(red));
    qe::AutoreleasePool::instance().drain();
    draw();
    EXPECT_TRUE(near(px(100, 100), kRed));
    EXPECT_EQ(qe::Texture::getLiveCount(), live + 1);  // green's, read for the scene after

    // Wanted again while it is still drawn: the same texture comes back, with nothing to decode.
    residency.enter({{red}, {}}, {});
    EXPECT_EQ(cache.getTextureForKey(files.picture("red")), redTexture);
    EXPECT_TRUE(redTexture->isUploaded());
    EXPECT_EQ(cache.pendingPreloads(), 0u);

    // Let go again, and the last sprite goes: the texture is freed.
    residency.enter({{blue}, {}}, {});
    root->removeAllChildren();
    qe::AutoreleasePool::instance().drain();
    EXPECT_EQ(qe::Texture::getLiveCount(), live - 1);  // red and green gone, blue kept
    ASSERT_NE(show("blue_large"), nullptr);
    draw();
    EXPECT_TRUE(near(px(100, 100), kBlue));
    EXPECT_EQ(warningsContaining("no sprite frame"), 0u);
    EXPECT_EQ(warningsContaining("cannot"), 0u);
}

TEST_F(ResidencyTest, APictureLetGoBeforeItsDecodeStartedIsNeverDecoded) {
    qe::Residency& residency = qe::Residency::getInstance();
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    std::vector<std::string> sheets;
    for (const char* name : {"a", "b", "c", "d", "e"}) sheets.push_back(files.sheet(name, kGreen));
    residency.enter({{sheets[0]}, {}}, {{sheets[1], sheets[2], sheets[3], sheets[4]}, {}});
    EXPECT_EQ(cache.pendingPreloads(), 5u);
    residency.enter({{sheets[0]}, {}}, {});
    // The decodes already under way (at most two at a time) finish unseen; the queued ones are gone.
    EXPECT_EQ(cache.pendingPreloads(), 1u);
    uploadAll();
    EXPECT_TRUE(cache.getTextureForKey(files.picture("a"))->isUploaded());
    for (const char* name : {"b", "c", "d", "e"}) EXPECT_EQ(cache.getTextureForKey(files.picture(name)), nullptr);
}

TEST_F(ResidencyTest, FramesOnAPageOutliveTheirSheetsPicture) {
    qe::Residency& residency = qe::Residency::getInstance();
    std::string red = files.sheet("paged", kRed), blue = files.sheet("blue", kBlue);
    residency.enter({{red}, {}}, {});
    qe::PageRequest request;
    request.sheets = {{red, 4}};
    qe::Texture* page = qe::packPage(request);
    ASSERT_NE(page, nullptr);

    residency.enter({{blue}, {}}, {});
    EXPECT_EQ(qe::TextureCache::getInstance().getTextureForKey(files.picture("paged")), nullptr);
    qe::SpriteFrame* small = qe::SpriteFrameCache::getInstance().getSpriteFrameByName("paged_small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->getTexture(), page);
    ASSERT_NE(show("paged_small"), nullptr);
    draw();
    EXPECT_TRUE(near(px(100, 100), kRed));
    EXPECT_EQ(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("paged_large"), nullptr);
    EXPECT_EQ(warningsContaining("no sprite frame named 'paged_large'"), 1u);
}

// No renderer: the sheets' frames are there for logic, not a pixel is decoded, and nothing is let
// go (a drawn run keeps a released sheet's small frames on its page).
TEST(ResidencyWithoutRenderer, LoadsFramesDecodesNothingAndKeepsThem) {
    qe::FileUtils::getInstance().setResourceRoot(QM_TEST_DATA);
    SheetFiles files("logic");
    std::string red = files.sheet("red", kRed), blue = files.sheet("blue", kBlue);
    qe::Residency& residency = qe::Residency::getInstance();
    residency.reset();
    residency.enter({{red}, {}}, {{blue}, {}});
    EXPECT_NE(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("red_large"), nullptr);
    EXPECT_NE(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("blue_small"), nullptr);
    for (const char* name : {"red", "blue"}) {
        qe::Texture* t = qe::TextureCache::getInstance().getTextureForKey(files.picture(name));
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->isDecodePending());
        EXPECT_FALSE(t->isUploaded());
    }
    EXPECT_EQ(qe::TextureCache::getInstance().pendingPreloads(), 0u);
    residency.enter({{blue}, {}}, {});
    EXPECT_TRUE(qe::SpriteFrameCache::getInstance().isSpriteFramesWithFileLoaded(red));
    EXPECT_NE(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("red_small"), nullptr);
    residency.reset();
    qe::SpriteFrameCache::getInstance().removeSpriteFrames();
    qe::TextureCache::getInstance().removeAllTextures();
    qe::AutoreleasePool::instance().drain();
}

}  // namespace
}  // namespace gfxtest
