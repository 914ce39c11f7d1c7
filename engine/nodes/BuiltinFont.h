#pragma once
// A small bitmap font compiled into the binary: printable ASCII in 8 x 14 one-bit cells. It draws the
// error screen, which must work when the game's own font file is the thing that is broken.
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

constexpr int kBuiltinFontCellW = 8, kBuiltinFontCellH = 14;
constexpr int kBuiltinFontGlyphs = 127 - 32;
extern const uint8_t kBuiltinFontRows[kBuiltinFontGlyphs][kBuiltinFontCellH];

// Whether the pixel (x, y) of character c's cell is ink; y counts down from the top row. Characters
// outside printable ASCII draw as '?'.
bool builtinFontInk(char c, int x, int y);

// Straight RGBA8 pixels, top row first, of lines of text in the built-in font, each pixel of a cell
// scaled to scale x scale; the picture is as wide as the longest line.
std::vector<uint8_t> renderBuiltinText(const std::vector<std::string>& lines, int scale, uint32_t rgba, int& width,
                                       int& height);

}  // namespace qe
