#pragma once
// A valid PNG of any size that costs almost nothing to make or store: one-bit grey, every pixel
// black, so the rows compress to a few bytes each. A decoder that trusts its header would still ask
// for width x height x 4 bytes.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testpng {

inline void chunk(std::string& out, const char* type, const std::vector<uint8_t>& data) {
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xff));
    };
    be32(uint32_t(data.size()));
    std::string body(type, 4);
    body.append(data.begin(), data.end());
    out += body;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

inline std::string hugePng(uint32_t width, uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t((v >> s) & 0xff));
    for (uint8_t b : {1, 0, 0, 0, 0}) ihdr.push_back(b);  // 1 bit, grey, deflate, no filter, no interlace
    chunk(png, "IHDR", ihdr);

    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> row(1 + (width + 7) / 8, 0), idat, buf(1 << 16);
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buf.data();
            z.avail_out = uInt(buf.size());
            deflate(&z, flush);
            idat.insert(idat.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in != 0));
    }
    deflateEnd(&z);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

// A PNG of a small picture (8-bit grey, or RGBA with rgba) whose image data inflates to
// inflatedMiB MiB of zeros: the deflate stream is one segment of 1 MiB of zeros, cut off with a full
// flush so every copy of it is the same bytes, repeated, so a 2 GB bomb takes a moment and 2 MB.
inline std::string bombPng(uint32_t width, uint32_t height, uint32_t inflatedMiB, bool rgba = false) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t((v >> s) & 0xff));
    for (uint8_t b : {uint8_t(8), uint8_t(rgba ? 6 : 0), uint8_t(0), uint8_t(0), uint8_t(0)}) ihdr.push_back(b);
    chunk(png, "IHDR", ihdr);

    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // raw deflate: the zlib wrapper is ours
    std::vector<uint8_t> zeros(1 << 20, 0), segment(1 << 16);
    z.next_in = zeros.data();
    z.avail_in = uInt(zeros.size());
    z.next_out = segment.data();
    z.avail_out = uInt(segment.size());
    deflate(&z, Z_FULL_FLUSH);
    segment.resize(segment.size() - z.avail_out);
    deflateEnd(&z);

    std::vector<uint8_t> idat = {0x78, 0xDA};
    for (uint32_t i = 0; i < inflatedMiB; ++i) idat.insert(idat.end(), segment.begin(), segment.end());
    idat.insert(idat.end(), {0x03, 0x00});  // an empty final block
    // Adler-32 of n zero bytes: the sum of bytes stays 1, the sum of sums is n.
    uint64_t n = uint64_t(inflatedMiB) << 20;
    uint32_t adler = uint32_t((n % 65521) << 16 | 1);
    for (int s = 24; s >= 0; s -= 8) idat.push_back(uint8_t((adler >> s) & 0xff));
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", {});
    return png;
}

inline void writeHugePng(const std::string& path, uint32_t width, uint32_t height) {
    std::ofstream(path, std::ios::binary) << hugePng(width, height);
}

}  // namespace testpng
