// Labels on the spare rows of a page, drawn by the real renderer and read back: text batches with
// the sprites of the page and with other text, looks as it did in textures of its own, survives
// changes of text and a new GL context, and a full room leaves labels drawing on their own.
#include <unistd.h>

#include <filesystem>

#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/TexturePage.h"
#include "gfx_test_support.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

const std::string kFont = std::string(QM_RESOURCES) + "/HEADTH__.TTF";

class TextPageTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (!view) return;
        qe::setLogSink([this](qe::LogLevel level, const std::string& line) {
            lines.push_back(line);
            if (level >= qe::LogLevel::Warning) warnings.push_back(line);
        });
        dir = fs::path(::testing::TempDir()) / ("qm_textpage_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // A picture with ramps in every channel, so a sample from the wrong place shows.
        const int w = 30, h = 20;
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x * 8);
                p[1] = uint8_t(y * 12);
                p[2] = uint8_t(200 - x * 3);
                p[3] = uint8_t(90 + (x + y) * 3);
            }
        picture = (dir / "ramp.png").string();
        ASSERT_TRUE(qe::writePng(picture, px.data(), w, h, true));
    }
    void TearDown() override {
        if (root) root->removeAllChildren();
        qe::AutoreleasePool::instance().drain();
        qe::closeSpareRoom();
        GfxTest::TearDown();
        fs::remove_all(dir);
    }
    qe::Texture* packRoom(int rows, int width, bool withPicture) {
        qe::PageRequest request;
        if (withPicture) request.pictures = {picture};
        request.maxWidth = width;
        request.spareRows = rows;
        return qe::packPage(request);
    }
    qe::Label* label(const std::string& text, float size, float x, float y) {
        qe::Label* l = qe::Label::createWithTTF(text, kFont, size);
        l->setPosition(x, y);
        root->addChild(l);
        return l;
    }
    void sprite(float x, float y, float scale, float rotation) {
        qe::Sprite* s = qe::Sprite::create(picture);
        s->setPosition(x, y);
        s->setScale(scale);
        s->setRotation(rotation);
        root->addChild(s);
    }
    // Sprites and labels one after the other (each alternation is a new batch when text has
    // textures of its own), with a shadow, a glow, two lines, a tint, scaling and turning.
    unsigned drawMixedScene() {
        root->removeAllChildren();
        qe::AutoreleasePool::instance().drain();
        sprite(30, 30, 1.5f, 10);
        label("Score 120", 24, 100, 30)->setTextColor(qe::Color4B(255, 200, 40, 255));
        sprite(170, 40, 1, 0);
        qe::Label* shadowed = label("x3", 30, 40, 90);
        shadowed->enableShadow(qe::Color4B(0, 0, 0, 200), qe::Size(2, -2), 1);
        qe::Label* glowing = label("Best!", 28, 120, 100);
        glowing->enableGlow(qe::Color4B(40, 120, 255, 255));
        glowing->setRotation(-12);
        glowing->setScale(1.3f);
        sprite(100, 150, 0.7f, 30);
        qe::Label* lines2 = label("two\nlines", 18, 40, 160);
        lines2->setColor(qe::Color3B(120, 255, 120));
        draw();
        return qe::Renderer::current()->getDrawCalls();
    }
    size_t linesContaining(const std::string& word) const {
        size_t n = 0;
        for (const auto& l : lines) n += l.find(word) != std::string::npos;
        return n;
    }
    fs::path dir;
    std::string picture;
    std::vector<std::string> lines;
};

