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

// How long the frame callbacks themselves took (performance.now() around each), for the page's own
// report: a frame that holds the page this long is a frozen picture to the player. The first frame
// (the launch's own work) is counted apart.
struct WebFrameTimes {
    unsigned frames = 0;       // callbacks since the start or the last reset
    double firstMs = 0;        // the very first callback of the page
    double longestMs = 0;      // the longest one after it
    unsigned longestFrame = 0; // its director frame number
};
const WebFrameTimes& webFrameTimes();
// Starts a new stretch of measuring (the first frame stays as it was).
void resetWebFrameTimes();

}  // namespace qe
#endif
