#pragma once
// A scene's full-screen picture, filling whatever the screen shows: the picture itself over the
// design area and, where the visible rectangle reaches past it, the picture's outermost lines of
// texels stretched across the extra room: each row (beside) or column (above, below) of the extra room
// takes the mean colour of that row or column over the picture's outer edge band. The sky's gradient,
// a horizon's outline, the ground's and the water's bands and the wall's planks thus go on to the
// screen's edge, and no feature drawn near an edge of the picture (a panel, the sun, a cloud, a
// frame) is ever shown twice. cover() places the strips for the current screen again, so a scene calls
// it when built and when the screen is resized. The strips are drawn by BackdropEdges, one quad each.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

// Where, in points inwards from one edge of the picture, the band lies whose mean goes on past that
// edge. A band holds only what may go on beside the picture: the sky, ground and water, never a
// feature. Beside the picture a deep band smooths a sun ray or a grass tuft that happens to cross the
// outermost column; above and below a shallow one keeps the sky's and the water's vertical gradients
// going without a step.
struct EdgeBand {
    float from = 0, to = 64;
};
struct EdgeBands {
    EdgeBand left, right, bottom{0, 24}, top{0, 24};
};

class BackdropEdges;

class Backdrop : public qe::Node {
public:
    // The frame centred on the design area at the given scale; nullptr never (a missing frame is
    // logged by the cache and the backdrop draws nothing).
    static Backdrop* create(const std::string& frameName, float scale = 1.0f, EdgeBands bands = {});
    // Covers the visible rectangle, reaching marginBelow points further down (for a layer that
    // slides up).
    void cover(float marginBelow = 0);
    // The pieces drawn now: the picture itself and one quad for each side and corner it goes on at.
    size_t tileCount() const;

private:
    std::string frame_;
    float scale_ = 1;
    EdgeBands bands_;
    BackdropEdges* edges_ = nullptr;  // a child, when the screen shows extra room
};

namespace tq {
// The visible rectangle in design points (origin and size of the visible area).
qe::Rect VisibleRect();
}  // namespace tq
