/*
 * Judges from a sound file's bytes whether it is whole and plausible, without decoding any audio.
 * The file name's extension picks the checker: one walks the chunks of a WAV file, the other steps
 * from frame header to frame header through an MP3. Each returns an empty string when it finds
 * nothing wrong, otherwise a phrase that the caller puts after the file name in a log line. Every
 * length read from the file is compared with the bytes really there before it is used to move on.
 */
#include "engine/audio/SoundFileCheck.h"

#include <algorithm>
#include <cctype>

namespace qe {

namespace {

// Builds the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters: 44 AC 00 00 in hex gives 44100. The caller makes sure that four bytes are there.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// ext must be given in lower case, since only the name is lowered. The size test keeps the
// subtraction from wrapping on names shorter than ext.
bool hasExtension(const std::string& name, const char* ext) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string e = ext;
    return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
}

std::string n(uint64_t v) { return std::to_string(v); }

// The "fmt " chunk: an encoding the mixer decodes, with channel, rate and sample sizes that can be.
std::string fmtProblem(const uint8_t* p, uint32_t size) {
    // The fields read below end at byte 16. The caller has already checked that size bytes are
    // present.
    if (size < 16) return "its fmt chunk is " + n(size) + " bytes (16 at least)";
    const uint16_t format = le16(p), channels = le16(p + 2), align = le16(p + 12), bits = le16(p + 14);
    const uint32_t rate = le32(p + 4);
    // PCM, MS ADPCM, IEEE float, A-law, mu-law, IMA ADPCM, extensible.
    const uint16_t known[] = {1, 2, 3, 6, 7, 0x11, 0xFFFE};
    if (std::find(std::begin(known), std::end(known), format) == std::end(known))
        return "its encoding " + n(format) + " is not one the mixer decodes";
    if (channels < 1 || channels > 8) return "it has " + n(channels) + " channels (1 to 8 can be)";
    if (rate < 1000 || rate > 384000) return "its rate of " + n(rate) + " Hz is impossible";
    if (align == 0) return "its sample frames are 0 bytes long";
    // Only plain PCM has a frame size that follows from the other fields: 2 channels of 16 bits
    // must give 2 * 16 / 8 = 4 bytes. The compressed encodings skip this test.
    if (format == 1 && (bits == 0 || bits > 32 || bits % 8 != 0 || align != channels * bits / 8))
        return "its PCM samples of " + n(bits) + " bits in frames of " + n(align) + " bytes do not fit " +
               n(channels) + " channel(s)";
    return "";
}

// Walks the chunks until the first data chunk, which settles the result; whatever follows it is
// not looked at. Unknown chunks are stepped over, provided they fit in the file.
std::string wavProblem(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return "not a WAV file (no RIFF WAVE header)";
    bool fmtSeen = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        const uint32_t size = le32(&b[at + 4]);
        // Cannot wrap, because the loop condition guarantees the 8 header bytes. Comparing size
        // with this remainder also avoids adding a huge size to at.
        const size_t there = b.size() - at - 8;
        if (id == "fmt ") {
            if (size > there) return "cut short inside its fmt chunk";
            std::string bad = fmtProblem(&b[at + 8], size);
            if (!bad.empty()) return bad;
            fmtSeen = true;
        } else if (id == "data") {
            if (!fmtSeen) return "its data chunk comes before any fmt chunk";
            if (size > there) return "cut short: its data chunk holds " + n(size) + " bytes, " + n(there) + " are there";
            return "";
        } else if (size > there) {
            return "cut short inside its '" + id + "' chunk";
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a chunk of 5
        // bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return fmtSeen ? "it has no data chunk" : "it has no fmt chunk";
}

// Bytes of the MPEG audio frame whose header is at p, 0 for no valid header, -1 for a free-format
// frame (its length cannot be known from the header).
long mp3FrameBytes(const uint8_t* p) {
    // A frame header opens with 11 set bits: all of the first byte and the top three of the
    // second.
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // These are the reserved or forbidden values. Refusing them also keeps the lookups below in
    // range, as the tables have no entry for bitrate index 15 or rate index 3.
    if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    if (bitrateIndex == 0) return -1;
    static const int kbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // 2 and 2.5, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // 2 and 2.5, II and III
    };
    static const int rates[3] = {44100, 48000, 32000};
    const bool v1 = version == 3;
    const int table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const long bitrate = kbps[table][bitrateIndex] * 1000L;
    // Version 2 halves the base rate and 2.5 quarters it: 44100 becomes 22050 or 11025.
    const long rate = rates[rateIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
    if (layer == 3) return (12 * bitrate / rate + padding) * 4;
    if (layer == 1 && !v1) return 72 * bitrate / rate + padding;
    // At 128 kbit/s and 44100 Hz this is 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
    return 144 * bitrate / rate + padding;
}

std::string mp3Problem(const std::vector<uint8_t>& b) {
    size_t at = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
        // Each of the four size bytes carries 7 bits, so a set top bit means that this is no valid
        // size.
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return "its ID3 tag has a size that is not a tag size";
        // The bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257.
        size_t tag = size_t(b[6]) << 21 | size_t(b[7]) << 14 | size_t(b[8]) << 7 | size_t(b[9]);
        // The stored size leaves out the 10-byte header and the footer of equal length that the
        // flag announces.
        at = 10 + tag + ((b[5] & 0x10) ? 10 : 0);
        if (at > b.size()) return "cut short inside its ID3 tag";
    }
    while (at < b.size() && b[at] == 0) ++at;  // padding some encoders leave after the tag
    size_t frames = 0;
    // A remainder of fewer than 4 bytes cannot hold a header and is ignored.
    while (at + 4 <= b.size()) {
        long bytes = mp3FrameBytes(&b[at]);
        if (bytes < 0) return "";  // free format: the decoder finds the frames itself
        if (bytes == 0) {
            const size_t left = b.size() - at;
            // Trailing tags end the stream.
            if ((left == 128 && b[at] == 'T' && b[at + 1] == 'A' && b[at + 2] == 'G') ||
                (left >= 8 && std::string(b.begin() + long(at), b.begin() + long(at) + 8) == "APETAGEX"))
                break;
            return frames == 0 ? "not an MP3 file: no frame header at byte " + n(at)
                               : "damaged: no MP3 frame at byte " + n(at) + " after " + n(frames) + " frames";
        }
        // bytes is positive here, so every round moves forward. A frame that ends exactly at the
        // end of the file is whole.
        if (at + size_t(bytes) > b.size())
            return "cut short: its frame at byte " + n(at) + " needs " + n(uint64_t(bytes)) + " bytes, " +
                   n(b.size() - at) + " are there";
        at += size_t(bytes);
        ++frames;
    }
    // Reached by an empty file, or by one holding nothing but tags or zero bytes.
    if (frames == 0) return "not an MP3 file: it has no frames";
    return "";
}

}  // namespace

// The name alone decides, so WAV data named .mp3 is reported as having no frame header at byte 0.
// Files with other extensions pass unexamined.
std::string soundFileProblem(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    if (hasExtension(fileName, ".wav")) return wavProblem(bytes);
    if (hasExtension(fileName, ".mp3")) return mp3Problem(bytes);
    return "";
}

}  // namespace qe
