/*
 * Checks the property list reader by two routes: data files go through loadPlist, and XML held in
 * strings goes through parsePlist. Each route gives a status and a tree of values, and the tests
 * look at the status before they walk the tree. Leaves are read through conversions such as asInt,
 * asFloat and asPoint, so much of the checking is about what those give for odd text or the wrong
 * kind of value. Where a warning matters, a LogCapture is alive around the call and its lines are
 * compared.
 */
#include <gtest/gtest.h>

#include "base_test_support.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"

namespace {

using qe::PlistStatus;

// The resource root belongs to the one shared FileUtils, so a change would leak into later tests
// of the same process. googletest runs TearDown even when an ASSERT ends the test body early, so
// the old root comes back in that case too.
class PlistTest : public ::testing::Test {
protected:
    std::string savedRoot;
    void SetUp() override {
        // The old root has to be read before the next line overwrites it.
        savedRoot = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(QM_TEST_DATA);
    }
    void TearDown() override { qe::FileUtils::getInstance().setResourceRoot(savedRoot); }
};

TEST_F(PlistTest, LeavesKeepTheirTextAndConvertWhateverTagTheyCameIn) {
    qe::PlistResult r = qe::loadPlist("base_leaves.plist");
    ASSERT_EQ(r.status, PlistStatus::Ok);
    const qe::PlistValue& root = r.root;
    ASSERT_TRUE(root.isDict());

    EXPECT_EQ(root["intAsString"].asInt(), 12);
    EXPECT_FLOAT_EQ(root["intAsString"].asFloat(), 12.0f);
    EXPECT_FLOAT_EQ(root["realAsInteger"].asFloat(), 7.0f);
    EXPECT_EQ(root["truncated"].asInt(), 3);  // leading digits only
    // The same leaf gives 3 as an integer and 3.75 as a float, so asking for one does not spoil
    // the other.
    EXPECT_FLOAT_EQ(root["truncated"].asFloat(), 3.75f);
    EXPECT_EQ(root["negative"].asInt(), -42);
    EXPECT_EQ(root["metadata"]["format"].asInt(), 1);
    EXPECT_FLOAT_EQ(root["metadata"]["ptm_ratio"].asFloat(), 500.5f);
    EXPECT_EQ(root["anchor"].asPoint(), qe::Vec2(0.5f, -0.25f));
    EXPECT_EQ(root["rect"].asRect(), qe::Rect(2, 4, 30, 40));
    EXPECT_TRUE(root["yes"].asBool());
    EXPECT_EQ(root["yes"].asInt(), 1);
    EXPECT_FALSE(root["no"].asBool());
    EXPECT_EQ(root["when"].asString(), "2015-06-01T12:00:00Z");
    EXPECT_EQ(root["blob"].asString(), "AAEC");
    // The type still tells which tag the leaf came in, although asFloat read the same leaf as 7.0
    // above.
    EXPECT_EQ(root["realAsInteger"].type(), qe::PlistValue::Type::Integer);
}

TEST_F(PlistTest, NestedContainersKeepTheirOrder) {
    qe::PlistResult r = qe::loadPlist("base_leaves.plist");
    ASSERT_TRUE(r.ok());
    const qe::PlistValue& fixtures = r.root["fixtures"];
    ASSERT_TRUE(fixtures.isArray());
    // This has to be an ASSERT, because the lines below index elements 0 and 1 without a check of
    // their own.
    ASSERT_EQ(fixtures.size(), 2u);
    EXPECT_EQ(fixtures.asArray()[0]["fixture_type"].asString(), "POLYGON");
    EXPECT_EQ(fixtures.asArray()[1].asInt(), 5);
    // The path runs from the first fixture to its list of polygons, then to the first polygon,
    // which is itself an array of points. The reference points into r, so r must stay alive while
    // piece is used.
    const auto& piece = fixtures.asArray()[0]["polygons"].asArray().at(0).asArray();
    ASSERT_EQ(piece.size(), 3u);
    EXPECT_EQ(piece[1].asPoint(), qe::Vec2(10, 0));
    EXPECT_EQ(piece[2].asPoint(), qe::Vec2(10, 10));
}

TEST_F(PlistTest, AbsentMembersAndWrongKindsGiveNeutralValues) {
    qe::PlistResult r = qe::loadPlist("base_leaves.plist");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.root["nothing"].isNull());
    EXPECT_FALSE(r.root.has("nothing"));
    // Looking up a member of a null value gives null again, so a chain of lookups needs no test at
    // each step.
    EXPECT_TRUE(r.root["nothing"]["deeper"].isNull());
    EXPECT_EQ(r.root["metadata"].asInt(), 0);  // a dictionary is no number
    EXPECT_TRUE(r.root["anchor"].asArray().empty());
    EXPECT_EQ(r.root["fixtures"]["x"].size(), 0u);  // an array is no dictionary
}

// A point is taken whole or not at all: "{1,}" gives the default point, not one with x = 1.
TEST(PlistPoint, MalformedPointsGiveZero) {
    const char* bad[] = {"", "{1,2", "1,2}", "{,2}", "{1;2}", "{1,}", "{a,b}"};
    for (const char* text : bad) {
        EXPECT_EQ(qe::PlistValue::leaf(qe::PlistValue::Type::String, text).asPoint(), qe::Vec2()) << text;
    }
    EXPECT_EQ(qe::PlistValue::leaf(qe::PlistValue::Type::String, "{ 3 , -4 }").asPoint(), qe::Vec2(3, -4));
    // The second pair has no second number, so the good first pair is dropped as well and no
    // half-filled rectangle comes out.
    EXPECT_EQ(qe::PlistValue::leaf(qe::PlistValue::Type::String, "{{1,2},{3}}").asRect(), qe::Rect());
}

