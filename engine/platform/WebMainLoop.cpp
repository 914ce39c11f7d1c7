/*
 * Runs the game one frame per browser callback. runWebMainLoop stores the loop and a start time in
 * the one static state, then registers webFrame. Each callback polls the view, turns the time
 * since the previous callback into a clamped step, runs the frame and records its cost.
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
    bool firstDone = false;
    WebFrameTimes times;
};

WebLoopState& loopState() {
    static WebLoopState state;
    return state;
}

void webFrame(void* user) {
    auto* state = static_cast<WebLoopState*>(user);
    Director* director = Director::getInstance();
    View* view = director->getOpenGLView();
    if (view) view->pollEvents();
    double now = emscripten_get_now();
    float measured = float((now - state->lastMs) / 1000.0);
    state->lastMs = now;
    // The frame runs before the quit flag is read, so a quit requested during it ends the loop in
    // this same callback.
    bool go = state->loop->runFrame(clampFrameDt(measured)) && !director->isQuitRequested();
    double took = emscripten_get_now() - now;
    WebFrameTimes& t = state->times;
    t.frames += 1;
    if (!state->firstDone) {
        state->firstDone = true;
        t.firstMs = took;
    } else if (took > t.longestMs) {
        // Strictly longer only, so of two equal frames the earlier keeps its number.
        t.longestMs = took;
        t.longestFrame = director->getTotalFrames();
    }
    if (!go) emscripten_cancel_main_loop();
}

}  // namespace

const WebFrameTimes& webFrameTimes() { return loopState().times; }

void resetWebFrameTimes() {
    WebFrameTimes& t = loopState().times;
    double first = t.firstMs;
    t = WebFrameTimes{};
    // firstDone stays set, so the next frame counts towards longestMs.
    t.firstMs = first;
}

void runWebMainLoop(FrameLoop& loop) {
    WebLoopState& state = loopState();
    state.loop = &loop;
    state.lastMs = emscripten_get_now();
    Director::getInstance()->setFixedFrameTime(false);
    // 0 frames per second: paced by the page's animation frames. simulate_infinite_loop keeps main's
    // stack (and what it owns) alive.
    emscripten_set_main_loop_arg(webFrame, &state, 0, 1);
}

}  // namespace qe
#endif
