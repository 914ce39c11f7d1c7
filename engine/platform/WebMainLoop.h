#pragma once
// Hands the frame loop to the browser: one frame per animation frame of the page, with the measured
// time clamped as the desktop window clamps it (kMaxFrameDt), so a tab that was throttled loses
// time instead of taking one giant step. Before each frame the view follows the canvas size.
// Only in the browser build: elsewhere this file compiles to nothing.
#ifdef __EMSCRIPTEN__

namespace qe {

class FrameLoop;

// Never returns: the browser calls the frames from here on. The loop must outlive the page.
void runWebMainLoop(FrameLoop& loop);

}  // namespace qe
#endif
