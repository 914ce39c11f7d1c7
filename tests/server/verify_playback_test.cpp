// One run from file to verdict, through the real game binary: the golden replay verifies, and every
// way a file can lie or break is refused with its own reason; a file that would keep the game going
// for ever is stopped by the playback's bounds, and refused only on its second claim.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "server/verify/Judge.h"
#include "server/verify/Playback.h"
#include "verify_forge.h"

namespace {

using namespace verifytest;

records::PlaybackSetup setup(int cpuSeconds = 20, int wallSeconds = 60, int memoryMiB = 768) {
    records::PlaybackSetup s;
    s.gameBinary = QM_GAME_BINARY;
    s.resources = QM_RESOURCES;
    s.limits.cpuSeconds = cpuSeconds;
    s.limits.wallSeconds = wallSeconds;
    s.limits.memoryMiB = memoryMiB;
    return s;
}

// The job as the queue hands it over: the claims are what the file's header says.
records::Job jobFor(const std::string& file, int attempts = 0) {
    records::Job job;
    job.runId = 1;
    job.file = file;
    qe::RecordingDecodeResult d = qe::decodeRecording(file);
    long long v = 0;
    if (d.ok && d.recording.integer("score", v)) job.claimedScore = int(v);
    if (d.ok && d.recording.integer("end_frame", v)) job.claimedEndFrame = int(v);
    job.attempts = attempts;
    return job;
}

// This process's playback folders (other test processes play back at the same time).
size_t temporaryFolders() {
    const std::string mine = "qm-verify-" + std::to_string(getpid()) + "-";
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (e.path().filename().string().rfind(mine, 0) == 0) ++n;
    return n;
}

TEST(VerifyPlayback, EachFileGetsItsVerdict) {
    const std::string golden = goldenRun();
    ASSERT_GT(golden.size(), 1000u);
    struct Case {
        const char* name;
        std::string file;
        const char* reason;  // "" when it verifies
    };
    const Case cases[] = {
        {"golden", golden, ""},
        {"score raised", withHeader(golden, "score", "25"), "score_mismatch"},
        {"score lowered", withHeader(golden, "score", "18"), "score_mismatch"},
        {"a touch moved", withTouchMoved(golden), "digest_diverged"},
        {"a digest changed", withDigestChanged(golden), "digest_diverged"},
        {"a digest missing", withoutLastDigest(golden), "digest_diverged"},
        {"cut before the end", withFramesCut(golden, 200), "end_frame_mismatch"},
        {"frames after the end", withFramesAdded(golden, 120), "end_frame_mismatch"},
        {"truncated", golden.substr(0, golden.size() / 2), "damaged"},
        {"a byte flipped", [&] { std::string b = golden; b[b.size() / 3] ^= 0x20; return b; }(), "damaged"},
        {"empty", "", "damaged"},
        {"end_frame off by one", withHeader(golden, "end_frame", "3270"), "damaged"},
        {"another gameplay version", withVersion(golden, 2), "gameplay_version"},
        {"a pillow outside the catalogue", withHeader(golden, "pillow", "7"), "start_state"},
        {"no seed", withHeader(golden, "seed", "none"), "start_state"},
    };
    const size_t foldersBefore = temporaryFolders();
    for (const Case& c : cases) {
        records::Playback p = records::playBack(c.file, setup());
        std::optional<records::Verdict> v = records::judge(jobFor(c.file), p);
        ASSERT_TRUE(v) << c.name << ": " << p.why;
        EXPECT_EQ(v->verified, std::string(c.reason).empty()) << c.name;
        EXPECT_EQ(v->reason, c.reason) << c.name << " (" << p.refusal << p.why << ")";
        if (v->verified) {
            EXPECT_EQ(v->score, 19);
            EXPECT_EQ(v->endFrame, 3271);
        }
    }
    EXPECT_EQ(temporaryFolders(), foldersBefore) << "each playback's folder is removed after it";
}

// Bounds a hostile file meets: CPU time, wall-clock time, memory. The first claim leaves the run to be
// tried again; the second refuses it as damaged.
TEST(VerifyPlayback, BoundsStopARunThatWouldNotEnd) {
    const std::string forever = endless(goldenRun());
    struct Case {
        const char* name;
        records::PlaybackSetup setup;
    };
    const Case cases[] = {
        {"cpu", setup(1, 60)},
        {"wall clock", setup(60, 1)},
    };
    for (const Case& c : cases) {
        auto began = std::chrono::steady_clock::now();
        records::Playback p = records::playBack(forever, c.setup);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        EXPECT_EQ(p.kind, records::Playback::Kind::Failed) << c.name << ": " << p.why;
        EXPECT_LT(took, 30.0) << c.name;
        EXPECT_FALSE(records::judge(jobFor(forever, 0), p)) << c.name;
        std::optional<records::Verdict> second = records::judge(jobFor(forever, 1), p);
        ASSERT_TRUE(second) << c.name;
        EXPECT_FALSE(second->verified);
        EXPECT_EQ(second->reason, "damaged") << c.name;
    }
    // Too little memory to play: the same kind of failure, never a verdict on the first claim.
    records::Playback starved = records::playBack(goldenRun(), setup(20, 60, 48));
    EXPECT_EQ(starved.kind, records::Playback::Kind::Failed) << starved.why;
}

// A binary that is not there is this verifier's fault, never the run's: no verdict, however often.
TEST(VerifyPlayback, AMissingGameBinaryDecidesNothing) {
    records::PlaybackSetup s = setup();
    s.gameBinary = "/nonexistent/quillmoor";
    records::Playback p = records::playBack(goldenRun(), s);
    EXPECT_EQ(p.kind, records::Playback::Kind::Unavailable);
    EXPECT_NE(p.why.find("No such file"), std::string::npos) << p.why;
    EXPECT_FALSE(records::judge(jobFor(goldenRun(), 5), p));
}

}  // namespace
