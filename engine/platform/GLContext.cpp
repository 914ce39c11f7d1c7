#include "engine/platform/GLContext.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/scene/Application.h"

namespace qe {

namespace {
bool initVideo(bool offscreen) {
    // A driver named in the environment wins; otherwise offscreen views need no display. The
    // subsystem is counted, so every context inits it once and quits it once.
    // An empty hint lets SDL pick its usual driver again for a window after offscreen views.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, offscreen ? "offscreen" : "");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        QE_LOGE(logtag::kGl, "cannot start SDL video: %s", SDL_GetError());
        return false;
    }
    // Where no display can be reached SDL falls back to a driver that shows nothing; a window there
    // would play on unseen for ever. Only a driver someone named on purpose may do that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool showsNothing = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (!offscreen && showsNothing && !SDL_getenv("SDL_VIDEODRIVER")) {
        QE_LOGE(logtag::kGl, "no display to open a window on (SDL found only its %s driver)", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void setSurfaceAttributes() {
    GLContextAttrs a = Application::getGLContextAttrs();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
}  // namespace

std::unique_ptr<GLContext> GLContext::create(const std::string& title, int w, int h, unsigned flags) {
    bool offscreen = (flags & SDL_WINDOW_HIDDEN) != 0;
    if (!initVideo(offscreen)) return nullptr;
    setSurfaceAttributes();
    std::unique_ptr<GLContext> ctx(new GLContext());  // from here its destructor quits video again
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect display;
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) && SDL_GetDisplayBounds(0, &display) == 0) {
        // As large as the display from the start: where no window manager makes a window fullscreen
        // (a bare X server, a kiosk), SDL would otherwise draw for the display's size into a window
        // of the asked size, and show a corner of every screen.
        x = display.x, y = display.y, w = display.w, h = display.h;
    }
    ctx->window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, flags | SDL_WINDOW_OPENGL);
    if (!ctx->window_) {
        QE_LOGE(logtag::kGl, "cannot open a GL window: %s", SDL_GetError());
        return nullptr;
    }
    ctx->context_ = SDL_GL_CreateContext(ctx->window_);
    if (!ctx->context_) {
        QE_LOGE(logtag::kGl, "cannot create a GL ES 2 context: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(ctx->window_, ctx->context_);
    noteNewGLContext();
    return ctx;
}

std::unique_ptr<GLContext> GLContext::createOffscreen() {
    return create("offscreen", 16, 16, SDL_WINDOW_HIDDEN);
}

std::unique_ptr<GLContext> GLContext::createWindow(const std::string& title, int w, int h, bool fullscreen) {
    unsigned flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    return create(title, w, h, flags);
}

GLContext::~GLContext() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    // Texture names of this context are gone with it.
    noteNewGLContext();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLContext::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void GLContext::swapBuffers() { SDL_GL_SwapWindow(window_); }
void GLContext::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

}  // namespace qe
