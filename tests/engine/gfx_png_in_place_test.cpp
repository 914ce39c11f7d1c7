// The decoder that unfilters a PNG's rows inside their own inflated buffer, against the general
// decoder and against the pixels the file was made from: every row filter, the first row's
// missing neighbours, and the files it must leave to the general decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "engine/gfx/PngInPlace.h"

namespace {

namespace fs = std::filesystem;

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    put32(png, uint32_t(body.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(png, crc32(&png[start], png.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: the rows reach the decoder byte for byte.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(65535, data.size() - at);
        z.push_back(at + n == data.size() ? 1 : 0);
        z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    return z;
}

int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// An 8-bit RGBA PNG of the pixels with row y filtered by filters[y % size]; `extra` chunks go
// before the data.
std::vector<uint8_t> makePng(const std::vector<uint8_t>& px, int w, int h, const std::vector<int>& filters,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
    const size_t stride = size_t(w) * 4;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        int f = filters[size_t(y) % filters.size()];
        raw.push_back(uint8_t(f));
        const uint8_t* row = &px[size_t(y) * stride];
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
            int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
            raw.push_back(uint8_t(row[i] - pred));
        }
    }
    std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header;
    put32(header, uint32_t(w));
    put32(header, uint32_t(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    for (const auto& [type, body] : extra) chunk(png, type.c_str(), body);
    std::vector<uint8_t> z = storedZlib(raw);
    // Split over two data chunks, as encoders do for large pictures.
    size_t half = z.size() / 2;
    chunk(png, "IDAT", std::vector<uint8_t>(z.begin(), z.begin() + long(half)));
    chunk(png, "IDAT", std::vector<uint8_t>(z.begin() + long(half), z.end()));
    chunk(png, "IEND", {});
    return png;
}

// Colour and alpha that change across and down, with steps large enough to wrap the byte
// arithmetic of every predictor.
std::vector<uint8_t> pixels(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = uint8_t(x * 37 + y * 91 + c * 53 + x * y * 7);
    return px;
}

TEST(PngInPlace, EveryRowFilterGivesThePixelsTheFileWasMadeOf) {
    struct Case {
        const char* name;
        std::vector<int> filters;
        int w, h;
    } cases[] = {
        {"none", {0}, 9, 7},      {"sub", {1}, 9, 7},   {"up", {2}, 9, 7},    {"average", {3}, 9, 7},
        {"paeth", {4}, 9, 7},     {"mixed", {4, 3, 2, 1, 0}, 13, 11},         {"one pixel", {4}, 1, 1},
        {"one row", {3}, 40, 1},  {"one column", {4, 1, 3}, 1, 30},
        {"more data than one stored block", {1, 4}, 200, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> px = pixels(c.w, c.h);
        std::vector<uint8_t> png = makePng(px, c.w, c.h, c.filters);
        qe::DecodedImage inPlace;
        ASSERT_TRUE(qe::decodePngRgba8InPlace(png, c.w, c.h, inPlace));
        EXPECT_EQ(std::vector<uint8_t>(inPlace.pixels.get(), inPlace.pixels.get() + px.size()), px);
        std::vector<uint8_t> general;
        int w = 0, h = 0;
        ASSERT_TRUE(qe::decodeImage(png, general, w, h));
        EXPECT_EQ(general, px);
        // The premultiplying decoder takes this path and premultiplies as before.
        qe::DecodedImage premultiplied;
        ASSERT_TRUE(qe::decodeImagePremultiplied(png, premultiplied));
        qe::premultiplyAlpha(general);
        EXPECT_EQ(std::vector<uint8_t>(premultiplied.pixels.get(), premultiplied.pixels.get() + px.size()), general);
    }
}

// What this decoder does not take (other kinds, damaged data, a chunk it does not know) goes to
// the general decoder, whose verdict stands.
TEST(PngInPlace, LeavesOtherKindsAndDamagedFilesToTheGeneralDecoder) {
    const int w = 6, h = 5;
    std::vector<uint8_t> px = pixels(w, h);
    auto withByte = [](std::vector<uint8_t> png, size_t at, uint8_t v) {
        png[at] = v;
        return png;
    };
    std::vector<uint8_t> good = makePng(px, w, h, {1});
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        bool generalDecodes;
    } cases[] = {
        {"interlaced", withByte(good, 28, 1), false},  // the rows are then not Adam7's
        {"16-bit", withByte(good, 24, 16), false},
        {"an unknown filter", makePng(px, w, h, {5}), false},
        {"an unknown critical chunk", makePng(px, w, h, {1}, {{"ZZZZ", {1, 2}}}), false},
        {"rows cut short", [&] {
             std::vector<uint8_t> png = makePng(px, w - 1, h, {1});
             png[19] = uint8_t(w);  // the header claims one column more than the data holds
             return png;
         }(), false},
        {"no end chunk", std::vector<uint8_t>(good.begin(), good.end() - 12), false},
        {"a transparent colour beside alpha", makePng(px, w, h, {1}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}), false},
        {"a palette", makePng(px, w, h, {1}, {{"PLTE", {1, 2, 3}}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::DecodedImage out;
        EXPECT_FALSE(qe::decodePngRgba8InPlace(c.png, w, h, out));
        EXPECT_FALSE(out);
        qe::DecodedImage premultiplied;
        std::vector<uint8_t> general;
        int gw = 0, gh = 0;
        bool generalOk = qe::decodeImage(c.png, general, gw, gh);
        EXPECT_EQ(generalOk, c.generalDecodes);
        EXPECT_EQ(qe::decodeImagePremultiplied(c.png, premultiplied), generalOk);
    }
    // An ancillary chunk it does not know is skipped, as every decoder does.
    qe::DecodedImage out;
    EXPECT_TRUE(qe::decodePngRgba8InPlace(makePng(px, w, h, {2}, {{"tEXt", {'a', 0, 'b'}}}), w, h, out));
}

// The game's own pictures (the small tier), decoded both ways.
TEST(PngInPlace, TheShippedPicturesDecodeAsTheGeneralDecoderDecodesThem) {
    int checked = 0;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QM_SOURCE_DIR) / "Resources")) {
        if (e.path().extension() != ".png" || e.path().string().find("/HD") != std::string::npos) continue;
        SCOPED_TRACE(e.path().string());
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<uint8_t> general;
        int w = 0, h = 0;
        ASSERT_TRUE(qe::decodeImage(bytes, general, w, h));
        qe::DecodedImage inPlace;
        if (!qe::decodePngRgba8InPlace(bytes, w, h, inPlace)) continue;  // another kind of PNG
        ++checked;
        ASSERT_EQ(std::vector<uint8_t>(inPlace.pixels.get(), inPlace.pixels.get() + general.size()), general);
    }
    EXPECT_GT(checked, 20);
}

}  // namespace
