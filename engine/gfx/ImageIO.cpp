#include "engine/gfx/ImageIO.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "engine/base/WholeFile.h"
#include "engine/gfx/PngInPlace.h"

namespace qe {

namespace {
bool fitsInt(const std::vector<uint8_t>& data) {
    return !data.empty() && data.size() <= size_t(std::numeric_limits<int>::max());
}
// Set on the main thread when a GL context is made, read by decodes on the worker threads too.
std::atomic<int> g_maxTextureSide{16384};

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Deflate expands at most about 1032 times; a PNG whose data chunks cannot hold its rows is refused
// before the decoder allocates the whole picture for it (a 110-byte file may claim 16 Mpx).
constexpr uint64_t kMaxDeflateRatio = 1032;

// A PNG's header fields that fix the size of its inflated image data.
struct PngHeader {
    uint64_t width = 0, height = 0;
    unsigned depth = 0, colour = 0, interlace = 0;
};

// The bytes the image data must inflate to: each row of each pass with its filter byte.
uint64_t inflatedSize(const PngHeader& h) {
    unsigned channels = h.colour == 2 ? 3 : h.colour == 4 ? 2 : h.colour == 6 ? 4 : 1;
    auto rows = [&](uint64_t w, uint64_t rowsCount) { return w == 0 ? 0 : rowsCount * (1 + (w * channels * h.depth + 7) / 8); };
    if (h.interlace == 0) return rows(h.width, h.height);
    static const unsigned kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kAdam7) {
        uint64_t w = h.width > p[0] ? (h.width - p[0] + p[2] - 1) / p[2] : 0;
        uint64_t hh = h.height > p[1] ? (h.height - p[1] + p[3] - 1) / p[3] : 0;
        if (hh > 0) total += rows(w, hh);
    }
    return total;
}

// What stb_image would otherwise meet unchecked in a PNG, read from the chunk list alone:
// - a chunk longer than the rest of the file: stb grows its buffer to the claimed length first (a
//   110-byte file asked for 2 GB) and only then finds the bytes missing;
// - an empty first IDAT chunk: stb allocates its buffer for the compressed data on the first chunk
//   that has bytes, and copies an empty one into that missing buffer (memcpy from a null pointer);
// - data chunks too short to hold the picture's rows at any compression.
// Anything else (not a PNG, an odd chunk list) goes on to stb's own checks. With idat given, the
// image data is gathered into it for inflatesWithin.
bool pngChunksPlausible(const std::vector<uint8_t>& d, PngHeader* header = nullptr,
                        std::vector<uint8_t>* idat = nullptr) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (d.size() < 33 || std::memcmp(d.data(), kSignature, 8) != 0 || std::memcmp(&d[12], "IHDR", 4) != 0)
        return true;
    PngHeader h;
    h.width = bigEndian32(&d[16]);
    h.height = bigEndian32(&d[20]);
    h.depth = d[24];
    h.colour = d[25];
    h.interlace = d[28];
    if (header) *header = h;
    uint64_t dataBytes = 0;
    bool anyData = false;
    size_t at = 8;
    while (at + 8 <= d.size()) {
        uint32_t length = bigEndian32(&d[at]);
        const uint8_t* type = &d[at + 4];
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (uint64_t(length) + 12 > d.size() - at) return false;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!anyData && length == 0) return false;
            anyData = true;
            dataBytes += length;
            if (idat) idat->insert(idat->end(), &d[at + 8], &d[at + 8] + length);
        }
        at += 12 + size_t(length);
    }
    return !anyData || dataBytes * kMaxDeflateRatio + 64 >= inflatedSize(h);
}

