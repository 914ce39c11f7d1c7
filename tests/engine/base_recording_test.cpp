// The replay file: what goes in comes out bit for bit, and anything that is not exactly such a file is
// refused with a reason, never half read: every cut, every flipped byte, noise, bad counts and values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "base_test_support.h"
#include "engine/base/Recording.h"

namespace {

using qe::RecordedTouch;
using qe::Recording;

// The valid recording most tests here start from. Its parts depend on each other: there are seven
// frame times, so a touch may name frames 0 to 6, and touches stand in rising frame order, with
// two sharing frame 0.
Recording sample() {
    Recording r;
    r.contentVersion = 7;
    r.set("seed", "123");
    r.set("screen", "2272x1536");
    r.set("empty", "");
    r.frameTimes = {1.0f / 60, 1.0f / 60, 1.0f / 60, 0.02f, 1.0f / 60, 0.0f, 0.1f};
    r.touches = {{0, RecordedTouch::Phase::Began, 1, 1577.5f, 400},
                 {0, RecordedTouch::Phase::Moved, 1, 1500, -3.25f},
                 {3, RecordedTouch::Phase::Ended, 1, 1400, 400},
                 {6, RecordedTouch::Phase::Cancelled, 10001, 0, 0}};
    // The first value needs more than 32 bits, so a check cut to 32 bits on the way would show.
    r.checks = {0x0123456789abcdefull, 42};
    return r;
}

// Rewrites the trailing checksum so that a change inside is a well-formed file, not damage.
std::string resealed(std::string bytes) {
    // The checksum covers everything except its own last four bytes, so bytes must hold at least
    // four.
    uint32_t crc = qe::crc32(bytes.substr(0, bytes.size() - 4));
    // Stored low byte first: 0x11223344 would be written as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = char((crc >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(Recording, RoundTripKeepsEveryValueExactly) {
    Recording in = sample();
    qe::RecordingDecodeResult out = qe::decodeRecording(qe::encodeRecording(in));
    ASSERT_TRUE(out.ok) << out.error;
    const Recording& r = out.recording;
    EXPECT_EQ(r.contentVersion, 7u);
    EXPECT_EQ(r.header, in.header);
    // The sizes are asserted before each loop, so indexing by the input's length can't run past
    // the decoded vector.
    ASSERT_EQ(r.frameTimes.size(), in.frameTimes.size());
    // Compared as raw bytes because float equality would accept -0.0 for 0.0.
    for (size_t i = 0; i < in.frameTimes.size(); ++i)
        EXPECT_EQ(std::memcmp(&r.frameTimes[i], &in.frameTimes[i], 4), 0) << i;
    ASSERT_EQ(r.touches.size(), in.touches.size());
    for (size_t i = 0; i < in.touches.size(); ++i) {
        EXPECT_EQ(r.touches[i].frame, in.touches[i].frame);
        EXPECT_EQ(r.touches[i].phase, in.touches[i].phase);
        EXPECT_EQ(r.touches[i].id, in.touches[i].id);
        EXPECT_EQ(r.touches[i].x, in.touches[i].x);
        EXPECT_EQ(r.touches[i].y, in.touches[i].y);
    }
    EXPECT_EQ(r.checks, in.checks);
    long long seed = 0;
    // The whole text must be a number: "123" gives 123, while "2272x1536" is refused although it
    // starts with digits.
    EXPECT_TRUE(r.integer("seed", seed));
    EXPECT_EQ(seed, 123);
    EXPECT_FALSE(r.integer("screen", seed));
    EXPECT_FALSE(r.integer("absent", seed));
}

TEST(Recording, SteadyFrameTimesTakeAFewBytesHoweverLong) {
    Recording r;
    // Stored one by one, 100000 four-byte floats would take 400000 bytes; staying under 64
    // requires equal neighbours to be stored as a run.
    r.frameTimes.assign(100000, 1.0f / 60);
    EXPECT_LT(qe::encodeRecording(r).size(), 64u);
    qe::RecordingDecodeResult out = qe::decodeRecording(qe::encodeRecording(r));
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.recording.frameTimes.size(), 100000u);
}

