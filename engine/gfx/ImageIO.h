#pragma once
// PNG in and out through stb. Decoded pixels are RGBA8, top row first.
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// Size of the picture in a file (header only); false if it is not a picture stb can read.
bool readImageSize(const std::vector<uint8_t>& fileData, int& width, int& height);
// Decodes to straight RGBA8; false (out empty) when the data is not a picture.
bool decodeImage(const std::vector<uint8_t>& fileData, std::vector<uint8_t>& rgba, int& width, int& height);
// Multiplies each pixel's colour by its alpha, in place.
void premultiplyAlpha(std::vector<uint8_t>& rgba);
// Divides colour by alpha where alpha is neither 0 nor 255, in place.
void unpremultiplyAlpha(std::vector<uint8_t>& rgba);
// Writes RGBA8 (top row first) as PNG; with withAlpha false the alpha channel is dropped.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, bool withAlpha);

}  // namespace qe
