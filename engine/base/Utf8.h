#pragma once
// UTF-8 decoding, shared by text drawing and the Java bridge. A well-formed character is in its
// shortest form, is no surrogate half and lies at or below U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The length (1 to 4) of the well-formed character that starts at text[at], with its code point in
// cp; 0 when the bytes there start none (cp is then left as it was).
size_t decodeUtf8Char(const std::string& text, size_t at, uint32_t& cp);

// Every code point of text; a byte that starts no well-formed character becomes U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& text);

}  // namespace qe
