#include "server/api/RunFile.h"

#include "Classes/RunRecorder.h"
#include "engine/base/Recording.h"
#include "server/api/Limits.h"
#include "server/api/Tokens.h"

namespace records {
namespace {

void appendU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}

void appendU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xff);
}

// The header keys that decide what is played and what it claims, in a fixed order.
const char* const kIdentityKeys[] = {"seed", "rescue", "nuton", "pillow", "push", "cannon", "hiscore",
                                     "score", "nuts", "death", "end_frame"};

// The identity of a run as it was played, not of the bytes that carry it: SHA-256 over the gameplay
// version, the starting state and the outcome (as numbers, in a fixed order), the number of frames
// and every digest. Two files that play the same (another build or time, another screen line, an
// unknown key, a touch moved within its half) are one run, so a copy of someone's run stays theirs;
// a file whose digests were altered to look new fails its playback instead.
std::string runIdentity(const qe::Recording& recording) {
    std::string hashed = "QMRUN1";
    appendU32(hashed, recording.contentVersion);
    for (const char* key : kIdentityKeys) {
        long long v = 0;
        if (!recording.integer(key, v)) v = -1;
        appendU64(hashed, uint64_t(v));
    }
    appendU64(hashed, uint64_t(recording.frameTimes.size()));
    appendU64(hashed, uint64_t(recording.checks.size()));
    for (uint64_t check : recording.checks) appendU64(hashed, check);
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
    const std::string hash = runIdentity(r);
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
