/*
 * Turns two numbers into text and draws them as small solid squares over a dark panel, all
 * measured in one cell size taken from the area's height. Nothing is kept between calls.
 */
#include "engine/gfx/StatsOverlay.h"

#include <cstdio>

#include "engine/gfx/Renderer.h"

namespace qe {

namespace {
// Rows top to bottom, 3 bits each (4 = left column); index 10 is '.'.
constexpr uint8_t kGlyphs[11][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 0, 0, 2},
};

// The origin is the text's bottom-left corner, with y growing upwards, so glyph row 0 lands four
// cells above it.
void drawLine(Renderer& r, Vec2 origin, float cell, const char* text) {
    const Color4B ink(255, 255, 255, 255);
    float x = origin.x;
    for (const char* p = text; *p; ++p, x += 4 * cell) {
        int g = *p == '.' ? 10 : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        // The loop header still advances x, so a character without a glyph, such as a minus sign,
        // leaves a blank.
        if (g < 0) continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kGlyphs[g][row] & (4 >> col))
                    r.drawSolidRect(Affine::identity(),
                                    Rect(x + col * cell, origin.y + (4 - row) * cell, cell, cell), ink);
    }
}
}  // namespace

void drawStats(Renderer& renderer, const Rect& area, float framesPerSecond, unsigned drawCalls) {
    // About 1/40 of the visible height per line, so it reads the same at every frame size.
    float cell = area.size.height / 200.0f;
    // snprintf cuts longer text to 15 characters plus the terminator.
    char fps[16], calls[16];
    std::snprintf(fps, sizeof fps, "%.1f", double(framesPerSecond));
    std::snprintf(calls, sizeof calls, "%u", drawCalls);
    Vec2 base = area.origin + Vec2(cell * 2, cell * 2);
    // Room for eight characters: 2 cells of margin, 8 * 4 - 1 = 31 of text, 2 of margin make 35.
    // The height is 2 + 5 + 2 + 5 + 2 = 16. Drawn first, so the digits land on top.
    renderer.drawSolidRect(Affine::identity(), Rect(area.origin, Size(cell * 4 * 8 + cell * 3, cell * 16)),
                           Color4B(0, 0, 0, 160));
    drawLine(renderer, base, cell, calls);
    drawLine(renderer, base + Vec2(0, cell * 7), cell, fps);
}

}  // namespace qe