TEST(Recording, EveryCutAndEveryFlippedByteIsRefused) {
    const std::string good = qe::encodeRecording(sample());
    // Starts with the empty string and stops one byte short of the full length, which would be
    // valid.
    for (size_t n = 0; n < good.size(); ++n) {
        qe::RecordingDecodeResult r = qe::decodeRecording(good.substr(0, n));
        EXPECT_FALSE(r.ok) << "cut at " << n;
        EXPECT_FALSE(r.error.empty()) << n;
    }
    for (size_t i = 0; i < good.size(); ++i) {
        // A fresh copy each time keeps the damage to a single byte; the loop also reaches the
        // checksum's own bytes.
        std::string bad = good;
        bad[i] ^= 0x04;
        EXPECT_FALSE(qe::decodeRecording(bad).ok) << "byte " << i;
    }
    EXPECT_FALSE(qe::decodeRecording(good + "x").ok);
    // The fixed seed gives the same noise on every run, so a failing round can be repeated.
    std::mt19937 gen(5);
    for (int round = 0; round < 200; ++round) {
        std::string noise(gen() % 400, '\0');
        for (char& c : noise) c = char(gen());
        // Odd rounds begin with the four letters. Noise shorter than that grows to fit them: an
        // empty string becomes just "QMRP".
        if (round % 2) noise.replace(0, std::min<size_t>(4, noise.size()), "QMRP");
        EXPECT_FALSE(qe::decodeRecording(noise).ok) << round;
    }
}

// Well-sealed files whose content is impossible: each is refused with its own reason.
TEST(Recording, ImpossibleContentIsRefusedEvenWithAGoodChecksum) {
    struct Case {
        const char* name;
        Recording recording;
        const char* says;
    };
    Recording lateTouch = sample();
    // The last of the seven frames is 6, so 7 is the first index out of range.
    lateTouch.touches.back().frame = 7;
    Recording unordered = sample();
    // The frames now run 3, 0, 0, 6.
    std::swap(unordered.touches[0], unordered.touches[2]);
    Recording nanTime = sample();
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    nanTime.frameTimes[2] = std::nanf("");
    Recording negative = sample();
    negative.frameTimes[0] = -0.01f;
    Recording farTouch = sample();
    farTouch.touches[1].x = INFINITY;
    const Case cases[] = {
        {"touch after the last frame", lateTouch, "touch"},
        {"touches out of order", unordered, "touch"},
        {"a frame time that is NaN", nanTime, "frame time"},
        {"a negative frame time", negative, "frame time"},
        {"an infinite position", farTouch, "touch"},
    };
    for (const Case& c : cases) {
        qe::RecordingDecodeResult r = qe::decodeRecording(qe::encodeRecording(c.recording));
        EXPECT_FALSE(r.ok) << c.name;
        // Matching the reason shows the intended check refused the file, not some other one.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
    }
    // A count that promises more than the file holds is refused before anything is made for it.
    std::string bytes = qe::encodeRecording(sample());
    // The header's length sits at offset 12 and its content starts at 16, so the run count follows
    // at 16 plus that length.
    uint32_t headerBytes = 0;
    std::memcpy(&headerBytes, bytes.data() + 12, 4);
    const size_t runsAt = 16 + headerBytes;
    // This is the count's highest byte, which lifts it to at least 0x7F000000, over two billion
    // runs.
    bytes[runsAt + 3] = char(0x7F);
    qe::RecordingDecodeResult big = qe::decodeRecording(resealed(bytes));
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.error.find("truncated"), std::string::npos) << big.error;
    // Another layout version is named as such.
    std::string later = qe::encodeRecording(sample());
    // Byte 4 is the low byte of the layout version; resealing keeps the checksum from being the
    // reason for refusal.
    later[4] = 2;
    qe::RecordingDecodeResult other = qe::decodeRecording(resealed(later));
    EXPECT_FALSE(other.ok);
    EXPECT_NE(other.error.find("layout version is 2"), std::string::npos) << other.error;
}

TEST(Recording, FileIsWrittenWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("qm-recording-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "run.qmr").string();
    std::string error;
    ASSERT_TRUE(qe::writeRecordingFile(path, sample(), error)) << error;
    // A successful write must leave no temporary ".part" file beside the result.
    EXPECT_EQ(basetest::partFilesIn(dir.string()), 0);
    qe::RecordingDecodeResult back = qe::readRecordingFile(path);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.recording.header, sample().header);
    // A folder that is not there: the old file stays as it was and the reason is given.
    EXPECT_FALSE(qe::writeRecordingFile((dir / "missing" / "run.qmr").string(), sample(), error));
    EXPECT_NE(error.find("cannot"), std::string::npos);
    // A file that doesn't exist is reported through ok, like damaged content.
    EXPECT_FALSE(qe::readRecordingFile((dir / "none.qmr").string()).ok);
    fs::remove_all(dir);
}

}  // namespace
