// Render textures: what lands in them, their pixel size per content scale, saving and showing them.
#include "engine/nodes/RenderTexture.h"

#include <signal.h>
#include <stb_image.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base_test_support.h"
#include "engine/gfx/ImageIO.h"

#include "engine/nodes/Sprite.h"
#include "gfx_test_support.h"

using namespace gfxtest;

namespace {

class RenderTextureTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("qm_gfx_rt_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        qe::FileUtils::getInstance().setWritablePath(dir.string() + "/");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        GfxTest::TearDown();
    }
    // A half-transparent red square of 100 points centred at (100, 100) of whatever it is drawn into.
    qe::Sprite* translucentRed() {
        qe::Sprite* s = qe::Sprite::createWithTexture(texture(1, 1, {kRed}));
        s->setScale(100 * qe::Director::getInstance()->getContentScaleFactor());  // one texel is 1/scale points
        s->setPosition(100, 100);
        s->setOpacity(128);
        s->retain();
        held.push_back(s);
        return s;
    }
    std::filesystem::path dir;
    std::vector<qe::Ref*> held;
    ~RenderTextureTest() override {
        for (auto* r : held) r->release();
    }
};

struct ScaleCase {
    float contentScale;
    int pixels;
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "content scale " << c.contentScale; }

class RenderTextureScale : public RenderTextureTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(RenderTextureScale, SavesAnOpaquePngOfPointsTimesScaleHoldingWhatWasVisited) {
    const ScaleCase c = GetParam();
    qe::Director::getInstance()->setContentScaleFactor(c.contentScale);
    qe::RenderTexture* rt = qe::RenderTexture::create(1024, 1024);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getPixelsWide(), c.pixels);
    qe::Sprite* red = translucentRed();
    qe::Sprite* notVisited = qe::Sprite::createWithTexture(texture(1, 1, {kBlue}));
    notVisited->setScale(2000);
    root->addChild(notVisited);

    rt->beginWithClear(1, 1, 1, 1);
    rt->visitNode(red);
    rt->end();
    ASSERT_TRUE(rt->saveToFile("shot.png"));

    std::string path = (dir / "shot.png").string();
    int w = 0, h = 0, comp = 0;
    ASSERT_EQ(stbi_info(path.c_str(), &w, &h, &comp), 1);
    EXPECT_EQ(w, c.pixels);
    EXPECT_EQ(h, c.pixels);
    EXPECT_EQ(comp, 4) << "saved with an alpha channel";
    stbi_uc* png = stbi_load(path.c_str(), &w, &h, &comp, 4);
    ASSERT_NE(png, nullptr);
    auto at = [&](float xPts, float yPts) {  // points from the bottom-left corner
        int x = int(xPts * c.contentScale), y = h - 1 - int(yPts * c.contentScale);
        const stbi_uc* p = png + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return Px{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(100, 100), {255, 127, 127, 255})) << "translucent over white stays opaque";
    EXPECT_TRUE(near(at(60, 60), {255, 127, 127, 255}));
    EXPECT_TRUE(near(at(40, 40), kWhite));
    EXPECT_TRUE(near(at(160, 100), kWhite)) << "the square ends at 150 points, in the texture's own points";
    EXPECT_TRUE(near(at(1000, 1000), kWhite)) << "nodes that were not visited are not in it";
    stbi_image_free(png);
}

INSTANTIATE_TEST_SUITE_P(Gfx, RenderTextureScale, ::testing::Values(ScaleCase{1.0f, 1024}, ScaleCase{0.5f, 512}),
                         [](const auto& c) { return "pixels" + std::to_string(c.param.pixels); });

TEST_F(RenderTextureTest, SavesWithoutAlphaWhenAskedAndIntoAGivenPath) {
    qe::RenderTexture* rt = qe::RenderTexture::create(64, 64);
    rt->beginWithClear(0, 0, 1, 1);
    rt->end();
    std::string path = (dir / "sub_rgb.png").string();
    ASSERT_TRUE(rt->saveToFile(path, false));
    int w = 0, h = 0, comp = 0;
    ASSERT_EQ(stbi_info(path.c_str(), &w, &h, &comp), 1);
    EXPECT_EQ(comp, 3);
    basetest::LogCapture capture;
    EXPECT_FALSE(rt->saveToFile((dir / "no_such_dir" / "x.png").string())) << "an unwritable path fails";
    EXPECT_EQ(capture.countContaining("WARNING:"), 1) << "one warning";
}

