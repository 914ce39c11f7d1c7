/*
 * Runs one frame per browser callback: input is polled, the time since the previous callback
 * becomes the frame's seconds, and the callbacks are cancelled once runFrame returns false or a
 * quit has been requested.
 */
#ifdef __EMSCRIPTEN__
#include "engine/platform/WebMainLoop.h"

#include <emscripten/emscripten.h>

#include "engine/platform/FrameLoop.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace qe {

namespace {

struct WebLoopState {
    FrameLoop* loop = nullptr;
    double lastMs = 0;
};

void webFrame(void* user) {
    auto* state = static_cast<WebLoopState*>(user);
    Director* director = Director::getInstance();
    View* view = director->getOpenGLView();
    if (view) view->pollEvents();
    double now = emscripten_get_now();
    float measured = float((now - state->lastMs) / 1000.0);
    state->lastMs = now;
    if (!state->loop->runFrame(clampFrameDt(measured)) || director->isQuitRequested()) emscripten_cancel_main_loop();
}

}  // namespace

void runWebMainLoop(FrameLoop& loop) {
    // Static, so the pointer handed to the browser stays valid for every later callback.
    static WebLoopState state;
    state.loop = &loop;
    state.lastMs = emscripten_get_now();
    Director::getInstance()->setFixedFrameTime(false);
    // 0 frames per second: paced by the page's animation frames. simulate_infinite_loop keeps main's
    // stack (and what it owns) alive.
    emscripten_set_main_loop_arg(webFrame, &state, 0, 1);
}

}  // namespace qe
#endif
