#include "engine/gfx/PngInPlace.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qe {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The byte-wise sums (each modulo 256) of the bytes of two words, with no carry between bytes.
template <class Word>
Word addBytes(Word a, Word b) {
    constexpr Word kHigh = Word(0x8080808080808080ull);
    return ((a & Word(~kHigh)) + (b & Word(~kHigh))) ^ ((a ^ b) & kHigh);
}

template <class Word>
Word load(const uint8_t* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <class Word>
void store(uint8_t* p, Word w) {
    std::memcpy(p, &w, sizeof w);
}

// A pixel's four channels side by side, one lane each (lowered to the machine's vector registers
// where it has them, to plain code where not): the predictors that need the pixel to the left run
// one pixel at a time, with the four channels at once.
typedef int32_t Channels __attribute__((vector_size(16)));
typedef uint8_t PixelBytes __attribute__((vector_size(4)));

inline Channels channels(const uint8_t* p) {
    PixelBytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_convertvector(bytes, Channels);
}

// Each lane's low byte (lanes hold 0..255 here).
inline void storeChannels(uint8_t* p, Channels c) {
    PixelBytes bytes = __builtin_convertvector(c, PixelBytes);
    std::memcpy(p, &bytes, sizeof bytes);
}

inline Channels absolute(Channels x) {
    Channels sign = x >> 31;
    return (x ^ sign) - sign;
}

// The neighbour nearest to left + up - upper left (a, b, c), as the format defines the distances:
// ties go to left, then up. Comparisons give all ones where true.
inline Channels paeth(Channels a, Channels b, Channels c) {
    Channels toUp = b - c, toLeft = a - c;
    Channels pa = absolute(toUp), pb = absolute(toLeft), pc = absolute(toUp + toLeft);
    Channels takeUp = pb < pa;
    Channels best = (takeUp & b) | (~takeUp & a);
    Channels nearest = (takeUp & pb) | (~takeUp & pa);
    Channels takeUpperLeft = pc < nearest;
    return (takeUpperLeft & c) | (~takeUpperLeft & best);
}

// The "left" predictor: each pixel adds the one written before it, the first adds nothing.
void addLeft(uint8_t* out, const uint8_t* in, size_t stride) {
    uint32_t left = 0;
    for (size_t i = 0; i < stride; i += 4) {
        left = addBytes(load<uint32_t>(in + i), left);
        store(out + i, left);
    }
}

// Unfilters row y of rows stored as (filter byte, stride bytes) into its place at y * stride. Every
// byte written lies below the bytes of the row still to be read, and the row above is final already:
// each step reads its input before it writes, and writes only bytes of input it has read. A row's
// pixels are 4 bytes, and the first row has nothing above it (zeros).
bool unfilterRow(uint8_t* buffer, size_t stride, size_t y) {
    const uint8_t* in = buffer + y * (stride + 1) + 1;
    const int filter = in[-1];
    uint8_t* out = buffer + y * stride;
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    switch (filter) {
    case 0:
        std::memmove(out, in, stride);
        return true;
    case 1:
        addLeft(out, in, stride);
        return true;
    case 2: {  // up
        if (!up) {
            std::memmove(out, in, stride);
            return true;
        }
        size_t i = 0;
        for (; i + 8 <= stride; i += 8) store(out + i, addBytes(load<uint64_t>(in + i), load<uint64_t>(up + i)));
        for (; i < stride; i += 4) store(out + i, addBytes(load<uint32_t>(in + i), load<uint32_t>(up + i)));
        return true;
    }
    case 3: {  // the mean of left and up
        const Channels none{0, 0, 0, 0};
        Channels left = none;
        for (size_t i = 0; i < stride; i += 4) {
            Channels above = up ? channels(up + i) : none;
            left = (channels(in + i) + ((left + above) >> 1)) & 0xff;
            storeChannels(out + i, left);
        }
        return true;
    }
    case 4: {  // left, up or upper left, whichever is nearest to left + up - upper left
        if (!up) {  // nothing above: the predictor is the left pixel
            addLeft(out, in, stride);
            return true;
        }
        Channels left{0, 0, 0, 0}, upperLeft{0, 0, 0, 0};
        for (size_t i = 0; i < stride; i += 4) {
            Channels above = channels(up + i);
            left = (channels(in + i) + paeth(left, above, upperLeft)) & 0xff;
            upperLeft = above;
            storeChannels(out + i, left);
        }
        return true;
    }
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
