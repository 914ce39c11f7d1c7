// Replays through the real binary: runs recorded by a seeded autoplay session play back headless to
// the same score, the same end frame and the same digest every second; a drawn and an undrawn session
// record the same runs; the checked-in golden replay reaches its known end; damaged replays and replays
// of another gameplay version are refused with one line and status 2; watching changes nothing saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Recording.h"
#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;

namespace fs = std::filesystem;

const std::string kGolden = QM_TEST_DATA "/replay_golden.qmr";
// What the golden replay (gameplay version 1) reaches: its end, and with it every digest it holds.
const long long kGoldenScore = 19;
const long long kGoldenEndFrame = 3271;

std::vector<std::string> common(const TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir",
                                     dir.file("data")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Played {
    int status = -1;
    std::string err;
    nlohmann::json replay;  // the report's "replay" section
};

Played play(const std::string& file, const TempDir& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args = common(dir, {"--replay", file, "--report", dir.file("replay.json")});
    args.insert(args.end(), more.begin(), more.end());
    e2e::RunResult r = runGame(args, dir);
    Played p;
    p.status = r.status;
    p.err = r.err;
    nlohmann::json report = nlohmann::json::parse(readFile(dir.file("replay.json")), nullptr, false);
    if (report.is_object() && report.contains("replay")) p.replay = report["replay"];
    return p;
}

qe::Recording decoded(const std::string& path) {
    qe::RecordingDecodeResult r = qe::readRecordingFile(path);
    EXPECT_TRUE(r.ok) << path << ": " << r.error;
    return r.recording;
}

long long headerNumber(const qe::Recording& r, const char* key) {
    long long v = -1;
    EXPECT_TRUE(r.integer(key, v)) << key;
    return v;
}

std::vector<std::string> recordedRuns(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Every run of seeded autoplay sessions plays back to its recorded score and end frame, matching the
// digest it recorded every second; the session's save is left as it was by watching.
TEST(Replay, TwentySeededAutoplayRunsPlayBackExactly) {
    TempDir dir("replay-twenty");
    std::vector<std::string> files;
    for (const char* seed : {"1", "2"}) {
        std::string folder = dir.file(std::string("runs-") + seed + "/");
        e2e::RunResult r = runGame(common(dir, {"--autoplay", "--seed", seed, "--frames", "60000", "--record", folder}), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& f : recordedRuns(folder)) files.push_back(f);
    }
    ASSERT_GE(files.size(), 20u);
    files.resize(20);
    const std::string save = readFile(dir.file("data/save.db"));
    ASSERT_FALSE(save.empty());
    const auto keptBefore = recordedRuns(dir.file("data/replays"));
    std::vector<long long> scores;
    for (const std::string& f : files) {
        qe::Recording rec = decoded(f);
        Played p = play(f, dir);
        ASSERT_EQ(p.status, 0) << f << "\n" << p.err;
        ASSERT_TRUE(p.replay.is_object()) << f;
        EXPECT_EQ(p.replay["score"], headerNumber(rec, "score")) << f;
        EXPECT_EQ(p.replay["end_frame"], headerNumber(rec, "end_frame")) << f;
        EXPECT_EQ(p.replay["handed_over"], 1) << f;
        EXPECT_EQ(p.replay["diverged_at"], -1) << f;
        EXPECT_EQ(p.replay["digests_checked"], rec.checks.size()) << f;
        EXPECT_EQ(rec.checks.size(), rec.frameTimes.size() / 60) << f;
        scores.push_back(headerNumber(rec, "score"));
    }
    EXPECT_GT(*std::max_element(scores.begin(), scores.end()), *std::min_element(scores.begin(), scores.end()))
        << "the runs differ from each other";
    EXPECT_EQ(readFile(dir.file("data/save.db")), save) << "watching saved nothing";
    EXPECT_EQ(recordedRuns(dir.file("data/replays")), keptBefore) << "a watched run is not recorded";
}

// The picture is drawn or not: the run is the same, touch for touch and digest for digest.
TEST(Replay, DrawnAndUndrawnSessionsRecordTheSameRun) {
    TempDir dir("replay-drawn");
    std::vector<qe::Recording> runs;
    for (bool drawn : {true, false}) {
        std::string file = dir.file(drawn ? "drawn.qmr" : "undrawn.qmr");
        std::vector<std::string> args = {"--headless", "--resources", QM_RESOURCES, "--writable-dir",
                                         dir.file(drawn ? "drawn" : "undrawn"), "--autoplay", "--seed", "12",
                                         "--frame-size", "160x108", "--frames", "3400", "--record", file};
        if (!drawn) args.push_back("--no-render");
        e2e::RunResult r = runGame(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        runs.push_back(decoded(file));
    }
    ASSERT_FALSE(runs[0].frameTimes.empty());
    EXPECT_EQ(runs[0].frameTimes, runs[1].frameTimes);
    EXPECT_EQ(runs[0].checks, runs[1].checks);
    ASSERT_EQ(runs[0].touches.size(), runs[1].touches.size());
    for (size_t i = 0; i < runs[0].touches.size(); ++i) {
        EXPECT_EQ(runs[0].touches[i].frame, runs[1].touches[i].frame) << i;
        EXPECT_EQ(runs[0].touches[i].x, runs[1].touches[i].x) << i;
    }
    for (const char* key : {"seed", "score", "nuts", "end_frame", "death"})
        EXPECT_EQ(runs[0].value(key), runs[1].value(key)) << key;
}

// Changed only on purpose, with kGameplayVersion: a change of the game's behaviour shows here.
TEST(Replay, GoldenReplayReachesItsKnownEnd) {
    TempDir dir("replay-golden");
    Played p = play(kGolden, dir);
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_TRUE(p.replay.is_object());
    EXPECT_EQ(p.replay["score"], kGoldenScore);
    EXPECT_EQ(p.replay["end_frame"], kGoldenEndFrame);
    EXPECT_EQ(p.replay["diverged_at"], -1) << "a digest of the run differs from the recorded one";
    EXPECT_EQ(p.replay["digests_checked"], (kGoldenEndFrame + 1) / 60);
    // Headless, on any screen: the run does not depend on the screen it is watched on.
    TempDir small("replay-golden-small");
    Played q = play(kGolden, small, {"--frame-size", "1920x1080"});
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_EQ(q.replay["score"], kGoldenScore);
    EXPECT_EQ(q.replay["diverged_at"], -1);
}

// A header's screen far beyond any display is played at the largest the game plays at, the same
// shape: the run is the same, and drawn (its first frames, cut from the golden run) the memory is
// what a 4K display costs.
TEST(Replay, AHugeScreenInTheHeaderIsPlayedAtTheLargestSupported) {
    TempDir dir("replay-huge-screen");
    qe::Recording r = decoded(kGolden);
    r.set("screen", "16384x16384");
    e2e::writeFile(dir.file("huge.qmr"), qe::encodeRecording(r));
    Played whole = play(dir.file("huge.qmr"), dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.replay["score"], kGoldenScore);
    EXPECT_EQ(whole.replay["diverged_at"], -1);
    EXPECT_NE(whole.err.find("huge.qmr: its screen 16384x16384 is beyond the largest the game plays at"),
              std::string::npos)
        << whole.err;
    EXPECT_NE(whole.err.find("played at 2880x2880, the same shape"), std::string::npos) << whole.err;

    r.frameTimes.resize(30);
    r.set("end_frame", "29");
    r.touches.erase(std::remove_if(r.touches.begin(), r.touches.end(), [](const qe::RecordedTouch& t) { return t.frame >= 30; }),
                    r.touches.end());
    r.checks.clear();
    e2e::writeFile(dir.file("short.qmr"), qe::encodeRecording(r));
    e2e::RunResult drawn = runGame({"--headless", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                                    "--replay", dir.file("short.qmr"), "--report", dir.file("drawn.json")},
                                   dir);
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    nlohmann::json report = nlohmann::json::parse(readFile(dir.file("drawn.json")), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_LT(report["peak_rss_mb"].get<double>(), QM_PEAK_LIMIT_MB);
}

std::string withVersion(std::string bytes, uint32_t version) {
    for (int i = 0; i < 4; ++i) bytes[8 + i] = char((version >> (8 * i)) & 0xFF);
    uint32_t crc = qe::crc32(bytes.substr(0, bytes.size() - 4));
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
    return bytes;
}

// The golden replay with one frame's time changed, re-encoded whole (a valid file otherwise).
std::string withFrameTime(float dt) {
    qe::Recording r = decoded(kGolden);
    r.frameTimes[100] = dt;
    return qe::encodeRecording(r);
}

TEST(Replay, DamagedOrOtherVersionFilesAreRefusedWithOneLine) {
    const std::string golden = readFile(kGolden);
    ASSERT_GT(golden.size(), 100u);
    std::mt19937 gen(17);
    std::string noise(golden.size(), '\0');
    for (char& c : noise) c = char(gen());
    std::string flipped = golden;
    flipped[golden.size() / 2] ^= 0x10;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", golden.substr(0, golden.size() / 2), "truncated"},
        {"cut-by-one", golden.substr(0, golden.size() - 1), "truncated"},
        {"empty", "", "not a replay"},
        {"random", noise, "not a replay"},
        {"flipped", flipped, "damaged"},
        {"version", withVersion(golden, 2), "gameplay version 2"},
        // Frame times no frame has: handed to the physics they ran for minutes at full CPU.
        {"frame-1000s", withFrameTime(1000), "a frame time of 1000 s, above the longest frame step (0.1 s)"},
        {"frame-3e38s", withFrameTime(3e38f), "above the longest frame step (0.1 s)"},
        {"frame-inf", withFrameTime(std::numeric_limits<float>::infinity()), "a frame time that is not a time"},
        {"1GB", "", "larger than the 64 MB a replay may have"},
    };
    for (const Case& c : cases) {
        TempDir dir(std::string("replay-bad-") + c.name);
        e2e::writeFile(dir.file("bad.qmr"), c.bytes);
        if (std::string(c.name) == "1GB") fs::resize_file(dir.file("bad.qmr"), uintmax_t(1) << 30);  // sparse
        auto started = std::chrono::steady_clock::now();
        e2e::RunResult r = runGame(common(dir, {"--replay", dir.file("bad.qmr")}), dir);
        // Refused before any frame: a generous bound against a run that steps for minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.name;
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("cannot play the replay bad.qmr"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir.file("data/save.db"))) << c.name;
    }
}

}  // namespace
