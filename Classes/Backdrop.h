#pragma once
// A scene's full-screen picture, filling whatever the screen shows: the picture itself over the
// design area and, where the visible rectangle reaches past it, mirrored copies beside, above and
// below (a mirrored copy joins its neighbour seamlessly). cover() places the copies for the current
// screen again, so a scene calls it when built and when the screen is resized.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

class Backdrop : public qe::Node {
public:
    // The frame centred on the design area at the given scale; nullptr never (a missing frame is
    // logged by the cache and the backdrop draws nothing).
    static Backdrop* create(const std::string& frameName, float scale = 1.0f);
    // Covers the visible rectangle, reaching marginBelow points further down (for a layer that
    // slides up), with as few copies as that needs.
    void cover(float marginBelow = 0);
    // The tiles drawn now, the picture itself included.
    size_t tileCount() const { return getChildrenCount(); }

private:
    std::string frame_;
    float scale_ = 1;
};

namespace tq {
// The visible rectangle in design points (origin and size of the visible area).
qe::Rect VisibleRect();
}  // namespace tq
