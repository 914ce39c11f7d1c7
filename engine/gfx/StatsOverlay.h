#pragma once
// The statistics display: frames per second and draw calls of the last frame, in the bottom-left
// corner of an area, drawn as flat quads with a built-in 3x5 digit font (no texture, no font file).
#include "engine/base/Geometry.h"

namespace qe {

class Renderer;

// Two lines, "calls" on the bottom one, "fps" (one decimal) above it. Adds one draw call of its own.
void drawStats(Renderer& renderer, const Rect& visibleArea, float framesPerSecond, unsigned drawCalls);

}  // namespace qe
