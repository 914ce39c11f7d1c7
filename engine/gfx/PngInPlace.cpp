#include "engine/gfx/PngInPlace.h"

#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace qe {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint8_t paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Unfilters row y of rows stored as (filter byte, stride bytes) into its place at y * stride. Every
// byte written lies below the bytes of the row still to be read, and the row above is final already.
bool unfilterRow(uint8_t* buffer, size_t stride, size_t y) {
    const uint8_t* in = buffer + y * (stride + 1) + 1;
    const int filter = in[-1];
    uint8_t* out = buffer + y * stride;
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    constexpr size_t bpp = 4;
    switch (filter) {
    case 0:
        std::memmove(out, in, stride);
        return true;
    case 1:
        for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(in[i] + (i >= bpp ? out[i - bpp] : 0));
        return true;
    case 2:
        for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(in[i] + (up ? up[i] : 0));
        return true;
    case 3:
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0;
            out[i] = uint8_t(in[i] + ((a + b) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            out[i] = uint8_t(in[i] + paeth(a, b, c));
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

bool decodePngRgba8InPlace(const std::vector<uint8_t>& d, int width, int height, DecodedImage& out) {
    out = DecodedImage();
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (d.size() < 33 || std::memcmp(d.data(), kSignature, 8) != 0 || std::memcmp(&d[12], "IHDR", 4) != 0 ||
        bigEndian32(&d[8]) != 13)
        return false;
    // Depth 8, RGBA, deflate, standard filters, not interlaced.
    if (d[24] != 8 || d[25] != 6 || d[26] != 0 || d[27] != 0 || d[28] != 0) return false;
    if (int64_t(bigEndian32(&d[16])) != width || int64_t(bigEndian32(&d[20])) != height || width <= 0 || height <= 0)
        return false;
    // The compressed data, all data chunks joined (small next to the picture).
    std::vector<uint8_t> compressed;
    size_t at = 8;
    bool ended = false;
    while (!ended && at + 12 <= d.size()) {
        const size_t length = bigEndian32(&d[at]);
        if (length > d.size() - at - 12) return false;
        const uint8_t* type = &d[at + 4];
        const bool data = std::memcmp(type, "IDAT", 4) == 0;
        ended = std::memcmp(type, "IEND", 4) == 0;
        // Critical chunks (capital first letter) other than these, the chunks the general decoder
        // checks in a picture with alpha (a palette, a transparent colour) and Apple's variant (raw
        // deflate, BGR order) are that decoder's to judge.
        const bool known = data || ended || (at == 8 && std::memcmp(type, "IHDR", 4) == 0);
        if ((!known && !(type[0] & 0x20)) || std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "CgBI", 4) == 0)
            return false;
        if (data) compressed.insert(compressed.end(), &d[at + 8], &d[at + 8] + length);
        at += 12 + length;
    }
    if (!ended) return false;
    const size_t stride = size_t(width) * 4;
    const size_t rawBytes = size_t(height) * (stride + 1);
    if (compressed.empty() || compressed.size() > size_t(std::numeric_limits<int>::max()) ||
        rawBytes > size_t(std::numeric_limits<int>::max()))
        return false;
    auto* buffer = static_cast<uint8_t*>(std::malloc(rawBytes));
    if (!buffer) return false;
    int inflated = stbi_zlib_decode_buffer(reinterpret_cast<char*>(buffer), int(rawBytes),
                                           reinterpret_cast<const char*>(compressed.data()), int(compressed.size()));
    compressed = std::vector<uint8_t>();
    bool ok = inflated == int(rawBytes);
    for (size_t y = 0; ok && y < size_t(height); ++y) ok = unfilterRow(buffer, stride, y);
    if (!ok) {
        std::free(buffer);
        return false;
    }
    // The tail (one byte a row) goes back; a large block shrinks where it is.
    if (auto* cut = static_cast<uint8_t*>(std::realloc(buffer, stride * size_t(height)))) buffer = cut;
    out.pixels.reset(buffer);
    out.width = width;
    out.height = height;
    return true;
}

}  // namespace qe
