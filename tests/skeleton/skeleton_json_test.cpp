// Reading skeleton and atlas JSON: defaults, bad text and bad references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/gfx/ImageIO.h"

#include "skeleton/SkeletonJson.h"
#include "skeleton/SkeletonState.h"
#include "skeleton/TextureAtlas.h"
#include "skeleton_test_support.h"

using qe::parseSkeletonJson;
using qe::SkeletonData;

// Each field is left out where its default can be seen: parent, scale, colour, region, duration
// and curve.
TEST(SkeletonJson, MissingFieldsTakeTheirDefaults) {
    SkeletonData d = parseSkeletonJson(R"({
        "bones": [ { "name": "root" }, { "name": "b", "parent": "root" } ],
        "slots": [ { "name": "s", "bone": "b", "attachment": "a" } ],
        "skins": { "default": { "s": { "a": { "width": 3, "height": 4 } } } },
        "animations": { "go": { "bones": { "b": { "rotate": [ { "angle": 5 }, { "time": 0.7, "angle": 9 } ] } } } }
    })", "t.json");
    ASSERT_EQ(d.bones.size(), 2u);
    // Parents are stored as indexes into bones, with -1 for the root, which has none.
    EXPECT_EQ(d.bones[0].parent, -1);
    EXPECT_EQ(d.bones[1].parent, 0);
    EXPECT_EQ(d.bones[1].scaleX, 1.0f);
    EXPECT_EQ(d.bones[1].scaleY, 1.0f);
    ASSERT_EQ(d.slots.size(), 1u);
    EXPECT_EQ(d.slots[0].color.a, 1.0f);
    ASSERT_EQ(d.attachments.size(), 1u);
    EXPECT_EQ(d.attachments[0].region, "a") << "the region defaults to the attachment name";
    EXPECT_EQ(d.attachments[0].scaleX, 1.0f);
    ASSERT_EQ(d.animations.size(), 1u);
    EXPECT_FLOAT_EQ(d.animations[0].duration, 0.7f) << "no duration: the last key's time";
    // An animation's bones list holds only the bones it moves, so index 0 here is "b" and not the
    // root.
    EXPECT_EQ(d.animations[0].bones[0].keys[0].curve, qe::CurveType::Linear);
}

// Covers empty and cut-off text, and valid JSON whose top level is not an object. The last text
// breaks off after a complete bone: even that bone must not survive, as a skeleton is read whole
// or left empty.
TEST(SkeletonJson, MalformedTextGivesAnEmptySkeletonAndOneLine) {
    const char* texts[] = {"", "{", "[1, 2]", "null", "\"bones\"", "{\"bones\": [ {\"name\": \"root\" } "};
    for (const char* text : texts) {
        // A new capture for each text, so the count of one below is not disturbed by the previous
        // text's warning.
        sktest::LogCapture log;
        SkeletonData d = parseSkeletonJson(text, "broken.json");
        EXPECT_TRUE(d.empty()) << text;
        EXPECT_TRUE(d.slots.empty()) << text;
        // The default skin exists even in an empty skeleton, so skins[0] can be used without a
        // check.
        ASSERT_EQ(d.skins.size(), 1u) << text;
        EXPECT_EQ(d.skins[0].name, "default");
        EXPECT_EQ(log.countContaining("WARNING: SKELETON: broken.json"), 1) << text;
    }
}

