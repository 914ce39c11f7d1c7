#include "server/verify/Judge.h"

#include "engine/base/Recording.h"

namespace records {
namespace {

// The header keys of the starting state: a refusal naming one of them is a state outside the catalogue.
const char* const kStartKeys[] = {"seed", "rescue", "nuton", "pillow", "push", "cannon", "hiscore"};

Verdict refused(const char* reason, const Playback& p) {
    Verdict v;
    v.reason = reason;
    v.score = int(p.score);
    v.endFrame = int(p.endFrame);
    return v;
}

// The digests the file holds: exactly one per 60 frames, or the run proves less than it claims.
bool holdsEveryDigest(const Job& job) {
    qe::RecordingDecodeResult d = qe::decodeRecording(job.file);
    return d.ok && d.recording.checks.size() == d.recording.frameTimes.size() / kDigestEveryFrames;
}

Verdict judgePlayed(const Job& job, const Playback& p) {
    // A digest that differs within the recorded frames; past them, the game marks the recording
    // running out before the run ended, which is a last frame that differs.
    if (p.divergedAt >= 0 && p.divergedAt <= job.claimedEndFrame) return refused("digest_diverged", p);
    if (!p.handedOver || p.endFrame != job.claimedEndFrame) return refused("end_frame_mismatch", p);
    if (p.score != job.claimedScore) return refused("score_mismatch", p);
    if (p.divergedAt >= 0 || p.digestsChecked != (p.endFrame + 1) / kDigestEveryFrames || !holdsEveryDigest(job))
        return refused("digest_diverged", p);
    Verdict v;
    v.verified = true;
    v.score = int(p.score);
    v.endFrame = int(p.endFrame);
    return v;
}

}  // namespace

const char* refusalReason(const std::string& line) {
    if (line.find("gameplay version") != std::string::npos) return "gameplay_version";
    for (const char* key : kStartKeys)
        if (line.find(std::string("its header has no valid ") + key) != std::string::npos) return "start_state";
    return "damaged";
}

std::optional<Verdict> judge(const Job& job, const Playback& playback) {
    switch (playback.kind) {
    case Playback::Kind::Played: return judgePlayed(job, playback);
    case Playback::Kind::Refused: return refused(refusalReason(playback.refusal), playback);
    case Playback::Kind::Failed:
        // Once may be this machine's bad moment; twice, on two claims, is the file.
        if (job.attempts == 0) return std::nullopt;
        return refused("damaged", playback);
    case Playback::Kind::Unavailable: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace records
