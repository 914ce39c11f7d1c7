// The offscreen view as the director uses it: the no-border crop of the design area, the statistics
// display and frame shots on disk.
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>

#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"
#include "gfx_test_support.h"

using namespace gfxtest;
using qe::Vec2;

namespace {

// A frame twice as wide as high: scale = 240 / 2272, the visible design area is 2272 x 1136 points
// from (0, 200): 200 points are cropped at the bottom and at the top.
class DesignView : public ::testing::Test {
protected:
    static constexpr int kW = 240, kH = 120;
    void SetUp() override {
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
        view = qe::OffscreenGLView::create("design", kW, kH);
        if (!view) GTEST_SKIP() << "no offscreen GL ES 2 context can be made on this machine";
        view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
        qe::Director::getInstance()->setOpenGLView(view);
        scene = qe::Scene::create();
        qe::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::AutoreleasePool::instance().drain();
        qe::TextureCache::getInstance().removeAllTextures();
        if (view) view->release();
    }
    // A flat rectangle of design points.
    void box(Px colour, float x, float y, float w, float h) {
        qe::Sprite* s = qe::Sprite::createWithTexture(qe::Texture::createWithRGBA(image(1, 1, {colour}).data(), 1, 1));
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(w, h);
        scene->addChild(s);
    }
    Px at(int x, int yFromBottom) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(view->readFrame(rgba, w, h));
        const uint8_t* p = &rgba[(size_t(h - 1 - yFromBottom) * size_t(w) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    qe::OffscreenGLView* view = nullptr;
    qe::Scene* scene = nullptr;
};

TEST_F(DesignView, ShowsTheVisibleRectangleOfTheDesignAreaCroppedEvenly) {
    EXPECT_NEAR(view->getVisibleOrigin().y, 200, 0.01);
    box(kRed, 0, 0, 2272, 200);       // all in the cropped bottom band
    box(kGreen, 0, 200, 300, 300);    // the visible bottom-left corner
    box(kBlue, 1972, 1036, 300, 300); // the visible top-right corner
    qe::Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_TRUE(near(at(1, 1), kGreen)) << "the crop starts at y = 200 points";
    EXPECT_TRUE(near(at(kW - 2, kH - 2), kBlue));
    EXPECT_TRUE(near(at(kW / 2, 1), kBlack)) << "the red band is cropped away";
    EXPECT_EQ(view->lastDrawCalls(), 3u);
}

TEST_F(DesignView, StatisticsShowInTheBottomLeftCornerOnlyWhenAsked) {
    qe::Director::getInstance()->mainLoop(1.0f / 60);
    int litBefore = 0, litAfter = 0;
    for (int y = 0; y < kH / 4; ++y)
        for (int x = 0; x < kW / 4; ++x) litBefore += at(x, y).r > 200;
    EXPECT_EQ(litBefore, 0);
    qe::Director::getInstance()->setDisplayStats(true);
    qe::Director::getInstance()->mainLoop(1.0f / 60);
    for (int y = 0; y < kH / 4; ++y)
        for (int x = 0; x < kW / 4; ++x) litAfter += at(x, y).r > 200;
    EXPECT_GT(litAfter, 4) << "digits are drawn";
    EXPECT_EQ(at(kW - 10, kH - 10).r, 0) << "nowhere else";
    EXPECT_EQ(view->lastDrawCalls(), 0u) << "the count is the scene's, without the display itself";
}

TEST_F(DesignView, SaveFrameWritesAnOpaquePngOfTheFrameTopRowFirst) {
    box(kWhite, 0, 1136, 2272, 200);  // the top band of the visible area
    qe::Director::getInstance()->mainLoop(1.0f / 60);
    auto path = std::filesystem::temp_directory_path() / ("qm_gfx_frame_" + std::to_string(getpid()) + ".png");
    ASSERT_TRUE(view->saveFrame(path.string()));
    int w = 0, h = 0, comp = 0;
    stbi_uc* png = stbi_load(path.string().c_str(), &w, &h, &comp, 0);
    std::filesystem::remove(path);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_EQ(comp, 3);
    EXPECT_EQ(png[0], 255) << "the first row on disk is the top of the screen";
    EXPECT_EQ(png[(size_t(h - 1) * size_t(w)) * 3], 0);
    stbi_image_free(png);
    EXPECT_FALSE(view->saveFrame("/nonexistent-dir/x.png"));
}

}  // namespace
