// The application interface: the one instance the platform reaches, and the surface attributes.
#include <gtest/gtest.h>

#include "engine/scene/Application.h"

namespace {

class TestApp : public qe::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(Application, TheConstructorMakesItTheInstanceUntilItIsDestroyed) {
    ASSERT_EQ(qe::Application::getInstance(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(qe::Application::getInstance(), &app);
    }
    EXPECT_EQ(qe::Application::getInstance(), nullptr);
}

TEST(Application, SurfaceAttributesDefaultToRgba8Depth24Stencil8AndAreStored) {
    qe::GLContextAttrs defaults;
    EXPECT_EQ(defaults.red, 8);
    EXPECT_EQ(defaults.green, 8);
    EXPECT_EQ(defaults.blue, 8);
    EXPECT_EQ(defaults.alpha, 8);
    EXPECT_EQ(defaults.depth, 24);
    EXPECT_EQ(defaults.stencil, 8);
    qe::GLContextAttrs before = qe::Application::getGLContextAttrs();
    qe::GLContextAttrs asked;
    asked.red = 5;
    asked.green = 6;
    asked.blue = 5;
    asked.alpha = 0;
    asked.depth = 16;
    asked.stencil = 0;
    qe::Application::setGLContextAttrs(asked);
    qe::GLContextAttrs got = qe::Application::getGLContextAttrs();
    EXPECT_EQ(got.red, 5);
    EXPECT_EQ(got.green, 6);
    EXPECT_EQ(got.alpha, 0);
    EXPECT_EQ(got.depth, 16);
    EXPECT_EQ(got.stencil, 0);
    qe::Application::setGLContextAttrs(before);
}

}  // namespace
