#include "engine/gfx/ImageIO.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <limits>

namespace qe {

namespace {
bool fitsInt(const std::vector<uint8_t>& data) {
    return !data.empty() && data.size() <= size_t(std::numeric_limits<int>::max());
}
int g_maxTextureSide = 16384;
}  // namespace

int maxTextureSide() { return g_maxTextureSide; }

void setMaxTextureSide(int pixels) {
    if (pixels > 0) g_maxTextureSide = pixels;
}

bool imageSizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= g_maxTextureSide && height <= g_maxTextureSide &&
           static_cast<long long>(width) * height <= kMaxImagePixels;
}

bool readImageSize(const std::vector<uint8_t>& fileData, int& width, int& height) {
    if (!fitsInt(fileData)) return false;
    int comp = 0;
    return stbi_info_from_memory(fileData.data(), int(fileData.size()), &width, &height, &comp) == 1 &&
           width > 0 && height > 0;
}

bool decodeImage(const std::vector<uint8_t>& fileData, std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    if (!fitsInt(fileData)) return false;
    int comp = 0;
    if (!readImageSize(fileData, width, height) || !imageSizeAllowed(width, height)) return false;
    stbi_uc* px = stbi_load_from_memory(fileData.data(), int(fileData.size()), &width, &height, &comp, 4);
    if (!px) return false;
    rgba.assign(px, px + size_t(width) * size_t(height) * 4);
    stbi_image_free(px);
    return true;
}

bool decodeImagePremultiplied(const std::vector<uint8_t>& fileData, DecodedImage& out) {
    out = DecodedImage();
    if (!fitsInt(fileData)) return false;
    int w = 0, h = 0, comp = 0;
    stbi_uc* px = stbi_load_from_memory(fileData.data(), int(fileData.size()), &w, &h, &comp, 4);
    if (!px) return false;
    out.pixels.reset(px);
    out.width = w;
    out.height = h;
    // A picture without an alpha channel has nothing to premultiply.
    if (comp == 2 || comp == 4) premultiplyAlpha(px, size_t(w) * size_t(h));
    return true;
}

void premultiplyAlpha(uint8_t* rgba, size_t count) {
    uint8_t* p = rgba;
    for (uint8_t* end = rgba + count * 4; p != end; p += 4) {
        unsigned a = p[3];
        if (a == 255) continue;
        // Exact round(c * a / 255) without a division: t + (t >> 8) >> 8 for t = c * a + 128.
        for (int c = 0; c < 3; ++c) {
            unsigned t = p[c] * a + 128u;
            p[c] = uint8_t((t + (t >> 8)) >> 8);
        }
    }
}

void premultiplyAlpha(std::vector<uint8_t>& rgba) { premultiplyAlpha(rgba.data(), rgba.size() / 4); }

void unpremultiplyAlpha(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255 || a == 0) continue;
        for (int c = 0; c < 3; ++c) {
            unsigned v = (rgba[i + c] * 255u + a / 2) / a;
            rgba[i + c] = uint8_t(v > 255 ? 255 : v);
        }
    }
}

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, bool withAlpha) {
    if (!rgba || width <= 0 || height <= 0) return false;
    if (withAlpha) return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t p = 0, n = size_t(width) * size_t(height); p < n; ++p) std::memcpy(&rgb[p * 3], rgba + p * 4, 3);
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace qe
