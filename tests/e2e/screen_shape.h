#pragma once
// A phone's or a monitor's screen for the end-to-end tests that drive the real binary at several
// shapes, and what the game shows of its world there.
#include <algorithm>
#include <ostream>
#include <string>

namespace e2e {

struct Shape {
    int w, h;
};

// "WxH", as --frame-size takes it.
inline std::string sizeText(Shape s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// Names the case in test listings by its size, not its bytes.
inline void PrintTo(const Shape& s, std::ostream* os) { *os << sizeText(s); }

// The visible rectangle of a screen in design points: the whole 2272 x 1536 design area, centred,
// and more of the world on the longer axis; and the screen pixels one design point covers.
struct Visible {
    float x, y, w, h, pixelsPerPoint;
};
inline Visible visibleOf(Shape s) {
    float scale = std::min(s.w / 2272.0f, s.h / 1536.0f);
    float w = std::max(2272.0f, s.w / scale), h = std::max(1536.0f, s.h / scale);
    return {(2272 - w) / 2, (1536 - h) / 2, w, h, scale};
}

}  // namespace e2e
