#pragma once
// An SDL window with a GL ES 2 context made current on it. The offscreen kind uses SDL's offscreen
// video driver (Mesa, no display needed) and a tiny window: views draw into framebuffers of their own.
// The surface attributes come from Application::getGLContextAttrs(). One GL context at a time.
#include <memory>
#include <string>

struct SDL_Window;

namespace qe {

class GLContext {
public:
    // nullptr (one log line with SDL's reason) when no context can be had.
    static std::unique_ptr<GLContext> createOffscreen();
    static std::unique_ptr<GLContext> createWindow(const std::string& title, int w, int h, bool fullscreen);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    void makeCurrent();
    void swapBuffers();
    SDL_Window* window() const { return window_; }
    // Size of the window's drawable in pixels (larger than the window on high-DPI screens).
    void drawableSize(int& w, int& h) const;

private:
    GLContext() = default;
    static std::unique_ptr<GLContext> create(const std::string& title, int w, int h, unsigned flags);
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace qe
