/*
 * Decodes UTF-8 strictly: decodeUtf8Char judges the bytes at one position, and decodeUtf8 walks a
 * text with it, stepping a single byte after a failure.
 */
#include "engine/base/Utf8.h"

namespace qe {

size_t decodeUtf8Char(const std::string& text, size_t at, uint32_t& cp) {
    // Past the end this reads 0, which is no continuation byte, so a character cut off by the end
    // fails without a length check.
    auto byte = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
    auto cont = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    if (at >= text.size()) return 0;
    uint8_t b = byte(at);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    uint32_t c = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF && cont(at + 1)) {
        cp = (uint32_t(b & 0x1F) << 6) | (byte(at + 1) & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && cont(at + 1) && cont(at + 2)) {
        c = (uint32_t(b & 0x0F) << 12) | (uint32_t(byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
        // Overlong forms and surrogate halves are not characters.
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        cp = c;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4 && cont(at + 1) && cont(at + 2) && cont(at + 3)) {
        c = (uint32_t(b & 0x07) << 18) | (uint32_t(byte(at + 1) & 0x3F) << 12) |
            (uint32_t(byte(at + 2) & 0x3F) << 6) | (byte(at + 3) & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF) return 0;
        cp = c;
        return 4;
    }
    return 0;
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = kReplacementCharacter;
        size_t n = decodeUtf8Char(text, i, cp);
        out.push_back(n ? cp : kReplacementCharacter);
        // Bytes E2 82 41 give U+FFFD, U+FFFD, 'A': the sound byte after a broken sequence is kept.
        i += n ? n : 1;
    }
    return out;
}

}  // namespace qe