TEST_F(TextPageTest, LabelsOnThePageShareTheSpritesBatchAndLookAsTheyDidApart) {
    unsigned apartCalls = drawMixedScene();
    std::vector<uint8_t> apart = frame;
    EXPECT_EQ(apartCalls, 7u);  // every sprite and every run of labels is a batch of its own
    ASSERT_NE(packRoom(128, 256, true), nullptr);
    EXPECT_EQ(drawMixedScene(), 1u);
    EXPECT_TRUE(looksAlike(frame, apart));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(TextPageTest, ChangingTextKeepsItsNeighbourAndDrawsEachTextAsAFreshLabelWould) {
    // A new colour (same size: written in place), wider, narrower, taller, empty and back.
    struct Step {
        std::string text;
        qe::Color4B colour;
    };
    const qe::Color4B white(255, 255, 255, 255), red(255, 40, 40, 255);
    const std::vector<Step> steps = {{"10", white}, {"10", red}, {"12345", red}, {"7", white},
                                     {"tall\ntext", white}, {"", white}, {"88", red}};
    std::vector<std::vector<uint8_t>> want;
    for (const Step& step : steps) {
        root->removeAllChildren();
        label("HOLD", 26, 60, 160);
        label(step.text, 30, 100, 80)->setTextColor(step.colour);
        draw();
        want.push_back(frame);
    }
    ASSERT_NE(packRoom(96, 128, false), nullptr);
    root->removeAllChildren();
    label("HOLD", 26, 60, 160);
    qe::Label* changing = label(steps[0].text, 30, 100, 80);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].text);
        changing->setString(steps[i].text);
        changing->setTextColor(steps[i].colour);
        draw();
        EXPECT_TRUE(looksAlike(frame, want[i]));
        EXPECT_EQ(qe::Renderer::current()->getDrawCalls(), 1u);
    }
}

TEST_F(TextPageTest, AFullRoomLeavesLabelsDrawingOnTheirOwnAndTakesThemAgainOnceFreed) {
    const std::vector<std::string> texts = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQR"};
    auto drawLabels = [&] {
        root->removeAllChildren();
        qe::AutoreleasePool::instance().drain();
        for (size_t i = 0; i < texts.size(); ++i) label(texts[i], 24, 40 + 60 * float(i % 3), 50 + 70 * float(i / 3));
        draw();
        return qe::Renderer::current()->getDrawCalls();
    };
    auto drawPair = [&] {
        root->removeAllChildren();
        qe::AutoreleasePool::instance().drain();
        label("STU", 24, 60, 100);
        label("VWX", 24, 140, 100);
        draw();
        return qe::Renderer::current()->getDrawCalls();
    };
    EXPECT_EQ(drawPair(), 2u);
    std::vector<uint8_t> pairApart = frame;
    EXPECT_EQ(drawLabels(), 6u);
    std::vector<uint8_t> apart = frame;
    // Room for two of them (one row of shelves, about 56 pixels each with the gutter).
    ASSERT_NE(packRoom(40, 150, false), nullptr);
    unsigned calls = drawLabels();
    EXPECT_EQ(calls, 5u);  // the first two together, the other four apart
    EXPECT_TRUE(looksAlike(frame, apart));
    EXPECT_EQ(linesContaining("room for text is full"), 1u);  // once while it stays full

    // The six gone, their room is given back and the next labels go on the page again.
    EXPECT_EQ(drawPair(), 1u);
    EXPECT_TRUE(looksAlike(frame, pairApart));
}

TEST_F(TextPageTest, LabelsOnThePageAreWrittenAgainIntoANewContext) {
    label("Again", 30, 100, 100);
    draw();
    std::vector<uint8_t> apart = frame;
    ASSERT_NE(packRoom(64, 128, false), nullptr);
    root->removeAllChildren();
    label("Again", 30, 100, 100);
    draw();
    EXPECT_TRUE(looksAlike(frame, apart));
    // The old context goes with its textures; the page is put together again in the new one and
    // the label's pixels go back on it, though the label did not change.
    view->release();
    view = qe::OffscreenGLView::create("gfx-test-2", kW, kH);
    ASSERT_NE(view, nullptr);
    view->setDesignResolutionSize(kW, kH, qe::ResolutionPolicy::NoBorder);
    draw();
    EXPECT_TRUE(looksAlike(frame, apart));
}

TEST_F(TextPageTest, LabelsOnAPageThatCannotBeMadeDrawFromTheirOwnPixels) {
    label("Still here", 26, 100, 100);
    draw();
    std::vector<uint8_t> apart = frame;
    ASSERT_NE(packRoom(64, 128, true), nullptr);
    // The page's picture goes after its header was read: the page cannot be put together.
    fs::remove(picture);
    warnings.clear();
    root->removeAllChildren();
    label("Still here", 26, 100, 100);
    draw();
    EXPECT_EQ(frame, apart);
    EXPECT_EQ(warningsContaining("cannot decode a page"), 1u);
}

}  // namespace
}  // namespace gfxtest
