// Frames that would draw the picture the target already holds are not sent again: what counts as a
// change (moved, faded, new pixels under the same vertices, new text, render targets, a new size),
// the pixels after dropped frames, and the shot of a view whose frames were dropped.
#include <GLES2/gl2.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/base/FileUtils.h"
#include "engine/gfx/ImageIO.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Sprite.h"
#include "gfx_test_support.h"

using namespace gfxtest;

namespace {

const std::string kFont = std::string(QM_RESOURCES) + "/HEADTH__.TTF";

// Draws into a render texture whenever it is drawn, inside the frame.
class CaptureNode : public qe::Node {
public:
    static CaptureNode* create(qe::RenderTexture* target, qe::Node* content) {
        auto* n = new CaptureNode;
        n->target_ = target;
        n->content_ = content;
        n->autorelease();
        return n;
    }
    void draw(qe::Renderer&, const qe::Affine&) override {
        target_->beginWithClear(0, 0, 0, 0);
        target_->visitNode(content_);
        target_->end();
    }

private:
    qe::RenderTexture* target_ = nullptr;
    qe::Node* content_ = nullptr;
};

class UnchangedFrame : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (!view) return;
        red = texture(1, 1, {kRed});
        square = qe::Sprite::createWithTexture(red);
        square->setScale(40);
        square->setPosition(50, 50);
        root->addChild(square);
    }
    // Draws a frame and reads the target back whatever its size; whether the frame was sent.
    bool frameSent() {
        view->drawScene(root);
        bool sent = !view->lastFrameSkipped();
        view->present();
        int w = 0, h = 0;
        EXPECT_TRUE(view->readFrame(frame, w, h));
        frameW = w;
        return sent;
    }
    Px at(int x, int y) const {
        int h = int(frame.size() / 4) / frameW;
        const uint8_t* p = &frame[(size_t(h - 1 - y) * size_t(frameW) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // The same tree drawn by a renderer that sends every frame: what the picture must be.
    std::vector<uint8_t> drawnInFull() {
        view->getRenderer()->setSkipUnchangedFrames(false);
        view->drawScene(root);
        std::vector<uint8_t> out;
        int w = 0, h = 0;
        EXPECT_TRUE(view->readFrame(out, w, h));
        view->getRenderer()->setSkipUnchangedFrames(true);
        return out;
    }
    qe::Texture* red = nullptr;
    qe::Sprite* square = nullptr;
    int frameW = kW;
};

TEST_F(UnchangedFrame, AStaticSceneIsSentOnceAndItsPicturesStayRight) {
    EXPECT_TRUE(frameSent());
    EXPECT_EQ(view->lastDrawCalls(), 1u);
    std::vector<uint8_t> first = frame;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(frameSent()) << "frame " << i + 2;
        EXPECT_EQ(view->lastDrawCalls(), 0u) << "nothing was sent";
        EXPECT_EQ(frame, first);
    }
    EXPECT_TRUE(near(at(50, 50), kRed));
    EXPECT_TRUE(near(at(150, 150), kBlack));

    // Nothing is sent at all: paint over the target behind the renderer's back and the paint stays.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(frameSent());
    EXPECT_TRUE(near(at(50, 50), kBlue));
}

TEST_F(UnchangedFrame, AShotAfterDroppedFramesHoldsThePictureOnScreen) {
    ASSERT_TRUE(frameSent());
    square->setPosition(150, 150);
    ASSERT_TRUE(frameSent());
    ASSERT_FALSE(frameSent());
    ASSERT_FALSE(frameSent());
    std::string path = (std::filesystem::temp_directory_path() / ("qm_unchanged_" + std::to_string(getpid()) + ".png")).string();
    ASSERT_TRUE(view->saveFrame(path));
    std::vector<uint8_t> file, rgba;
    ASSERT_TRUE(qe::FileUtils::getInstance().getData(path, file));
    std::filesystem::remove(path);
    int w = 0, h = 0;
    ASSERT_TRUE(qe::decodeImage(file, rgba, w, h));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto shot = [&](int x, int y) {  // y up from the bottom row
        const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return Px{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(shot(150, 150), kRed));
    EXPECT_TRUE(near(shot(50, 50), kBlack)) << "the square has moved away since the first frame";
}

// What a change may touch.
struct Scene {
    qe::Node* root;
    qe::Sprite* square;
    qe::Texture* red;
    qe::Label* label;
    qe::RenderTexture* rt;
    qe::OffscreenGLView* view;
};

struct ChangeCase {
    const char* name;
    std::function<void(const Scene&)> change;
    bool sentAgainAfter;  // the frame after the change is sent too (it draws into a render target)
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class EveryChange : public UnchangedFrame, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(EveryChange, IsDrawnAndThenTheFrameIsDroppedAgainUntilTheNextChange) {
    const ChangeCase& c = GetParam();
    // A label and a render texture shown on screen are part of every case's scene.
    qe::Label* label = qe::Label::createWithTTF("8", kFont, 40);
    label->setPosition(150, 50);
    root->addChild(label);
    qe::RenderTexture* rt = qe::RenderTexture::create(30, 30);
    ASSERT_NE(rt, nullptr);
    rt->setPosition(120, 140);
    root->addChild(rt);
    rt->beginWithClear(0, 1, 0, 1);
    rt->end();
    qe::AutoreleasePool::instance().drain();

    ASSERT_TRUE(frameSent());
    ASSERT_FALSE(frameSent()) << "the scene is unchanged before the change";
    std::vector<uint8_t> before = frame;
    c.change(Scene{root, square, red, label, rt, view});
    EXPECT_TRUE(frameSent()) << "the frame after the change is drawn";
    EXPECT_NE(frame, before) << "and it shows the change";
    EXPECT_EQ(frameSent(), c.sentAgainAfter);
    EXPECT_EQ(frame, drawnInFull()) << "the picture is the one a full redraw gives";
}

INSTANTIATE_TEST_SUITE_P(
    Gfx, EveryChange,
    ::testing::Values(
        ChangeCase{"moved", [](const Scene& s) { s.square->setPosition(60, 50); }, false},
        ChangeCase{"faded", [](const Scene& s) { s.square->setOpacity(128); }, false},
        // Same vertices, new pixels in the same texture.
        ChangeCase{"reuploaded", [](const Scene& s) { s.red->updateRGBA(image(1, 1, {kGreen}).data(), 1, 1); },
                   false},
        ChangeCase{"new text", [](const Scene& s) { s.label->setString("3"); }, false},
        // Drawn into between frames: nothing the frame sends tells of it.
        ChangeCase{"render texture drawn",
                   [](const Scene& s) {
                       s.rt->beginWithClear(0, 0, 1, 1);
                       s.rt->end();
                   },
                   false},
        // Drawn into inside every frame: such frames always go out.
        ChangeCase{"render texture drawn in the frame",
                   [](const Scene& s) {
                       qe::Sprite* content = qe::Sprite::createWithTexture(s.red);
                       content->setScale(10);
                       content->setPosition(15, 15);
                       qe::Node* holder = qe::Node::create();  // keeps the content alive with the tree
                       holder->setVisible(false);
                       holder->addChild(content);
                       s.root->addChild(holder);
                       s.root->addChild(CaptureNode::create(s.rt, content), -1);  // before the texture is shown
                   },
                   true},
        ChangeCase{"resized", [](const Scene& s) { s.view->setFrameSize(100, 100); }, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& c) {
        std::string n = c.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

}  // namespace
