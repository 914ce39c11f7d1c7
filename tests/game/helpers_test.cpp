/*
 * Pins down the exact results of the helpers in `tq`: random numbers, text, angles, atlas names
 * and alignment points. The random tests reseed the process-wide `srand48` stream and compare
 * helper results with raw `lrand48` draws, so the number and order of draws matter as much as the
 * values. The `RunRandom` test nests scopes to show which stream a draw comes from. The last two
 * tests go through a fixture, because atlas names and alignment points depend on the state of the
 * shared director.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Helpers.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

namespace {

TEST(RandInt, EndValuesHaveHalfTheWeightOfInnerValues) {
    // A fixed seed makes the sample the same on each run, so the tolerance below cannot fail by
    // chance.
    srand48(20240601);
    const int draws = 120000;
    int counts[6] = {};
    for (int i = 0; i < draws; i++) {
        int v = tq::RandInt(0, 5);
        // These two checks must stay ahead of the increment: `ASSERT` leaves the test, so a value
        // out of range never indexes `counts`.
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 5);
        counts[v]++;
    }
    // The weights are those of rounding a uniform float to the nearest integer: over a width of 5,
    // the value 0 is hit only from 0 to 0.5 (0.5/5 = 0.1), while 1 is hit from 0.5 to 1.5 (1/5 =
    // 0.2).
    const double want[6] = {0.1, 0.2, 0.2, 0.2, 0.2, 0.1};
    for (int v = 0; v < 6; v++) EXPECT_NEAR(counts[v] / double(draws), want[v], 0.005) << "value " << v;
}

TEST(RandInt, SmallRangesStayInsideTheirEnds) {
    srand48(5);
    int coin[2] = {};
    // Indexed by the face itself, so slots 0 and 7 stay unused.
    int die[8] = {};
    for (int i = 0; i < 20000; i++) {
        int c = tq::RandInt(0, 1);
        ASSERT_TRUE(c == 0 || c == 1) << c;
        coin[c]++;
        int d = tq::RandInt(1, 6);
        ASSERT_GE(d, 1);
        ASSERT_LE(d, 6);
        die[d]++;
    }
    // A range of two values consists of ends only, so the half weights cancel out and the coin is
    // even.
    EXPECT_NEAR(coin[0] / 20000.0, 0.5, 0.02);
    for (int d = 1; d <= 6; d++) EXPECT_GT(die[d], 0) << d;
}

TEST(RandFloat, StaysInRangeAndTakesOneDrawPerCall) {
    srand48(77);
    // Starting at the opposite ends lets the first draws replace both values.
    float lowest = 1, highest = 0;
    for (int i = 0; i < 50000; i++) {
        float f = tq::RandFloat(0, 1);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        float g = tq::RandFloat(-300.5f, -100.0f);
        ASSERT_GE(g, -300.5f);
        ASSERT_LE(g, -100.0f);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);

    // The game's replays rely on each helper call taking exactly one draw of the shared stream.
    srand48(9);
    // The second draw is discarded here because `RandInt` has to consume it below; a helper that
    // took no draw, or two, would shift the stream away from `third`.
    long first = lrand48();
    lrand48();
    long third = lrand48();
    srand48(9);
    // `lrand48` yields 0 to 2^31 - 1, so a range of width 2^31 scales the draw back to itself and
    // exposes the raw number, rounded to float.
    EXPECT_EQ(tq::RandFloat(0, 2147483648.0f), static_cast<float>(first));
    tq::RandInt(0, 5);
    EXPECT_EQ(lrand48(), third);
}

// A run's stream draws what the process stream would after srand48 with the run's seed, leaves the
// process stream where it was, and a scope ends by giving back the stream it replaced.
TEST(RunRandom, DrawsTheSeededSequenceOnItsOwnState) {
    // `srand48` keeps only the low 32 bits of its argument, so the list includes a value above the
    // signed 32-bit range and a negative one.
    const long seeds[] = {0, 6, 2147483647L, 3885475669L, -1};
    for (long seed : seeds) {
        srand48(seed);
        std::vector<long> expected;
        for (int i = 0; i < 50; i++) expected.push_back(lrand48());
        srand48(123);
        long processFirst = lrand48();
        long processSecond = lrand48();
        // Rewound before the run is seeded, so a draw taken from the process stream by
        // `SeedRunRandom` or by the run would show up in the `processFirst` check.
        srand48(123);
        tq::RunRandom run = tq::SeedRunRandom(seed);
        {
            // `run` is declared outside this block so that it outlives the scope holding its
            // address.
            tq::RunRandomScope draws(&run);
            // Stops at 40 of the 50 recorded draws, leaving `expected[40]` to prove later that the
            // inner scopes did not advance this run.
            for (int i = 0; i < 40; i++)
                ASSERT_EQ(tq::RandFloat(0, 2147483648.0f), static_cast<float>(expected[i])) << seed << " draw " << i;
            tq::RunRandom other = tq::SeedRunRandom(seed + 1);
            {
                tq::RunRandomScope inner(&other);
                tq::RandInt(0, 5);
            }
            {
                // A null run selects the process stream, even while nested inside another run's
                // scope.
                tq::RunRandomScope none(nullptr);
                EXPECT_EQ(tq::RandFloat(0, 2147483648.0f), static_cast<float>(processFirst)) << "the process stream did not move";
            }
            EXPECT_EQ(tq::RandFloat(0, 2147483648.0f), static_cast<float>(expected[40])) << "back on the run's stream";
        }
        EXPECT_EQ(tq::RandFloat(0, 2147483648.0f), static_cast<float>(processSecond)) << "back on the process stream";
    }
}


TEST(RandomizeGenerators, SeedIsTruncatedTowardsZero) {
    // The negative seed tells truncation from flooring: -2.7 must seed as -2, not -3.
    for (float seed : {3.9f, -2.7f, 0.5f}) {
        srand48(static_cast<long>(std::trunc(seed)));
        long want = lrand48();
        tq::RandomizeGenerators(seed);
        EXPECT_EQ(lrand48(), want) << seed;
    }
}

TEST(RandDeathTest, RangeWithoutRoomAsserts) {
    // Equal bounds are rejected too, since the condition is strictly `max > min`. The statement
    // runs in a child process, whose error output is matched against the pattern.
    EXPECT_DEATH(tq::RandFloat(1.0f, 1.0f),
                 "Assertion failed: max > min \\(max > min\\), file .*Classes/Helpers.cpp, function RandFloat");
    EXPECT_DEATH(tq::RandInt(5, 2), "Assertion failed: max > min .*function RandInt");
}

TEST(Text, StringFromIntAndStrim) {
    struct IntCase { int value; const char* text; };
    const IntCase ints[] = {{0, "0"}, {-10, "-10"}, {1234567, "1234567"}, {INT_MAX, "2147483647"},
                            {INT_MIN, "-2147483648"}};
    for (const IntCase& c : ints) EXPECT_EQ(tq::StringFromInt(c.value), c.text);

    struct TrimCase { const char* in; const char* out; };
    // Trimming also cuts at the first whitespace after the word, so "  ab cd " gives "ab", and
    // blank input gives an empty string.
    const TrimCase trims[] = {{"", ""}, {" a ", "a"}, {"a b", "a"}, {"  ab cd ", "ab"}, {"\t\nx\n", "x"},
                              {"   ", ""}, {"word", "word"}};
    for (const TrimCase& c : trims) EXPECT_EQ(tq::strim(c.in), c.out) << "[" << c.in << "]";
}

TEST(Angles, UseTheConstantSixPointTwoEightThreeOneEight) {
    EXPECT_EQ(tq::DegToRad(360), 6.28318f);
    // The float nearest to 2π differs from 6.28318f, so swapping in `M_PI` would change results
    // and fail here.
    EXPECT_NE(tq::DegToRad(360), static_cast<float>(2 * M_PI));
    EXPECT_EQ(tq::RadToDeg(6.28318f), 360.0f);
    EXPECT_EQ(tq::DegToRad(0), 0.0f);
    EXPECT_FLOAT_EQ(tq::DegToRad(-90), -1.570795f);
    EXPECT_FLOAT_EQ(tq::RadToDeg(3.14159f), 180.0f);
    EXPECT_EQ(tq::distance(qe::Vec2(1, 2), qe::Vec2(4, 6)), 5.0f);
    EXPECT_EQ(tq::distance(qe::Vec2(-7, 3), qe::Vec2(-7, 3)), 0.0f);
}

// Restores the director's view and content scale factor after each case.
class DirectorHelpersTest : public ::testing::Test {
protected:
    // The director is a singleton that outlives the test, so a factor such as 0.5 would otherwise
    // carry over into later tests.
    void TearDown() override {
        qe::Director::getInstance()->setOpenGLView(nullptr);
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
    }
    void useView(float frameW, float frameH, float designW, float designH,
                 qe::ResolutionPolicy policy = qe::ResolutionPolicy::NoBorder, qe::SafeInsets insets = {}) {
        auto* view = new qe::View("helpers-test");
        view->setFrameSize(frameW, frameH);
        view->setDesignResolutionSize(designW, designH, policy);
        view->setSafeInsets(insets);
        qe::Director::getInstance()->setOpenGLView(view);
        view->release();  // the director holds it now
    }
};

TEST_F(DirectorHelpersTest, AtlasNameFollowsTheContentScaleFactor) {
    struct Case { float factor; const char* atlas; };
    // Only exactly 0.25 and 0.5 select the smaller atlases; 0.3 lies between them and still gives
    // HDR, so the choice is neither a threshold nor the nearest match.
    const Case cases[] = {{0.25f, "xSD.atlas"}, {0.5f, "xHD.atlas"}, {1.0f, "xHDR.atlas"}, {0.3f, "xHDR.atlas"}};
    for (const Case& c : cases) {
        qe::Director::getInstance()->setContentScaleFactor(c.factor);
        EXPECT_EQ(tq::atlasName("x"), c.atlas) << c.factor;
    }
    qe::Director::getInstance()->setContentScaleFactor(0.5f);
    EXPECT_EQ(tq::atlasName("pilli"), "pilliHD.atlas");
}

TEST_F(DirectorHelpersTest, AnchorsFollowTheSafeRectangle) {
    struct Case {
        float frameW, frameH, designW, designH;
        qe::ResolutionPolicy policy;
        qe::SafeInsets insets;
        // Measured from the centre of the visible frame, not of the design. In the notched case
        // the frame spans y from -100 to 1536, centre 718, so the safe bottom at 0 becomes -718
        // and the design centre 768 becomes 50.
        qe::Vec2 centredBottomRight, centredTopLeft, centredCenter;
        // The same anchors in design coordinates. In the notched case 600 points show on either
        // side and 100 are covered, so left is -500 and right 2272 + 500 = 2772.
        qe::Vec2 absBottomRight, absTopLeft, absCenter, absBottom;
    };
    const auto crop = qe::ResolutionPolicy::NoBorder, expand = qe::ResolutionPolicy::Expand;
    const Case cases[] = {
        {1136, 640, 1136, 640, crop, {}, {568, -320}, {-568, 320}, {0, 0}, {1136, 0}, {0, 640}, {568, 320}, {568, 0}},
        // A 1920x1080 screen on the 2272x1536 design: visible 2272x1278 from (0, 129).
        {1920, 1080, 2272, 1536, crop, {}, {1136, -639}, {-1136, 639}, {0, 0},
         {2272, 129}, {0, 1407}, {1136, 768}, {1136, 129}},
        // Notches of 100 pixels left and right and a home bar of 100 at the bottom: the design area is
        // fitted into the 3272x1536 left clear (scale 1), the frame shows 600 points left of it and 100
        // below it, and the anchors keep 100 points in from the frame's covered edges.
        {3472, 1636, 2272, 1536, expand, {0, 100, 100, 100}, {1636, -718}, {-1636, 818}, {0, 50},
         {2772, 0}, {-500, 1536}, {1136, 768}, {1136, 0}},
    };
    for (const Case& c : cases) {
        useView(c.frameW, c.frameH, c.designW, c.designH, c.policy, c.insets);
        tq::AlignPoints centred = tq::GetAlignPoints();
        EXPECT_EQ(centred.bottomRight, c.centredBottomRight);
        EXPECT_EQ(centred.topLeft, c.centredTopLeft);
        EXPECT_EQ(centred.center, c.centredCenter);
        // Edge midpoints combine one coordinate of the centre with one of a corner, so the table
        // need not list them.
        EXPECT_EQ(centred.top, qe::Vec2(c.centredCenter.x, c.centredTopLeft.y));
        EXPECT_EQ(centred.left, qe::Vec2(c.centredTopLeft.x, c.centredCenter.y));

        tq::AlignPoints abs = tq::GetAlignPointsNonMenu();
        EXPECT_EQ(abs.bottomRight, c.absBottomRight);
        EXPECT_EQ(abs.topLeft, c.absTopLeft);
        EXPECT_EQ(abs.center, c.absCenter);
        EXPECT_EQ(abs.bottom, c.absBottom);
        EXPECT_EQ(abs.topRight, qe::Vec2(c.absBottomRight.x, c.absTopLeft.y));
        EXPECT_EQ(abs.bottomLeft, qe::Vec2(c.absTopLeft.x, c.absBottomRight.y));
        EXPECT_EQ(abs.right, qe::Vec2(c.absBottomRight.x, c.absCenter.y));
        EXPECT_EQ(abs.left, qe::Vec2(c.absTopLeft.x, c.absCenter.y));
        EXPECT_EQ(abs.top, qe::Vec2(c.absCenter.x, c.absTopLeft.y));
    }
}

}  // namespace
