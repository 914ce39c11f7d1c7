/*
 * Turns a Recording into the bytes of a replay file and back. encodeRecording writes little-endian
 * fields in a fixed order: magic, layout version, flags, content version, header text, frame
 * times, touches, check values, then a CRC-32 of everything before it. decodeRecording tests
 * magic, layout version and checksum first, and only then lets decodeBody walk the same order
 * through a Reader. Both sides have to change together, along with kLayoutVersion when the layout
 * changes. The two file functions add reading and writing of the whole file.
 */
#include "engine/base/Recording.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/base/BoundedRead.h"
#include "engine/base/FrameStep.h"
#include "engine/base/WholeFile.h"

namespace qe {
namespace {

const char kMagic[4] = {'Q', 'M', 'R', 'P'};
const uint16_t kLayoutVersion = 1;
// Far above any run (a day at 60 frames a second); a count beyond it is damage, not a long game.
const uint32_t kMaxCount = 60u * 60 * 60 * 24;
// One touch on disk: frame 4, phase 1, id 4, x 4, y 4. decodeBody divides by it, so it must match
// what encodeRecording writes per touch.
const size_t kTouchBytes = 17;

void putU16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Copying the bytes gives the float's exact bit pattern without breaking aliasing rules, so a time
// or position comes back bit for bit.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float bitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Reads little-endian fields, remembering the first shortfall.
class Reader {
public:
    explicit Reader(const std::string& bytes, size_t end) : bytes_(bytes), end_(end) {}
    bool take(size_t n) {
        // pos_ never passes end_, so the subtraction cannot wrap, as pos_ + n could for a huge n.
        // A failed take moves nothing; callers test the result or make sure of the size
        // beforehand.
        if (end_ - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    bool u8(uint8_t& v) {
        if (!take(1)) return false;
        v = uint8_t(bytes_[pos_ - 1]);
        return true;
    }
    bool u16(uint16_t& v) {
        if (!take(2)) return false;
        v = uint16_t(byte(pos_ - 2) | (byte(pos_ - 1) << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        if (!take(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte(pos_ - 4 + i)) << (8 * i);
        return true;
    }
    bool u64(uint64_t& v) {
        if (!take(8)) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(byte(pos_ - 8 + i)) << (8 * i);
        return true;
    }
    bool text(size_t n, std::string& out) {
        if (!take(n)) return false;
        out = bytes_.substr(pos_ - n, n);
        return true;
    }
    size_t left() const { return end_ - pos_; }

private:
    // Through uint8_t, because a plain char may be signed and 0xFF would then widen to 0xFFFFFFFF.
    uint32_t byte(size_t at) const { return uint8_t(bytes_[at]); }
    const std::string& bytes_;
    size_t end_;
    size_t pos_ = 0;
};

bool validKey(const std::string& key) {
    return !key.empty() && key.find_first_of("=\n\r") == std::string::npos;
}

bool parseHeader(const std::string& text, Recording& r, std::string& error) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first equals sign splits the line, so a=b=c gives key a with value b=c. A blank line
        // has none and is refused.
        size_t eq = line.find('=');
        if (eq == std::string::npos || !validKey(line.substr(0, eq))) {
            error = "its header has a line that is not key=value";
            return false;
        }
        r.header.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    // getline accepts a last line without its break, so that has to be tested apart. Empty text is
    // a valid header without entries.
    if (!text.empty() && text.back() != '\n') {
        error = "its header does not end with a line break";
        return false;
    }
    return true;
}

bool decodeBody(Reader& in, Recording& r, std::string& error) {
    auto shortfall = [&error] {
        error = "it ends before its content does (truncated)";
        return false;
    };
    uint32_t headerBytes = 0;
    if (!in.u32(r.contentVersion) || !in.u32(headerBytes)) return shortfall();
    std::string headerText;
    if (!in.text(headerBytes, headerText)) return shortfall();
    if (!parseHeader(headerText, r, error)) return false;

    uint32_t runs = 0;
    if (!in.u32(runs)) return shortfall();
    // A run takes 8 bytes, so 100 bytes left allow at most 12. Testing this first is what lets the
    // loop read without checking results; dividing avoids the overflow that runs * 8 could have in
    // 32 bits.
    if (runs > kMaxCount || runs > in.left() / 8) return shortfall();
    for (uint32_t i = 0; i < runs; ++i) {
        uint32_t count = 0, bits = 0;
        in.u32(count);
        in.u32(bits);
        float dt = bitsFloat(bits);
        if (!std::isfinite(dt) || dt < 0) {
            error = "it holds a frame time that is not a time";
            return false;
        }
        if (dt > kMaxFrameDt) {
            char text[96];
            std::snprintf(text, sizeof text, "it holds a frame time of %g s, above the longest frame step (%g s)", dt,
                          kMaxFrameDt);
            error = text;
            return false;
        }
        // Few bytes can stand for millions of frames, so the total is capped too: with 5,183,999
        // frames read, a run of 2 is refused. The size never exceeds kMaxCount, so the subtraction
        // cannot wrap.
        if (count == 0 || count > kMaxCount - r.frameTimes.size()) {
            error = "its frame times do not add up";
            return false;
        }
        r.frameTimes.insert(r.frameTimes.end(), count, dt);
    }

    uint32_t touches = 0;
    if (!in.u32(touches)) return shortfall();
    if (touches > kMaxCount || touches > in.left() / kTouchBytes) return shortfall();
    r.touches.reserve(touches);
    for (uint32_t i = 0; i < touches; ++i) {
        RecordedTouch t;
        uint8_t phase = 0;
        uint32_t id = 0, x = 0, y = 0;
        in.u32(t.frame);
        in.u8(phase);
        in.u32(id);
        in.u32(x);
        in.u32(y);
        t.id = int32_t(id);
        t.x = bitsFloat(x);
        t.y = bitsFloat(y);
        // Frames must not go backwards, though several touches may share one, and each must name a
        // recorded frame: with 10 frames, 9 is the last. The phase is tested before the cast to
        // the enum below.
        if (phase > 3 || !std::isfinite(t.x) || !std::isfinite(t.y) || t.frame >= r.frameTimes.size() ||
            (!r.touches.empty() && t.frame < r.touches.back().frame)) {
            error = "it holds a touch that no frame can have";
            return false;
        }
        t.phase = RecordedTouch::Phase(phase);
        r.touches.push_back(t);
    }

    uint32_t checks = 0;
    if (!in.u32(checks)) return shortfall();
    if (checks > kMaxCount || checks > in.left() / 8) return shortfall();
    r.checks.resize(checks);
    for (uint64_t& c : r.checks) in.u64(c);
    if (in.left() != 0) {
        error = "it has bytes after its end";
        return false;
    }
    return true;
}

}  // namespace

std::string Recording::value(const std::string& key, const std::string& fallback) const {
    for (const auto& kv : header)
        if (kv.first == key) return kv.second;
    return fallback;
}

// An empty value counts as absent. The whole text has to be consumed, so 12x fails, and so does a
// number beyond long long, which sets errno; out is written only on success.
bool Recording::integer(const std::string& key, long long& out) const {
    std::string text = value(key);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

void Recording::set(const std::string& key, const std::string& v) {
    for (auto& kv : header)
        if (kv.first == key) {
            kv.second = v;
            return;
        }
    header.emplace_back(key, v);
}

// Table-driven, one byte at a time, each entry holding the effect of eight shift steps. Empty
// input gives 0, and the text 123456789 gives 0xCBF43926.
uint32_t crc32(const std::string& bytes) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string encodeRecording(const Recording& r) {
    std::string out(kMagic, 4);
    putU16(out, kLayoutVersion);
    putU16(out, 0);
    putU32(out, r.contentVersion);
    std::string headerText;
    for (const auto& kv : r.header) {
        if (!validKey(kv.first) || kv.second.find_first_of("\n\r") != std::string::npos) continue;
        headerText += kv.first + "=" + kv.second + "\n";
    }
    putU32(out, uint32_t(headerText.size()));
    out += headerText;

    // Frame times run-length coded: a steady frame rate is a handful of bytes however long the run.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (float dt : r.frameTimes) {
        uint32_t bits = floatBits(dt);
        // Compared by bits, not as floats, so decoding restores the very same values. Times a, a,
        // b become the runs (2, a) and (1, b).
        if (!runs.empty() && runs.back().second == bits)
            ++runs.back().first;
        else
            runs.emplace_back(1, bits);
    }
    putU32(out, uint32_t(runs.size()));
    for (const auto& run : runs) {
        putU32(out, run.first);
        putU32(out, run.second);
    }
    putU32(out, uint32_t(r.touches.size()));
    for (const RecordedTouch& t : r.touches) {
        putU32(out, t.frame);
        out.push_back(char(uint8_t(t.phase)));
        putU32(out, uint32_t(t.id));
        putU32(out, floatBits(t.x));
        putU32(out, floatBits(t.y));
    }
    putU32(out, uint32_t(r.checks.size()));
    for (uint64_t c : r.checks) putU64(out, c);
    // The checksum is computed before its own four bytes are appended, so it covers the magic up
    // to the last check value.
    putU32(out, crc32(out));
    return out;
}

RecordingDecodeResult decodeRecording(const std::string& bytes) {
    RecordingDecodeResult result;
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        result.error = "it is not a replay file";
        return result;
    }
    Reader head(bytes, bytes.size());
    head.take(4);
    uint16_t layout = 0, flags = 0;
    head.u16(layout);
    head.u16(flags);
    // Tested before the checksum, so a file of another layout is reported as such and not as
    // damaged.
    if (layout != kLayoutVersion) {
        result.error = "its layout version is " + std::to_string(layout) + ", this build reads " +
                       std::to_string(kLayoutVersion);
        return result;
    }
    // Leaves body at 12 or more, past the 8-byte prefix that is skipped below.
    if (bytes.size() < 16) {
        result.error = "it ends before its content does (truncated)";
        return result;
    }
    size_t body = bytes.size() - 4;
    Reader tail(bytes, bytes.size());
    tail.take(body);
    uint32_t stored = 0;
    tail.u32(stored);
    if (crc32(bytes.substr(0, body)) != stored) {
        result.error = "its checksum does not match (damaged or truncated)";
        return result;
    }
    // Ends at body, so the checksum bytes cannot be read as content.
    Reader in(bytes, body);
    in.take(8);
    if (!decodeBody(in, result.recording, result.error)) return result;
    result.ok = true;
    return result;
}

bool writeRecordingFile(const std::string& path, const Recording& recording, std::string& error) {
    std::string bytes = encodeRecording(recording);
    return writeFileWhole(path, bytes.data(), bytes.size(), true, &error);
}

RecordingDecodeResult readRecordingFile(const std::string& path) {
    std::string bytes;
    ReadStatus read = readFileWithin(path, readlimit::kReplay, bytes);
    if (read != ReadStatus::Ok) {
        RecordingDecodeResult r;
        r.error = read == ReadStatus::TooLarge
                      ? "it is larger than the " + std::to_string(readlimit::kReplay / readlimit::kMiB) +
                            " MB a replay may have"
                      : "it cannot be read";
        return r;
    }
    return decodeRecording(bytes);
}

}  // namespace qe