std::vector<char> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A save in the background writes the very file a save in the frame writes, of the picture as it was
// when the save began; saves run in order, one let go still lands, and a failure is reported.
TEST_F(RenderTextureTest, SavesInTheBackgroundWhatASaveInTheFrameWouldInOrder) {
    qe::RenderTexture* rt = qe::RenderTexture::create(256, 128);
    rt->beginWithClear(1, 1, 1, 1);
    rt->visitNode(translucentRed());
    rt->end();
    ASSERT_TRUE(rt->saveToFile("now.png"));
    std::unique_ptr<qe::PictureSave> red = rt->saveToFileInBackground("red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->path(), (dir / "red.png").string());
    // Drawn over at once: the save keeps the pixels it read.
    rt->beginWithClear(0, 0, 1, 1);
    rt->end();
    ASSERT_TRUE(red->finish());
    EXPECT_TRUE(red->isFinished());
    EXPECT_TRUE(red->finish()) << "asked again, the same answer";
    EXPECT_EQ(fileBytes(dir / "red.png"), fileBytes(dir / "now.png"));

    // Two saves to one path end with the later picture; a save let go before it ran is still written.
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    ASSERT_TRUE(rt->saveToFile("green-now.png"));
    rt->saveToFileInBackground("dropped.png").reset();
    std::unique_ptr<qe::PictureSave> first = rt->saveToFileInBackground("same.png");
    rt->beginWithClear(1, 1, 1, 1);
    rt->visitNode(translucentRed());
    rt->end();
    std::unique_ptr<qe::PictureSave> second = rt->saveToFileInBackground("same.png");
    ASSERT_TRUE(second->finish());
    EXPECT_TRUE(first->isFinished()) << "the earlier save finished first";
    EXPECT_EQ(fileBytes(dir / "same.png"), fileBytes(dir / "now.png"));
    EXPECT_EQ(fileBytes(dir / "dropped.png"), fileBytes(dir / "green-now.png"));

    basetest::LogCapture capture;
    std::unique_ptr<qe::PictureSave> nowhere = rt->saveToFileInBackground((dir / "no_such_dir" / "x.png").string());
    EXPECT_FALSE(nowhere->finish()) << "an unwritable path fails";
    EXPECT_EQ(capture.countContaining("WARNING:"), 1) << "one warning";
}

// On a full disk (a file-size limit in a child that ignores SIGXFSZ) the picture is not written, the
// earlier one stays as it was and nothing partial is left behind; once there is room it is written.
TEST(PngFile, AFullDiskLeavesTheEarlierFileAndNoPartialOne) {
    basetest::TempDir dir;
    const std::string path = dir.write("new_ss_zumbit.png", "the earlier picture");
    std::vector<uint8_t> rgba(256 * 256 * 4);
    std::mt19937 rng(5);  // noise, so the PNG stays large
    for (uint8_t& b : rgba) b = static_cast<uint8_t>(rng());
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        rlimit unlimited = small;
        small.rlim_cur = 4096;  // room for part of the picture only
        setrlimit(RLIMIT_FSIZE, &small);
        int code = qe::writePng(path, rgba.data(), 256, 256, true) ? 1 : 0;
        if (basetest::readFile(path) != "the earlier picture") code |= 2;
        if (basetest::partFilesIn(std::filesystem::path(path).parent_path().string()) != 0) code |= 4;
        setrlimit(RLIMIT_FSIZE, &unlimited);
        if (!qe::writePng(path, rgba.data(), 256, 256, true)) code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the failed write is reported";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the earlier picture is untouched";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "no partial file is left";
    EXPECT_EQ(WEXITSTATUS(status) & 8, 0) << "with room again it is written";
    int w = 0, h = 0, comp = 0;
    EXPECT_EQ(stbi_info(path.c_str(), &w, &h, &comp), 1);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(basetest::partFilesIn(std::filesystem::path(path).parent_path().string()), 0);
}

TEST_F(RenderTextureTest, ItsSpriteShowsThePictureTheRightWayUpOnScreen) {
    qe::RenderTexture* rt = qe::RenderTexture::create(100, 100);
    qe::Sprite* topHalf = qe::Sprite::createWithTexture(texture(1, 1, {kGreen}));
    topHalf->setAnchorPoint(qe::Vec2(0, 0));
    topHalf->setPosition(0, 50);
    topHalf->setScale(100, 50);
    root->addChild(topHalf);  // drawn only through the texture: removed before the screen is drawn
    rt->beginWithClear(1, 0, 0, 1);
    rt->visitNode(topHalf);
    rt->end();
    root->removeChild(topHalf);
    rt->setPosition(100, 100);  // the position is the middle of the picture
    root->addChild(rt);
    draw();
    EXPECT_TRUE(near(px(100, 130), kGreen));
    EXPECT_TRUE(near(px(100, 70), kRed));
    EXPECT_TRUE(near(px(40, 100), kBlack));
    EXPECT_TRUE(near(px(160, 100), kBlack));
}

TEST_F(RenderTextureTest, ScreenDrawingResumesAfterACaptureInTheMiddleOfAFrame) {
    qe::RenderTexture* rt = qe::RenderTexture::create(32, 32);
    qe::Renderer* r = view->getRenderer();
    r->beginFrame();
    r->setDefaultTarget(0, kW, kH);
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(rt->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
    EXPECT_TRUE(near({rgba[0], rgba[1], rgba[2], rgba[3]}, kGreen));
    // Drawn after the capture, the screen gets the sprite with the screen's own projection.
    qe::Sprite* s = qe::Sprite::createWithTexture(texture(1, 1, {kWhite}));
    s->setScale(20);
    s->setPosition(150, 150);
    root->addChild(s);
    draw();
    EXPECT_TRUE(near(px(150, 150), kWhite));
    EXPECT_TRUE(near(px(10, 10), kBlack));
}

}  // namespace
