#pragma once
// The application interface the platform calls: launch, background, foreground, the end of the run,
// and the surface attributes asked for before the surface is made.

namespace qe {

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    // The one application object, or nullptr before one is built.
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Once, when the run ends normally (the window closed, SIGINT/SIGTERM, the runner's quit or its
    // last frame), while the scenes and the store still exist.
    virtual void applicationWillTerminate() {}

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

}  // namespace qe
