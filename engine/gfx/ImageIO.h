#pragma once
// PNG in and out through stb. Decoded pixels are RGBA8, top row first.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace qe {

// The largest picture the game takes: 16 Mpx (64 MB decoded; the largest sheet is about 7 Mpx), and
// no side longer than the renderer's maximum texture size.
constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;
// The side limit: the current GL context's GL_MAX_TEXTURE_SIZE once one has been made, else 16384.
int maxTextureSide();
void setMaxTextureSide(int pixels);
// Whether a picture of this size is within both limits.
bool imageSizeAllowed(int width, int height);

// Size of the picture in a file (header only); false if it is not a picture stb can read.
bool readImageSize(const std::vector<uint8_t>& fileData, int& width, int& height);
// Decodes to straight RGBA8; false (out empty) when the data is not a picture or, read from its
// header before anything is decoded, is beyond the size limits.
bool decodeImage(const std::vector<uint8_t>& fileData, std::vector<uint8_t>& rgba, int& width, int& height);
// Pixels as the decoder made them, in the decoder's own buffer (freed with free()), so they go to
// the GPU without another copy.
struct DecodedImage {
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> pixels;  // RGBA8, top row first
    int width = 0, height = 0;
    explicit operator bool() const { return pixels != nullptr; }
};
// Decodes to RGBA8 with the colours premultiplied by alpha; false (out empty) when the data is not
// a picture. Safe to call from any thread.
bool decodeImagePremultiplied(const std::vector<uint8_t>& fileData, DecodedImage& out);
// Multiplies the colour of each of count pixels by its alpha, in place (rounded to nearest).
void premultiplyAlpha(uint8_t* rgba, size_t count);
// Multiplies each pixel's colour by its alpha, in place.
void premultiplyAlpha(std::vector<uint8_t>& rgba);
// Divides colour by alpha where alpha is neither 0 nor 255, in place.
void unpremultiplyAlpha(std::vector<uint8_t>& rgba);
// Writes RGBA8 (top row first) as PNG; with withAlpha false the alpha channel is dropped. The file
// appears whole or not at all (written under a unique temporary name, then renamed); false on any write error.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, bool withAlpha);

}  // namespace qe
