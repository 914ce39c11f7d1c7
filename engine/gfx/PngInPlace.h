#pragma once
// Decodes the common PNG (8-bit RGBA, not interlaced) in one buffer: the inflated rows are unfiltered
// where they lie, each row moved down onto its final place, and the buffer is then cut to the
// picture. A general decoder inflates into one buffer and writes the picture into another, so a
// large sheet briefly costs twice its size; here it costs its size plus one byte a row.
#include <cstdint>
#include <vector>

#include "engine/gfx/ImageIO.h"

namespace qe {

// Decodes fileData (which has passed the caller's size and chunk checks; width and height from its
// header) into straight (not premultiplied) RGBA8 rows. False for any other kind of PNG, and for
// anything unusual in this kind (an unknown critical chunk, no end chunk, data that does not make
// the rows): the general decoder then gives its own verdict.
bool decodePngRgba8InPlace(const std::vector<uint8_t>& fileData, int width, int height, DecodedImage& out);

}  // namespace qe