// One document with ten separate faults. Each must cost only its own entry or field and be logged
// once, while everything around it is still read.
TEST(SkeletonJson, BadEntriesAreLoggedAndLeftOutOrDefaulted) {
    sktest::LogCapture log;
    SkeletonData d = parseSkeletonJson(R"({
        "bones": [ { "name": "root" }, { "name": "early", "parent": "late", "x": "far" }, { "name": "late", "y": 1e300, "x": [ 1 ] } ],
        "slots": [ { "name": "lost", "bone": "ghost" }, { "name": "s", "bone": "late", "color": "zz00zz00" } ],
        "skins": { "default": { "nowhere": { "a": { "width": 1, "height": 1 } } } },
        "animations": {
            "go": {
                "bones": { "ghost": { "rotate": [ { "time": 0, "angle": 1 } ] },
                           "late": { "rotate": [ { "time": 0, "angle": 0, "curve": "wobbly" }, { "time": 1, "angle": 10 } ] } },
                "slots": { "phantom": { "attachment": [ { "time": 0, "name": "x" } ] } }
            }
        }
    })", "bad.json");
    ASSERT_EQ(d.bones.size(), 3u);
    EXPECT_EQ(d.bones[1].parent, 0) << "a parent listed later is unknown: the root is used";
    EXPECT_EQ(d.bones[1].x, 0.0f);
    EXPECT_EQ(d.bones[2].x, 0.0f);
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38, so the field falls
    // back to 0.
    EXPECT_EQ(d.bones[2].y, 0.0f) << "too large for a float";
    ASSERT_EQ(d.slots.size(), 1u) << "the slot on an unknown bone is left out";
    // With "lost" gone, "s" moves up to index 0: slot indexes count the slots kept, not those
    // listed.
    EXPECT_EQ(d.slots[0].name, "s");
    // A colour that is not hexadecimal leaves the slot at its default, full intensity.
    EXPECT_EQ(d.slots[0].color.r, 1.0f);
    // The only attachment belongs to a slot that does not exist, so it is dropped along with it.
    EXPECT_TRUE(d.attachments.empty());
    ASSERT_EQ(d.animations.size(), 1u);
    // Only the timeline of "late" remains. Its unknown curve name costs neither the key nor the
    // timeline: the key becomes linear.
    ASSERT_EQ(d.animations[0].bones.size(), 1u);
    EXPECT_EQ(d.animations[0].bones[0].keys[0].curve, qe::CurveType::Linear);
    EXPECT_TRUE(d.animations[0].attachments.empty());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    for (const std::string& line : log.lines) EXPECT_EQ(line.rfind("WARNING: SKELETON: bad.json: ", 0), 0u) << line;
    // Both texts of a pair must occur in the same line. The second is needed because "animation
    // 'go'" and "bone 'late'" each begin two different complaints.
    const std::pair<const char*, const char*> mentioned[] = {
        {"unknown or later parent", "'late'"},   {"bone 'early'", "'x' is not a number"},
        {"bone 'late'", "'y' is not a finite"},  {"slot 'lost'", "'ghost'"},
        {"slot 's'", "zz00zz00"},                {"skin 'default'", "'nowhere'"},
        {"animation 'go'", "bone 'ghost'"},      {"unknown curve", "'wobbly'"},
        {"animation 'go'", "slot 'phantom'"}, {"bone 'late'", "'x' is not a number"},
    };
    for (const auto& [where, what] : mentioned) EXPECT_EQ(log.countContaining(where, what), 1) << where << " " << what;
}

// The keys are listed as time 1, then time 0. Sorted, they run from 0 to 90 degrees over one
// second, so half a second gives 45.
TEST(SkeletonJson, KeysOutOfOrderAreSortedBeforeSampling) {
    SkeletonData parsed = parseSkeletonJson(R"({
        "bones": [ { "name": "root" } ],
        "animations": { "spin": { "bones": { "root": { "rotate": [ { "time": 1, "angle": 90 }, { "time": 0, "angle": 0 } ] } } } }
    })", "unsorted.json");
    // The state shares ownership of a copy, so parsed can still be inspected after the update.
    qe::SkeletonState s(std::make_shared<const SkeletonData>(parsed));
    s.setAnimation(0, "spin", false);
    s.update(0.5f);
    EXPECT_NEAR(s.findBone("root")->rotation, 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(parsed.animations[0].duration, 1.0f);
}

