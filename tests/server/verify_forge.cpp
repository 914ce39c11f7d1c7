/*
 * Turns a real replay into variants that are each wrong in a chosen way, and records new replays
 * by running the game. Every variant goes the same way: decode the bytes, change the recording,
 * encode it again, so the caller's bytes stay as they were. Where a change affects the length, the
 * frame times, digests and end_frame header are altered together, or the file would be refused as
 * damaged before the intended check is reached. Failed expectations here mark the running test as
 * failed but do not stop it.
 */
#include "verify_forge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/verify/ChildProcess.h"

namespace verifytest {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string goldenRun() { return readBytes(QM_TEST_DATA "/replay_golden.qmr"); }

qe::Recording decoded(const std::string& bytes) {
    qe::RecordingDecodeResult r = qe::decodeRecording(bytes);
    EXPECT_TRUE(r.ok) << r.error;
    return r.recording;
}

long long headerNumber(const std::string& bytes, const char* key) {
    long long v = -1;
    EXPECT_TRUE(decoded(bytes).integer(key, v)) << key;
    return v;
}

// The value is not checked, so a test can put text such as "none" where a number belongs.
std::string withHeader(const std::string& bytes, const char* key, const std::string& value) {
    qe::Recording r = decoded(bytes);
    r.set(key, value);
    return qe::encodeRecording(r);
}

std::string withTouchMoved(const std::string& bytes) {
    qe::Recording r = decoded(bytes);
    EXPECT_FALSE(r.touches.empty());
    // The first touch after the tutorial's taps: the pillow goes the other way from there on.
    qe::RecordedTouch& t = r.touches[std::min<size_t>(r.touches.size() - 1, 6)];
    // Mirrors the touch about x = 1136, so 500 becomes 1772.
    t.x = 2272.0f - t.x;
    return qe::encodeRecording(r);
}

std::string withDigestChanged(const std::string& bytes) {
    qe::Recording r = decoded(bytes);
    EXPECT_GT(r.checks.size(), 3u);
    // Flips only the lowest bit of the middle digest, which leaves the digests on both sides
    // intact.
    r.checks[r.checks.size() / 2] ^= 1;
    return qe::encodeRecording(r);
}

std::string withoutLastDigest(const std::string& bytes) {
    qe::Recording r = decoded(bytes);
    r.checks.pop_back();
    return qe::encodeRecording(r);
}

std::string withFramesCut(const std::string& bytes, size_t frames) {
    qe::Recording r = decoded(bytes);
    // The frames go first, since everything below is worked out from the new count. With 3272
    // frames and 200 cut, 3072 remain: touches from frame 3072 on are dropped, 51 digests stay and
    // end_frame becomes 3071. The cut must be smaller than the recording, as the subtraction is
    // unsigned.
    r.frameTimes.resize(r.frameTimes.size() - frames);
    const uint32_t last = uint32_t(r.frameTimes.size());
    r.touches.erase(std::remove_if(r.touches.begin(), r.touches.end(), [&](const qe::RecordedTouch& t) { return t.frame >= last; }),
                    r.touches.end());
    r.checks.resize(r.frameTimes.size() / 60);
    r.set("end_frame", std::to_string(r.frameTimes.size() - 1));
    return qe::encodeRecording(r);
}

std::string withFramesAdded(const std::string& bytes, size_t frames) {
    qe::Recording r = decoded(bytes);
    r.frameTimes.insert(r.frameTimes.end(), frames, r.frameTimes.back());
    // One digest for each 60 full frames: going from 3272 to 3392 frames raises the count from 54
    // to 56, and the new ones repeat the last.
    r.checks.resize(r.frameTimes.size() / 60, r.checks.back());
    r.set("end_frame", std::to_string(r.frameTimes.size() - 1));
    return qe::encodeRecording(r);
}

std::string withVersion(const std::string& bytes, uint32_t version) {
    qe::Recording r = decoded(bytes);
    r.contentVersion = version;
    return qe::encodeRecording(r);
}

std::string endless(const std::string& bytes) {
    qe::Recording r = decoded(bytes);
    r.touches.clear();
    r.checks.clear();
    r.set("rescue", "0");
    // 5,184,000 frames of a sixtieth of a second each, 24 hours of play.
    r.frameTimes.assign(60u * 60 * 60 * 24, 1.0f / 60);
    r.set("end_frame", std::to_string(r.frameTimes.size() - 1));
    return qe::encodeRecording(r);
}

// Returns every file in the runs folder, including any left by an earlier call, so each call needs
// a folder of its own.
std::vector<std::string> recordAutoplay(const std::string& folder, int seed, int frames) {
    fs::create_directories(folder);
    const std::vector<std::string> argv = {QM_GAME_BINARY, "--headless", "--no-render", "--resources", QM_RESOURCES,
                                           "--writable-dir", folder + "/data", "--autoplay", "--seed",
                                           std::to_string(seed), "--frames", std::to_string(frames), "--record",
                                           folder + "/runs/"};
    records::ChildLimits limits;
    limits.cpuSeconds = 120;
    limits.memoryMiB = 0;
    limits.wallSeconds = 240;
    records::ChildResult r = records::runBounded(argv, {"HOME=" + folder, "PATH=/usr/bin:/bin"}, folder,
                                                 folder + "/output.log", limits);
    EXPECT_EQ(r.ended, records::ChildResult::Ended::Exited) << readBytes(folder + "/output.log");
    EXPECT_EQ(r.status, 0) << readBytes(folder + "/output.log");
    std::vector<std::string> files;
    // With an error code, a missing runs folder yields an empty list instead of an exception, and
    // the caller's count check reports it.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder + "/runs", ec)) files.push_back(e.path().string());
    // Directory iteration has no set order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace verifytest
