// The command-line parser of the game binary: good lines set the right fields, bad ones are refused
// with a message that names the problem.
#include <gtest/gtest.h>

#include "engine/platform/RunnerOptions.h"

namespace {

using qe::parseRunnerOptions;
using qe::RunnerOptions;

// Each test passes parseRunnerOptions a list of arguments, without a program name, and gets back a
// result with ok, error and the parsed options. Tests of good lines assert ok first, with the
// parser's own error as the failure text, and only then compare fields. Bad lines share one
// parameterised test, which looks for a piece of the message. The empty list here pins the
// defaults, among them a seed that counts as not given.
TEST(RunnerOptions, DefaultsAreTheWindowAtDesignSizeWithTheFloatFrameTime) {
    auto r = parseRunnerOptions({});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.frameWidth, 2272);
    EXPECT_EQ(r.options.frameHeight, 1536);
    EXPECT_FALSE(r.options.seedGiven);
    // The float, not the double 1/60 rounded late.
    EXPECT_EQ(r.options.dt, 1.0f / 60);
}

TEST(RunnerOptions, EveryFlagOfTheRunnerSetsItsField) {
    // --replay cannot join this line, because it is refused beside --script, --autoplay, --seed
    // and --dt. --loops and --loop-scene are both here because either one alone is refused. The
    // seed starts with a dash and must still be read as a value, not as the next flag.
    auto r = parseRunnerOptions({"--headless", "--frame-size", "1136x768", "--frames", "120", "--dt", "0.02",
                                 "--seed", "-42", "--writable-dir", "/tmp/w", "--resources", "res", "--script",
                                 "s.txt", "--autoplay", "--no-render", "--log", "l.txt", "--report", "r.json",
                                 "--fullscreen", "--loops", "1000", "--loop-scene", "DeathScene"});
    ASSERT_TRUE(r.ok) << r.error;
    const RunnerOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    // Neither number is the default (2272 and 1536), so a size that was accepted but not stored
    // would show.
    EXPECT_EQ(o.frameWidth, 1136);
    EXPECT_EQ(o.frameHeight, 768);
    EXPECT_TRUE(o.frameSizeGiven);
    EXPECT_EQ(o.frames, 120u);
    // Compared exactly: the text has to become the float nearest 0.02, with no tolerance.
    EXPECT_EQ(o.dt, 0.02f);
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.seed, -42);
    EXPECT_EQ(o.writableDir, "/tmp/w");
    EXPECT_EQ(o.resources, "res");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_TRUE(o.autoplay);
    EXPECT_TRUE(o.noRender);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.reportFile, "r.json");
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.loops, 1000u);
    EXPECT_EQ(o.loopScene, "DeathScene");
}

TEST(RunnerOptions, ReplayAndRecordTakeTheirFiles) {
    // These companions have to stay legal with --replay, unlike the ones listed among the bad
    // lines.
    auto r = parseRunnerOptions({"--headless", "--replay", "run.qmr", "--frames", "10", "--frame-size", "800x600",
                                 "--report", "r.json"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.replay, "run.qmr");
    // The trailing slash is part of the value and must come back unchanged.
    auto w = parseRunnerOptions({"--headless", "--autoplay", "--seed", "3", "--record", "runs/"});
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.options.record, "runs/");
    EXPECT_TRUE(w.options.replay.empty());
}

// Zero has to count as a given value. seedGiven, not the seed's value, says that a seed was asked
// for, and zero frames pass although zero loops are refused.
TEST(RunnerOptions, ZeroFramesAndSeedZeroAreValid) {
    auto r = parseRunnerOptions({"--headless", "--frames", "0", "--seed", "0"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.frames, 0u);
    EXPECT_TRUE(r.options.seedGiven);
    EXPECT_EQ(r.options.seed, 0);
}

struct BadLine {
    std::vector<std::string> args;
    // A short part such as "--frames" only pins which flag is blamed; a longer one also pins the
    // reason.
    const char* messagePart;  // the message must say this much
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const BadLine& c, std::ostream* os) { for (const std::string& a : c.args) *os << "[" << a << "]"; }

// Empty on purpose: TEST_P needs a class that carries the parameter type, and there is no state to
// prepare.
class RunnerOptionsRefuses : public ::testing::TestWithParam<BadLine> {};

TEST_P(RunnerOptionsRefuses, WithAMessageNamingTheProblem) {
    auto r = parseRunnerOptions(GetParam().args);
    EXPECT_FALSE(r.ok);
    // Checking ok alone would also accept a line refused for the wrong reason.
    EXPECT_NE(r.error.find(GetParam().messagePart), std::string::npos) << r.error;
}

// Several cases sit right at an edge: 0.1001 is just over the 0.1 second limit on a frame step,
// 99999999999 is more than 32 bits hold, and "1136X768" differs from a good size only by its
// capital X. In the --log case the next flag must not be swallowed as the file name.
INSTANTIATE_TEST_SUITE_P(
    BadLines, RunnerOptionsRefuses,
    ::testing::Values(
        BadLine{{"--frmes", "10"}, "unknown flag '--frmes'"},
        BadLine{{"--headless", "extra"}, "unknown flag 'extra'"},
        BadLine{{"--frames"}, "--frames needs a value"},
        BadLine{{"--log", "--report", "r.json"}, "--log needs a value"},
        BadLine{{"--frames", "ten"}, "--frames"},
        BadLine{{"--frames", "-5"}, "--frames"},
        BadLine{{"--frames", "12x"}, "--frames"},
        BadLine{{"--frames", "99999999999"}, "--frames"},
        BadLine{{"--frame-size", "1136"}, "--frame-size"},
        BadLine{{"--frame-size", "1136x"}, "--frame-size"},
        BadLine{{"--frame-size", "x768"}, "--frame-size"},
        BadLine{{"--frame-size", "0x768"}, "--frame-size"},
        BadLine{{"--frame-size", "1136x-768"}, "--frame-size"},
        BadLine{{"--frame-size", "1136X768"}, "--frame-size"},
        BadLine{{"--frame-size", "100000x768"}, "--frame-size"},
        BadLine{{"--dt", "0"}, "--dt"},
        BadLine{{"--dt", "-0.01"}, "--dt"},
        BadLine{{"--dt", "nan"}, "--dt"},
        BadLine{{"--dt", "inf"}, "--dt"},
        BadLine{{"--dt", "fast"}, "--dt"},
        BadLine{{"--dt", "100"}, "above the longest frame step"},
        BadLine{{"--dt", "0.1001"}, "above the longest frame step"},
        BadLine{{"--seed", "1.5"}, "--seed"},
        BadLine{{"--seed", ""}, "--seed"},
        BadLine{{"--script", ""}, "--script wants a non-empty value"},
        BadLine{{"--loops", "0", "--loop-scene", "DeathScene"}, "--loops wants a positive"},
        BadLine{{"--loops", "5"}, "--loops and --loop-scene go together"},
        BadLine{{"--loop-scene", "DeathScene"}, "--loops and --loop-scene go together"},
        BadLine{{"--replay", "r.qmr", "--script", "s.txt"}, "cannot go with --script"},
        BadLine{{"--autoplay", "--replay", "r.qmr"}, "cannot go with --autoplay"},
        BadLine{{"--replay", "r.qmr", "--seed", "3"}, "cannot go with --seed"},
        BadLine{{"--replay", "r.qmr", "--dt", "0.02"}, "cannot go with --dt"},
        BadLine{{"--replay"}, "--replay needs a value"},
        BadLine{{"--record", ""}, "--record wants a non-empty value"}));

}  // namespace
