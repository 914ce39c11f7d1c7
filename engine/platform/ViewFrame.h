#pragma once
// What every GL view does to draw a frame, whatever it draws into: clear the target, project the
// visible part of the design area (the no-border crop), draw the tree, then the statistics display
// when it is switched on.
#include <chrono>

namespace qe {

class Node;
class Renderer;
class View;

// Frames per second between calls of tick(), smoothed so the number can be read.
class FrameRateMeter {
public:
    float tick();

private:
    std::chrono::steady_clock::time_point last_;
    bool haveLast_ = false;
    float fps_ = 0;
};

struct ViewFrameResult {
    unsigned drawCalls = 0;  // the tree's, sent to GL (0 when the frame was not sent)
    bool redrawn = true;     // false: the frame matched the picture the target kept, nothing was sent
};

// Draws root into the framebuffer fbo of w x h pixels. pictureKept: the framebuffer still holds the
// last frame sent to it (so an unchanged frame need not be sent again).
ViewFrameResult drawViewFrame(Renderer& renderer, const View& view, Node* root, unsigned fbo, int w, int h,
                              FrameRateMeter& meter, bool pictureKept);

}  // namespace qe