TEST(SkeletonJson, AttachmentTransformPlacesTheQuadInBoneSpace) {
    // The open hand of the fixture: offset x 1, rotated 90 degrees; its local +x maps to bone +y.
    const qe::SkeletonData& d = *sktest::armData();
    int hand = d.findSlot("hand");
    // Lookup goes by index: slot name to slot, attachment name to a name index within that slot,
    // and the skin turns the pair into a position in attachments.
    const qe::RegionAttachment& open = d.attachments[d.skins[0].find(hand, d.findAttachmentName(hand, "open"))];
    // Worked through: (3, 0) turned by 90 degrees is (0, 3), and adding the offset (1, 0) gives
    // (1, 3). Applying the offset before the rotation would give (0, 4) instead.
    qe::Vec2 p = open.local.apply(qe::Vec2(3, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
}

TEST(SkeletonAtlasJson, RegionsAreReadAndBadOnesLeftOut) {
    sktest::LogCapture log;
    // Four of the five rectangles are unusable: one has no width, one starts at a negative x, and
    // two hold numbers no int can store.
    qe::TextureAtlas atlas = qe::TextureAtlas::fromJson(R"({ "page": "p.png", "regions": {
        "good": { "x": 2, "y": 3, "w": 4, "h": 5 },
        "flat": { "x": 0, "y": 0, "w": 0, "h": 5 },
        "odd": { "x": -1, "y": 0, "w": 2, "h": 2 },
        "huge": { "x": 1e30, "y": 0, "w": 2, "h": 2 },
        "wide": { "x": 0, "y": 0, "w": 3e9, "h": 2 } } })", "a.atlas");
    EXPECT_EQ(atlas.pageName(), "p.png");
    ASSERT_EQ(atlas.regions().size(), 1u);
    const qe::AtlasRegion* good = atlas.findRegion("good");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->x, 2);
    EXPECT_EQ(good->y, 3);
    EXPECT_EQ(good->w, 4);
    EXPECT_EQ(good->h, 5);
    EXPECT_EQ(atlas.findRegion("flat"), nullptr);
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: a.atlas", "'flat'"), 1);
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: a.atlas", "'odd'"), 1);
    // Beyond the int range: refused, never cast.
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: a.atlas", "'huge' has a bad rectangle"), 1);
    // 3e9 is above the largest 32-bit int, 2147483647. Converting such a value is undefined in
    // C++, so the range has to be checked on the floating-point number first.
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: a.atlas", "'wide' has a bad rectangle"), 1);

    // Text that is not JSON gives an atlas without regions and a single warning, not an exception.
    qe::TextureAtlas broken = qe::TextureAtlas::fromJson("{ regions", "b.atlas");
    EXPECT_TRUE(broken.regions().empty());
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: b.atlas"), 1);
}

// Regions are checked against the page once it is loaded: one lying past its right or bottom edge
// is left out (one line names the atlas, the page's size and the first such region), the rest kept.
TEST(SkeletonAtlasJson, RegionsOutsideTheirPageAreLeftOutWhenThePageLoads) {
    // An array and not a pointer to a literal, since mkdtemp writes the final name into it. The
    // slash added below matters because file names are simply appended to dir.
    char tmpl[] = "/tmp/qm-atlas-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    std::vector<uint8_t> rgba(size_t(16) * 8 * 4, 255);
    ASSERT_TRUE(qe::writePng(dir + "page16x8.png", rgba.data(), 16, 8, true));
    sktest::LogCapture log;
    // On the 16x8 page "right" ends at 10 + 7 = 17 and "below" at 7 + 2 = 9, each one pixel too
    // far. "whole" ends exactly at 16 and 8, which still counts as inside.
    qe::TextureAtlas atlas = qe::TextureAtlas::fromJson(R"({ "page": "page16x8.png", "regions": {
        "whole": { "x": 0, "y": 0, "w": 16, "h": 8 },
        "right": { "x": 10, "y": 0, "w": 7, "h": 2 },
        "below": { "x": 0, "y": 7, "w": 2, "h": 2 },
        "far": { "x": 4000, "y": 4000, "w": 2, "h": 2 } } })", "off.atlas");
    EXPECT_EQ(atlas.regions().size(), 4u) << "not known to be outside before the page is read";
    ASSERT_TRUE(atlas.loadPage(dir));
    ASSERT_EQ(atlas.regions().size(), 1u);
    // Lookup by name must still work after its neighbours have been removed.
    EXPECT_NE(atlas.findRegion("whole"), nullptr);
    // Three regions are dropped but share one line, so a wrong page does not flood the log.
    EXPECT_EQ(log.countContaining("WARNING: SKELETON: off.atlas: 3 region(s) outside the 16x8 page 'page16x8.png'"),
              1) << (log.lines.empty() ? "" : log.lines[0]);
    std::filesystem::remove_all(dir);
}

