// The application interface: the one instance the platform reaches.
#include <gtest/gtest.h>

#include "engine/scene/Application.h"

namespace {

// Puts a do-nothing application on the stack and checks that the global instance pointer follows
// its lifetime: null before it, its address while it lives, and null again once the scope ends.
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

}  // namespace
