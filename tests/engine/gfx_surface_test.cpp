// The surface attributes the application asks for, seen where they act: whether the frame's render
// target and a render texture get a depth and a stencil buffer.
#include <GLES2/gl2.h>

#include "engine/nodes/RenderTexture.h"
#include "engine/scene/Application.h"
#include "gfx_test_support.h"

namespace {

// Records the depth and stencil bits of whatever framebuffer it is drawn into.
class BufferProbe : public qe::Node {
public:
    static BufferProbe* create() {
        auto* p = new BufferProbe;
        p->autorelease();
        return p;
    }
    void draw(qe::Renderer&, const qe::Affine&) override {
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    }
    GLint depthBits = -1, stencilBits = -1;
};

struct SurfaceCase {
    const char* name;
    int depth, stencil;
    bool buffers;  // a depth and a stencil buffer are attached
};

void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class SurfaceAttributes : public gfxtest::GfxTest, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    void SetUp() override {
        saved = qe::Application::getGLContextAttrs();
        qe::GLContextAttrs asked;
        asked.depth = GetParam().depth;
        asked.stencil = GetParam().stencil;
        qe::Application::setGLContextAttrs(asked);
        GfxTest::SetUp();  // the view makes its frame target at the first frame, from the attributes
    }
    void TearDown() override {
        GfxTest::TearDown();
        qe::Application::setGLContextAttrs(saved);
    }
    void expectBuffers(const BufferProbe& probe, const char* where) {
        SCOPED_TRACE(where);
        if (GetParam().buffers) {
            EXPECT_GE(probe.depthBits, 16);
            EXPECT_GE(probe.stencilBits, 8);
        } else {
            EXPECT_EQ(probe.depthBits, 0);
            EXPECT_EQ(probe.stencilBits, 0);
        }
    }
    qe::GLContextAttrs saved;
};

TEST_P(SurfaceAttributes, DecideTheDepthAndStencilBuffersOfEveryRenderTarget) {
    BufferProbe* onScreen = BufferProbe::create();
    root->addChild(onScreen);
    draw();
    expectBuffers(*onScreen, "the frame");

    qe::RenderTexture* rt = qe::RenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    BufferProbe* captured = BufferProbe::create();
    captured->retain();
    rt->begin();
    rt->visitNode(captured);
    rt->end();
    expectBuffers(*captured, "a render texture");
    captured->release();
    rt->release();
}

INSTANTIATE_TEST_SUITE_P(Gfx, SurfaceAttributes,
                         ::testing::Values(SurfaceCase{"depthAndStencil", 24, 8, true},
                                           SurfaceCase{"depthOnly", 16, 0, true},
                                           SurfaceCase{"stencilOnly", 0, 8, true},
                                           SurfaceCase{"neither", 0, 0, false}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
