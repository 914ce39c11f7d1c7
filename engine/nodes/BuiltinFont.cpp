/*
 * Turns lines of text into an RGBA picture without a font file: builtinFontInk looks up one bit of
 * a glyph's row table, and renderBuiltinText asks it about each pixel of each character's cell and
 * paints the set ones as squares.
 */
#include "engine/nodes/BuiltinFont.h"

#include <algorithm>

namespace qe {

bool builtinFontInk(char c, int x, int y) {
    if (x < 0 || y < 0 || x >= kBuiltinFontCellW || y >= kBuiltinFontCellH) return false;
    // Each byte of a multi-byte UTF-8 character fails this test, whether char is signed or not, so
    // it draws one '?' per byte.
    int index = (c >= 32 && c < 127) ? c - 32 : '?' - 32;
    // The highest bit of a row is its leftmost pixel.
    return (kBuiltinFontRows[index][y] & (0x80 >> x)) != 0;
}

std::vector<uint8_t> renderBuiltinText(const std::vector<std::string>& lines, int scale, uint32_t rgba, int& width,
                                       int& height) {
    scale = std::max(1, scale);
    size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    width = int(longest) * kBuiltinFontCellW * scale;
    height = int(lines.size()) * kBuiltinFontCellH * scale;
    // Starts fully transparent, as only ink is written below.
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4, 0);
    const uint8_t colour[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
    for (size_t line = 0; line < lines.size(); ++line)
        for (size_t col = 0; col < lines[line].size(); ++col)
            for (int cy = 0; cy < kBuiltinFontCellH; ++cy)
                for (int cx = 0; cx < kBuiltinFontCellW; ++cx) {
                    if (!builtinFontInk(lines[line][col], cx, cy)) continue;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            // At scale 2, ink at cx 3 of column 1 fills x = (8 + 3) * 2 = 22 and
                            // 23.
                            size_t x = (col * kBuiltinFontCellW + size_t(cx)) * size_t(scale) + size_t(sx);
                            size_t y = (line * kBuiltinFontCellH + size_t(cy)) * size_t(scale) + size_t(sy);
                            std::copy(colour, colour + 4, &px[(y * size_t(width) + x) * 4]);
                        }
                }
    return px;
}

}  // namespace qe
