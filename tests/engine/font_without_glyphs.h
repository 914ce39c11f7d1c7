#pragma once
// A TrueType font with some characters taken out: its character map is rebuilt without them (one
// Unicode subtable, appended at the end of the file, the table directory pointed at it), so the
// font still opens and draws everything else, as a font made without those glyphs would.
#include <cstdint>
#include <map>
#include <string>

namespace testfont {

inline uint32_t be(const std::string& f, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(f[at + size_t(i)]);
    return v;
}

inline void putBe(std::string& f, size_t at, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) f[at + size_t(i)] = char(v & 0xff);
}

// The (3,1) format-4 subtable of the cmap at offset cmap: code point -> glyph.
inline std::map<uint32_t, uint16_t> unicodeMap(const std::string& f, size_t cmap) {
    std::map<uint32_t, uint16_t> map;
    for (uint32_t t = 0, n = be(f, cmap + 2, 2); t < n; ++t) {
        size_t rec = cmap + 4 + t * 8;
        size_t sub = cmap + be(f, rec + 4, 4);
        if (be(f, rec, 2) != 3 || be(f, rec + 2, 2) != 1 || be(f, sub, 2) != 4) continue;
        uint32_t segs = be(f, sub + 6, 2) / 2;
        size_t ends = sub + 14, starts = ends + segs * 2 + 2, deltas = starts + segs * 2, ranges = deltas + segs * 2;
        for (uint32_t s = 0; s < segs; ++s) {
            uint32_t end = be(f, ends + s * 2, 2), start = be(f, starts + s * 2, 2);
            uint16_t delta = uint16_t(be(f, deltas + s * 2, 2));
            uint32_t range = be(f, ranges + s * 2, 2);
            for (uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
                uint16_t g = 0;
                if (range == 0) {
                    g = uint16_t(c + delta);
                } else {
                    g = uint16_t(be(f, ranges + s * 2 + range + (c - start) * 2, 2));
                    if (g != 0) g = uint16_t(g + delta);
                }
                if (g != 0) map[c] = g;
            }
        }
        return map;
    }
    return map;
}

// ttf without the characters of drop (ASCII).
inline std::string without(std::string ttf, const std::string& drop) {
    uint32_t tables = be(ttf, 4, 2);
    size_t entry = 0;
    for (uint32_t i = 0; i < tables; ++i)
        if (ttf.compare(12 + i * 16, 4, "cmap") == 0) entry = 12 + i * 16;
    if (entry == 0) return ttf;
    std::map<uint32_t, uint16_t> map = unicodeMap(ttf, be(ttf, entry + 8, 4));
    for (char c : drop) map.erase(uint8_t(c));
    // One segment per code point, then the closing 0xFFFF one.
    const uint32_t segs = uint32_t(map.size()) + 1;
    std::string sub(16 + segs * 8, '\0');
    putBe(sub, 0, 4, 2);
    putBe(sub, 2, uint32_t(sub.size()), 2);
    putBe(sub, 6, segs * 2, 2);
    uint32_t range = 2;
    int selector = 0;
    while (range * 2 <= segs * 2) range *= 2, ++selector;
    putBe(sub, 8, range, 2);
    putBe(sub, 10, uint32_t(selector), 2);
    putBe(sub, 12, segs * 2 - range, 2);
    size_t ends = 14, starts = ends + segs * 2 + 2, deltas = starts + segs * 2;
    uint32_t s = 0;
    for (const auto& [c, g] : map) {
        putBe(sub, ends + s * 2, c, 2);
        putBe(sub, starts + s * 2, c, 2);
        putBe(sub, deltas + s * 2, uint16_t(g - c), 2);
        ++s;
    }
    putBe(sub, ends + s * 2, 0xFFFF, 2);
    putBe(sub, starts + s * 2, 0xFFFF, 2);
    putBe(sub, deltas + s * 2, 1, 2);
    std::string cmap(12, '\0');
    putBe(cmap, 2, 1, 2);
    putBe(cmap, 4, 3, 2);
    putBe(cmap, 6, 1, 2);
    putBe(cmap, 8, 12, 4);
    cmap += sub;
    while (ttf.size() % 4) ttf.push_back('\0');
    putBe(ttf, entry + 8, uint32_t(ttf.size()), 4);
    putBe(ttf, entry + 12, uint32_t(cmap.size()), 4);
    return ttf + cmap;
}

}  // namespace testfont
