// The one UTF-8 decoder: well-formed characters of every length, and every kind of malformed input
// turned into one U+FFFD per byte that starts no character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Utf8.h"

namespace {

// The bytes are held in a std::string, so a case can contain a zero byte.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<uint32_t> codePoints;
};

// googletest finds this by argument type and prints the case name on failure instead of raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesTheCodePointsAndOneReplacementPerBadByte) {
    EXPECT_EQ(qe::decodeUtf8(GetParam().bytes), GetParam().codePoints);
}

constexpr uint32_t R = qe::kReplacementCharacter;

// Several rows sit on either side of a limit: F4 8F BF BF is the last code point, 0x10FFFF, while
// F4 90 80 80 would be 0x110000 and gives four replacements. C2 80 is the smallest two-byte
// character, while C0 80 would spell 0 in two bytes and is refused. The nulInside row passes its
// length, because the literal alone would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Base, Utf8Decoding,
    ::testing::Values(
        Utf8Case{"empty", "", {}},
        Utf8Case{"ascii", "Nut 5", {'N', 'u', 't', ' ', '5'}},
        Utf8Case{"nulInside", std::string("a\0b", 3), {'a', 0, 'b'}},
        Utf8Case{"twoBytes", "\xC3\xA4\xC2\x80", {0xE4, 0x80}},
        Utf8Case{"threeBytes", "\xE2\x82\xAC\xEF\xBF\xBF", {0x20AC, 0xFFFF}},
        Utf8Case{"fourBytes", "\xF0\x9F\x8C\xB0\xF4\x8F\xBF\xBF", {0x1F330, 0x10FFFF}},
        Utf8Case{"loneContinuation", "a\x80z", {'a', R, 'z'}},
        Utf8Case{"overlongTwo", "\xC0\x80\xC1\xBF", {R, R, R, R}},
        Utf8Case{"overlongThree", "\xE0\x80\xAF", {R, R, R}},
        Utf8Case{"overlongFour", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        Utf8Case{"surrogateHalf", "\xED\xA0\x80!", {R, R, R, '!'}},
        Utf8Case{"aboveTheLastCodePoint", "\xF4\x90\x80\x80", {R, R, R, R}},
        Utf8Case{"noLeadByteAboveF4", "\xF5\x80\x80\x80", {R, R, R, R}},
        Utf8Case{"cutShortAtTheEnd", "ok\xE2\x82", {'o', 'k', R, R}},
        Utf8Case{"cutShortBeforeAscii", "\xF0\x9F\x8Cx", {R, R, R, 'x'}}),
    [](const auto& c) { return std::string(c.param.name); });

// The characters start at offsets 0, 1, 3 and 6, each being the previous offset plus the length
// returned. A result of 0 moves nothing forward, so a caller that walks a text must step over a
// bad byte itself.
TEST(Utf8, DecodingOneCharacterGivesItsLengthAndZeroPastTheEnd) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8C\xB0";
    uint32_t cp = 0;
    EXPECT_EQ(qe::decodeUtf8Char(text, 0, cp), 1u);
    EXPECT_EQ(cp, uint32_t('a'));
    EXPECT_EQ(qe::decodeUtf8Char(text, 1, cp), 2u);
    EXPECT_EQ(cp, 0xE4u);
    EXPECT_EQ(qe::decodeUtf8Char(text, 3, cp), 3u);
    EXPECT_EQ(cp, 0x20ACu);
    EXPECT_EQ(qe::decodeUtf8Char(text, 6, cp), 4u);
    EXPECT_EQ(cp, 0x1F330u);
    EXPECT_EQ(qe::decodeUtf8Char(text, 2, cp), 0u) << "a continuation byte starts nothing";
    EXPECT_EQ(cp, 0x1F330u) << "left as it was";
    EXPECT_EQ(qe::decodeUtf8Char(text, text.size(), cp), 0u);
}

}  // namespace