// stb_image inflates a PNG's data into a buffer that it doubles as the data asks, up to 2 GB
// whatever the header says: a 2 MB file of a 16x16 picture could cost that. The data is inflated
// here first into a buffer of the size the header gives, and refused when it wants more.
bool inflatesWithin(const PngHeader& h, const std::vector<uint8_t>& idat) {
    uint64_t expected = inflatedSize(h);
    if (expected == 0 || expected > uint64_t(std::numeric_limits<int>::max())) return false;
    std::unique_ptr<char[]> out(new (std::nothrow) char[size_t(expected)]);
    if (!out || idat.size() > size_t(std::numeric_limits<int>::max())) return false;
    int n = stbi_zlib_decode_buffer(out.get(), int(expected), reinterpret_cast<const char*>(idat.data()),
                                    int(idat.size()));
    return n >= 0 && uint64_t(n) <= expected;
}

// Chunks plausible and, for a PNG with image data, that data inflates to no more than its rows.
bool pngWithinItsHeader(const std::vector<uint8_t>& d) {
    PngHeader h;
    std::vector<uint8_t> idat;
    if (!pngChunksPlausible(d, &h, &idat)) return false;
    return idat.empty() || inflatesWithin(h, idat);
}
}  // namespace

int maxTextureSide() { return g_maxTextureSide.load(std::memory_order_relaxed); }

void setMaxTextureSide(int pixels) {
    if (pixels > 0) g_maxTextureSide.store(pixels, std::memory_order_relaxed);
}

bool imageSizeAllowed(int width, int height) {
    int side = maxTextureSide();
    return width > 0 && height > 0 && width <= side && height <= side &&
           static_cast<long long>(width) * height <= kMaxImagePixels;
}

bool readImageSize(const std::vector<uint8_t>& fileData, int& width, int& height) {
    if (!fitsInt(fileData)) return false;
    int comp = 0;
    return stbi_info_from_memory(fileData.data(), int(fileData.size()), &width, &height, &comp) == 1 &&
           width > 0 && height > 0;
}

namespace {

// Every check a file passes before stb_image may allocate for it, then the decode into 8-bit RGBA;
// nullptr when the file is refused or does not decode. comp is the file's own channel count.
stbi_uc* decodeCheckedRgba(const std::vector<uint8_t>& fileData, int& width, int& height, int& comp) {
    if (!fitsInt(fileData)) return nullptr;
    if (!readImageSize(fileData, width, height) || !imageSizeAllowed(width, height)) return nullptr;
    if (!pngWithinItsHeader(fileData)) return nullptr;
    return stbi_load_from_memory(fileData.data(), int(fileData.size()), &width, &height, &comp, 4);
}

}  // namespace

bool decodeImage(const std::vector<uint8_t>& fileData, std::vector<uint8_t>& rgba, int& width, int& height) {
    rgba.clear();
    int comp = 0;
    stbi_uc* px = decodeCheckedRgba(fileData, width, height, comp);
    if (!px) return false;
    rgba.assign(px, px + size_t(width) * size_t(height) * 4);
    stbi_image_free(px);
    return true;
}

bool decodeImagePremultiplied(const std::vector<uint8_t>& fileData, DecodedImage& out) {
    out = DecodedImage();
    int w = 0, h = 0, comp = 0;
    if (fitsInt(fileData) && readImageSize(fileData, w, h) && imageSizeAllowed(w, h) && pngChunksPlausible(fileData) &&
        decodePngRgba8InPlace(fileData, w, h, out)) {
        premultiplyAlpha(out.pixels.get(), size_t(w) * size_t(h));
        return true;
    }
    stbi_uc* px = decodeCheckedRgba(fileData, w, h, comp);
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

namespace {

void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, bool withAlpha) {
    if (!rgba || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> png;
    int ok;
    if (withAlpha) {
        ok = stbi_write_png_to_func(appendTo, &png, width, height, 4, rgba, width * 4);
    } else {
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        for (size_t p = 0, n = size_t(width) * size_t(height); p < n; ++p) std::memcpy(&rgb[p * 3], rgba + p * 4, 3);
        ok = stbi_write_png_to_func(appendTo, &png, width, height, 3, rgb.data(), width * 3);
    }
    return ok != 0 && !png.empty() && writeFileWhole(path, png.data(), png.size());
}

}  // namespace qe
