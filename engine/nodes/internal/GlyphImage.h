#pragma once
// Turns the coverage of laid-out text into the straight RGBA picture a label uploads: a shadow
// (shifted, optionally blurred), then an outer glow (a blurred copy), then the text itself, each drawn
// over the one before.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

struct TextEffects {
    Color4B textColor{255, 255, 255, 255};
    bool glow = false;
    Color4B glowColor;
    int glowRadius = 0;  // pixels
    bool shadow = false;
    Color4B shadowColor;
    int shadowDx = 0, shadowDy = 0;  // pixels, y down (image rows)
    int shadowBlur = 0;              // pixels
};

// coverage: w*h bytes, top row first. rgba receives w*h*4 straight bytes.
void composeTextImage(const std::vector<uint8_t>& coverage, int w, int h, const TextEffects& fx,
                      std::vector<uint8_t>& rgba);

// Two passes of a box blur of radius r (about a Gaussian), in place; values outside read as 0.
void blurCoverage(std::vector<float>& values, int w, int h, int r);

}  // namespace qe