TEST_F(PlistTest, MissingEmptyAndMalformedFilesAreToldApart) {
    // A null logged means that the load must stay silent. Only the two Ok rows expect a dictionary
    // as root, while a size of 0 is expected in every row.
    struct Case {
        const char* name;
        PlistStatus status;
        bool emptyDict;
        const char* logged;
    };
    const Case cases[] = {
        {"base_no_such.plist", PlistStatus::Missing, false, "WARNING: PLIST: file not found: base_no_such.plist"},
        {"base_empty.plist", PlistStatus::Ok, true, nullptr},
        {"base_empty_dict.plist", PlistStatus::Ok, true, nullptr},
        {"base_malformed.plist", PlistStatus::Malformed, false, "WARNING: PLIST: malformed file base_malformed.plist"},
    };
    for (const Case& c : cases) {
        // A new capture for each case starts with no lines, so the counts below belong to this
        // load alone.
        basetest::LogCapture capture;
        qe::PlistResult r = qe::loadPlist(c.name);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.root.isDict(), c.emptyDict) << c.name;
        EXPECT_EQ(r.root.size(), 0u) << c.name;
        if (c.logged) {
            ASSERT_EQ(capture.lines.size(), 1u) << c.name;
            // With a start position of 0, rfind can match only at the very beginning, so this
            // tests the prefix and leaves the rest of the line open.
            EXPECT_EQ(capture.lines[0].rfind(c.logged, 0), 0u) << capture.lines[0];
        } else {
            EXPECT_TRUE(capture.lines.empty()) << c.name;
        }
    }
}

TEST(PlistParse, StructuralFaultsAreMalformed) {
    const char* bad[] = {
        "<plist><dict><key>a</key></dict></plist>",                          // key without value
        "<plist><dict><integer>1</integer></dict></plist>",                 // value without key
        "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",      // two keys in a row
        "<html><body/></html>",                                             // no property list
        "<plist><dict>",                                                    // cut short
    };
    for (const char* xml : bad) {
        basetest::LogCapture capture;
        EXPECT_EQ(qe::parsePlist(xml, "inline").status, PlistStatus::Malformed) << xml;
        EXPECT_EQ(capture.countContaining("WARNING: PLIST: malformed file inline"), 1) << xml;
    }
    // The root may be an array as well as a dictionary.
    qe::PlistResult arrayRoot = qe::parsePlist("<plist><array><real>1.5</real></array></plist>", "inline");
    ASSERT_TRUE(arrayRoot.ok());
    EXPECT_FLOAT_EQ(arrayRoot.root.asArray().at(0).asFloat(), 1.5f);
}

// For depth 2 this gives <plist><array><array><integer>7</integer></array></array></plist>. The
// depth counts arrays only, not the plist tag or the integer.
std::string nestedArrays(int depth) {
    std::string xml = "<plist>";
    for (int i = 0; i < depth; ++i) xml += "<array>";
    xml += "<integer>7</integer>";
    for (int i = 0; i < depth; ++i) xml += "</array>";
    return xml + "</plist>";
}

TEST(PlistParse, NestingIsReadTo64LevelsAndRefusedBeyond) {
    qe::PlistResult deepest = qe::parsePlist(nestedArrays(64), "inline");
    ASSERT_TRUE(deepest.ok());
    const qe::PlistValue* v = &deepest.root;
    // The root is already level 1, so 63 steps lead to the array at level 64, whose first element
    // is the 7.
    for (int i = 1; i < 64; ++i) v = &v->asArray().at(0);
    EXPECT_EQ(v->asArray().at(0).asInt(), 7);

    // 100,000 levels would exhaust the stack of a recursive reader; they are refused with one line.
    for (int depth : {65, 100000}) {
        basetest::LogCapture capture;
        EXPECT_EQ(qe::parsePlist(nestedArrays(depth), "inline").status, PlistStatus::Malformed) << depth;
        EXPECT_EQ(capture.countContaining("WARNING: PLIST: malformed file inline: containers nested deeper than 64"),
                  1)
            << depth;
        // The whole refusal may log one line, so a reader that warned again at each level on its
        // way out would fail here.
        EXPECT_EQ(capture.lines.size(), 1u) << depth;
    }
}

TEST(PlistValueConversion, IntegersBeyondTheIntRangeSaturate) {
    using T = qe::PlistValue::Type;
    // This number does not fit into 64 bits either, so reading it into a wider integer first and
    // clamping afterwards is not enough unless that first step saturates too.
    EXPECT_EQ(qe::PlistValue::leaf(T::Integer, "99999999999999999999").asInt(), 2147483647);
    // This is minus 2 to the 32nd, whose low 32 bits are all zero: plain narrowing would give 0
    // instead of the smallest int. The expected value is written as a subtraction because
    // 2147483648 is no int literal where int has 32 bits.
    EXPECT_EQ(qe::PlistValue::leaf(T::Integer, "-4294967296").asInt(), -2147483647 - 1);
    EXPECT_EQ(qe::PlistValue::leaf(T::Integer, "2147483647").asInt(), 2147483647);
}

}  // namespace
