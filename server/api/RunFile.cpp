#include "server/api/RunFile.h"

#include <cstring>

#include "Classes/RunRecorder.h"
#include "engine/base/Recording.h"
#include "server/api/Limits.h"
#include "server/api/Tokens.h"

namespace records {
namespace {

// Header keys that do not change what was played: the build that wrote it and the time it ended.
bool informational(const std::string& key) { return key == "build" || key == "at"; }

void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

// The identity of a decoded file: SHA-256 over its first 12 bytes (magic, layout and gameplay
// versions), the length and bytes of the header lines other than "build" and "at" in their order,
// then everything after the header up to, not including, the checksum (which covers those lines).
std::string runIdentity(const std::string& bytes, const qe::Recording& recording) {
    std::string kept;
    for (const auto& [key, value] : recording.header)
        if (!informational(key)) kept += key + "=" + value + "\n";
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, bytes.data() + 12, 4);  // little-endian on every machine we build for
    const size_t bodyStart = 16 + size_t(headerLength);
    std::string hashed = bytes.substr(0, 12);
    appendU32(hashed, uint32_t(kept.size()));
    hashed += kept;
    hashed.append(bytes, bodyStart, bytes.size() - 4 - bodyStart);
    return tokens::sha256Hex(hashed);
}

bool intIn(const qe::Recording& r, const char* key, long long lo, long long hi, long long& out) {
    return r.integer(key, out) && out >= lo && out <= hi;
}

// The starting state the game can build: the same ranges as the game's own check of a replay's
// header (the catalogue has 3 pillows, 6 push motors and 3 cannons).
bool startStateValid(const qe::Recording& r) {
    long long v = 0;
    return intIn(r, "seed", -2147483648LL, 4294967295LL, v) && intIn(r, "rescue", 0, 2147483647LL, v) &&
           intIn(r, "nuton", 0, 1, v) && intIn(r, "pillow", 0, 2, v) && intIn(r, "push", 0, 5, v) &&
           intIn(r, "cannon", 0, 2, v) && intIn(r, "hiscore", 0, 2147483647LL, v);
}

RunFile refused(const char* reason, std::string detail, std::string hash) {
    RunFile f;
    f.refusal = reason;
    f.detail = std::move(detail);
    f.hash = std::move(hash);
    return f;
}

}  // namespace

RunFile readRunFile(const std::string& bytes) {
    if (bytes.size() > limits::kRunFileBytes) return refused("too_large", "the file is over 4 MB", "");
    const qe::RecordingDecodeResult decoded = qe::decodeRecording(bytes);
    if (!decoded.ok) return refused("damaged", decoded.error, tokens::sha256Hex(bytes));
    const qe::Recording& r = decoded.recording;
    const std::string hash = runIdentity(bytes, r);
    if (r.contentVersion != tq::kGameplayVersion)
        return refused("gameplay_version", "its gameplay version is " + std::to_string(r.contentVersion), hash);
    if (!startStateValid(r)) return refused("start_state", "its starting state is outside the catalogue", hash);
    long long score = 0, endFrame = 0;
    if (!intIn(r, "score", 0, 2147483647LL, score) || !intIn(r, "end_frame", 0, 2147483647LL, endFrame))
        return refused("damaged", "its header has no valid score or end_frame", hash);
    if (r.frameTimes.empty() || size_t(endFrame) + 1 != r.frameTimes.size())
        return refused("damaged", "its end_frame does not match its frames", hash);
    RunFile f;
    f.hash = hash;
    f.claimedScore = int(score);
    f.claimedEndFrame = int(endFrame);
    return f;
}

}  // namespace records
