// Pictures and sheet frames packed on one page texture, drawn by the real renderer and read back:
// they draw in one batch and look as they did apart, filtered borders included.
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/TexturePage.h"
#include "gfx_test_support.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

class PageTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (!view) return;
        dir = fs::path(::testing::TempDir()) / ("qm_page_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        wide = writeRamp("wide.png", 40, 30, 3);
        tall = writeRamp("tall.png", 24, 50, 7);
    }
    void TearDown() override {
        GfxTest::TearDown();
        fs::remove_all(dir);
    }
    // A picture with colour and alpha ramps, so any sample taken from the wrong place shows.
    std::string writeRamp(const char* name, int w, int h, int seed) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(x * 255 / (w - 1));
                p[1] = uint8_t((y * seed * 13) % 256);
                p[2] = uint8_t(255 - y * 255 / (h - 1));
                p[3] = uint8_t(60 + (x * seed + y * 3) % 196);
            }
        std::string path = (dir / name).string();
        EXPECT_TRUE(qe::writePng(path, px.data(), w, h, true));
        return path;
    }
    // Both pictures enlarged and turned (their borders are filtered against what lies beside them),
    // one made smaller, and two frames of a sheet that touch in it.
    unsigned drawScene(bool withTall = true) {
        root->removeAllChildren();
        auto add = [&](qe::Sprite* s, float x, float y, float scale, float rotation) {
            s->setPosition(x, y);
            s->setScale(scale);
            s->setRotation(rotation);
            root->addChild(s);
        };
        add(qe::Sprite::create(wide), 50, 50, 1.7f, 12);
        if (withTall) add(qe::Sprite::create(tall), 140, 60, 1.3f, -20);
        add(qe::Sprite::create(wide), 150, 150, 0.6f, 0);
        add(qe::Sprite::createWithSpriteFrameName("gfx_red.png"), 40, 150, 9.5f, 7);
        add(qe::Sprite::createWithSpriteFrameName("gfx_green.png"), 90, 150, 9.5f, -7);
        draw();
        return qe::Renderer::current()->getDrawCalls();
    }
    fs::path dir;
    std::string wide, tall;
};

TEST_F(PageTest, PicturesAndSheetFramesOnAPageDrawInOneBatchAndLookAsTheyDidApart) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    unsigned apartCalls = drawScene();
    std::vector<uint8_t> apart = frame;
    EXPECT_EQ(apartCalls, 4u);  // wide, tall, wide again, the sheet

    qe::PageRequest request;
    request.pictures = {wide, tall, "no-such-picture.png"};
    request.sheets = {{"gfx_sheet.plist", 4}};
    qe::Texture* page = qe::packPage(request);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(qe::TextureCache::getInstance().addImage(wide)->getPage(), page);
    EXPECT_EQ(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("gfx_red.png")->getTexture(), page);

    unsigned pagedCalls = drawScene();
    EXPECT_EQ(pagedCalls, 1u);
    ASSERT_EQ(frame.size(), apart.size());
    // Texture coordinates mapped on to the page may round a filtered sample the other way: at most 1.
    size_t differ = 0;
    int worst = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        int d = std::abs(int(frame[i]) - int(apart[i]));
        worst = std::max(worst, d);
        differ += d != 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(differ, frame.size() / 100);
    RecordProperty("differing_channels", int(differ));
}

TEST_F(PageTest, APageThatCannotBeMadeLeavesItsPicturesDrawingApart) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    drawScene(false);
    std::vector<uint8_t> withoutTall = frame;
    qe::PageRequest request;
    request.pictures = {wide, tall};
    ASSERT_NE(qe::packPage(request), nullptr);
    // One of its files is gone after its header was read: the page cannot be put together, the
    // picture still there draws from its own file and the missing one draws nothing.
    fs::remove(tall);
    warnings.clear();
    EXPECT_EQ(drawScene(), 2u);  // wide twice in one batch, then the sheet
    EXPECT_EQ(frame, withoutTall);
    EXPECT_EQ(warningsContaining("cannot decode a page"), 1u);
    drawScene();
    EXPECT_EQ(warningsContaining("cannot decode a page"), 1u);  // logged once
}

}  // namespace
}  // namespace gfxtest
