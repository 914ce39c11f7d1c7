// A PNG's data is inflated no further than its header's picture needs: a small file of a small
// picture whose data inflates to gigabytes is refused at once, by both decoders, while pictures
// whose data is exactly their rows (plain and interlaced) still decode. (The memory it costs is
// measured on the real binary in the damage table.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "huge_png.h"

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// An 8-bit grey PNG, interlaced or not, whose data is raw zero bytes (filter bytes included).
std::vector<uint8_t> greyPng(uint32_t w, uint32_t h, bool interlaced, size_t rawBytes) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t((v >> s) & 0xff));
    for (uint8_t b : {uint8_t(8), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(interlaced ? 1 : 0)}) ihdr.push_back(b);
    testpng::chunk(png, "IHDR", ihdr);
    std::vector<uint8_t> raw(rawBytes, 0);
    std::vector<uint8_t> z(compressBound(uLong(raw.size())));
    uLongf zn = uLongf(z.size());
    compress(z.data(), &zn, raw.data(), uLong(raw.size()));
    z.resize(zn);
    testpng::chunk(png, "IDAT", z);
    testpng::chunk(png, "IEND", {});
    return bytes(png);
}

TEST(PngInflateBound, DataThatInflatesPastThePictureIsRefusedWithoutTheMemory) {
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        bool decodes;
    } cases[] = {
        {"grey rows, exact", greyPng(16, 16, false, 16 * 17), true},
        // Adam7 passes of 8x8: 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4, each row with its filter byte.
        {"interlaced grey rows, exact", greyPng(8, 8, true, 79), true},
        {"grey rows and one byte more", greyPng(16, 16, false, 16 * 17 + 1), false},
        {"grey 16x16 inflating to 2 GiB", bytes(testpng::bombPng(16, 16, 2047)), false},
        {"RGBA 16x16 inflating to 1 GiB", bytes(testpng::bombPng(16, 16, 1024, true)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_EQ(qe::decodeImage(c.png, rgba, w, h), c.decodes);
        qe::DecodedImage premultiplied;
        EXPECT_EQ(qe::decodeImagePremultiplied(c.png, premultiplied), c.decodes);
    }
}

}  // namespace
