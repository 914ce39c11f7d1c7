// Every asset name the game uses resolves at each tier through the start-up search paths, and the
// files hold what the code will ask of them: sheets their frames, skeletons only regions of their
// own atlas, the layout its named children, the shape file convex pieces Box2D accepts.
// Only FileUtils and the plist loader are used, so this does not wait for the loaders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"

namespace {

using nlohmann::json;

// The folder name doubles as the suffix of the skeleton atlas files, and scale is the tier's pixel
// size relative to HDR.
struct Tier {
    const char* folder;
    float scale;
};

// One line of the manifest. What args means depends on kind: frame names for a sheet, key=value
// words for a skeleton, widget names for a layout, body names for the shape file.
struct Entry {
    std::string kind;
    std::string name;
    std::vector<std::string> args;
};

// A manifest that cannot be opened gives an empty list rather than an error; the entry count in
// EveryListedNameResolvesToAFile is what turns that into a failure.
std::vector<Entry> readNames() {
    std::ifstream in(std::string(QM_TEST_DATA) + "/asset_names.txt");
    std::vector<Entry> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Entry e;
        // Words are split at whitespace, so no name in the manifest can contain a space.
        words >> e.kind >> e.name;
        for (std::string w; words >> w;) e.args.push_back(w);
        out.push_back(e);
    }
    return out;
}

// Reads the manifest afresh on each call and keeps its order.
std::vector<Entry> entriesOf(const std::string& kind) {
    std::vector<Entry> out;
    for (const Entry& e : readNames())
        if (e.kind == kind) out.push_back(e);
    return out;
}

// Empty pieces and a lone "-" are dropped, so "a,,b" gives a and b, while "-" gives an empty list.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep))
        if (!part.empty() && part != "-") out.push_back(part);
    return out;
}

// With key "anims", the word "anims=walk,run" gives "walk,run". An absent key gives "", which
// split() turns into no names, so the loops over it do nothing.
std::string argValue(const Entry& e, const std::string& key) {
    // rfind from position 0 can match only at the start of the word, so a key occurring later in
    // it does not count.
    for (const std::string& a : e.args)
        if (a.rfind(key + "=", 0) == 0) return a.substr(key.size() + 1);
    return "";
}

// Width and height from a PNG's header; (0, 0) when the file is no PNG.
std::pair<int, int> pngSize(const std::string& path) {
    // The width sits in bytes 16 to 19 and the height in 20 to 23, hence the minimum of 24 bytes
    // before anything is read.
    std::vector<uint8_t> d;
    if (!qe::FileUtils::getInstance().getData(path, d) || d.size() < 24 || d[1] != 'P' || d[2] != 'N' || d[3] != 'G')
        return {0, 0};
    // PNG stores its integers big-endian: bytes 00 00 08 00 give 8 << 8 = 2048.
    auto be = [&](size_t i) { return int(d[i]) << 24 | int(d[i + 1]) << 16 | int(d[i + 2]) << 8 | int(d[i + 3]); };
    return {be(16), be(20)};
}

// Malformed text yields a discarded value instead of an exception. is_object() is false for it, so
// callers test that before they index.
json readJson(const std::string& name) {
    std::string text = qe::FileUtils::getInstance().getStringFromFile(name);
    return json::parse(text, nullptr, false);
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// All four conversions must succeed: "{{2,4},{30,16}}" is accepted, while "{{2,4},{30.5,16}}"
// stops at the point after three numbers and is refused.
bool parseRect(const std::string& s, Rect& r) {
    return std::sscanf(s.c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) == 4;
}

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const Tier& c, std::ostream* os) { *os << c.folder; }

// Runs each TEST_P once per tier, with file lookup set up for that tier alone.
class AssetsAtTier : public ::testing::TestWithParam<Tier> {
protected:
    void SetUp() override {
        auto& fu = qe::FileUtils::getInstance();
        // FileUtils is one shared instance, so paths left by an earlier test could let a name
        // resolve in another tier's folder and hide a missing file.
        fu.clearSearchPaths();
        fu.setResourceRoot(QM_RESOURCES);
        std::string tier = GetParam().folder;
        for (const std::string& p : {tier, tier + "/atlas", std::string("spine"), std::string("particles"),
                                     std::string("UI"), std::string("audio")})
            fu.addSearchPath(p);
    }
    std::string resolve(const std::string& name) { return qe::FileUtils::getInstance().fullPathForFilename(name); }
    // A skeleton "hero" at the HD tier uses "heroHD.atlas"; its .json carries no tier suffix.
    std::string atlasName(const std::string& skeleton) { return skeleton + GetParam().folder + ".atlas"; }
};

TEST_P(AssetsAtTier, EveryListedNameResolvesToAFile) {
    std::vector<Entry> all = readNames();
    // Guards against passing without checking anything, since the loop below does nothing for an
    // empty list.
    ASSERT_GT(all.size(), 50u) << "tests/data/asset_names.txt is missing or truncated";
    for (const Entry& e : all) {
        // Skeletons are listed without an extension because one name stands for two files, the
        // .json and the tier's .atlas; other kinds are listed by their full file name.
        std::string name = e.kind == "skeleton" ? e.name + ".json" : e.name;
        EXPECT_FALSE(resolve(name).empty()) << e.kind << " " << name;
        if (e.kind == "skeleton") {
            EXPECT_FALSE(resolve(atlasName(e.name)).empty()) << atlasName(e.name);
        }
    }
}

// Frames keep their size in points at every tier, stay inside their picture and are all present.
TEST_P(AssetsAtTier, SheetsHoldTheirFramesInsideTheirPicture) {
    const float scale = GetParam().scale;
    // Lives across all sheets, so a frame name repeated in a later sheet fails as well as one
    // repeated in the same sheet.
    std::set<std::string> seen;
    for (const Entry& sheet : entriesOf("sheet")) {
        qe::PlistResult p = qe::loadPlist(sheet.name);
        ASSERT_TRUE(p.ok()) << sheet.name;
        std::string texture = p.root["texture"].asString();
        std::pair<int, int> page = pngSize(resolve(texture));
        ASSERT_GT(page.first, 0) << sheet.name << ": texture " << texture;
        // The page limit shrinks with the tier: 4096 pixels at HDR, 2048 at HD and 1024 at SD.
        EXPECT_LE(page.first, 4096 * scale) << sheet.name;
        EXPECT_LE(page.second, 4096 * scale) << sheet.name;
        const qe::PlistValue& frames = p.root["frames"];
        // Equal counts, together with the has() test on each distinct listed name below, make the
        // sheet and the manifest hold the same set of frames.
        EXPECT_EQ(frames.size(), sheet.args.size()) << sheet.name << " holds frames the manifest does not list";
        for (const std::string& f : sheet.args) {
            SCOPED_TRACE(sheet.name + " / " + f);
            EXPECT_TRUE(seen.insert(f).second) << "frame name used by two sheets";
            ASSERT_TRUE(frames.has(f));
            Rect r;
            ASSERT_TRUE(parseRect(frames[f]["rect"].asString(), r));
            // A frame that names its own texture has its rectangle in that picture, so the bounds
            // come from there and not from the page.
            std::pair<int, int> pic = page;
            if (frames[f].has("texture")) pic = pngSize(resolve(frames[f]["texture"].asString()));
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= pic.first && r.y + r.h <= pic.second);
            // The source size must equal the rectangle, so a frame of 30 by 16 pixels has to say
            // "{30,16}"; a frame trimmed of its empty border would fail.
            EXPECT_EQ(frames[f]["sourceSize"].asString(), "{" + std::to_string(r.w) + "," + std::to_string(r.h) + "}");
        }
    }
}

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. The v > 0 test also
// refuses the 0 that pngSize gives for an unreadable picture.
bool isPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Two frames closer than the packer's 2-pixel padding bleed into each other under linear filtering.
bool keepPaddingApart(const Rect& a, const Rect& b) {
    const int pad = 2;
    // A gap along one axis is enough. If a starts at x 0 and is 10 wide, b may start at x 12; at x
    // 11 the pair passes only if it is 2 pixels apart vertically or b ends far enough to the left.
    return a.x + a.w + pad <= b.x || b.x + b.w + pad <= a.x || a.y + a.h + pad <= b.y || b.y + b.h + pad <= a.y;
}

void expectPaddedApart(const std::string& picture, const std::vector<std::pair<std::string, Rect>>& rects) {
    // Starting j after i visits each pair once and never compares a rectangle with itself.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_TRUE(keepPaddingApart(rects[i].second, rects[j].second))
                << picture << ": " << rects[i].first << " and " << rects[j].first << " overlap or touch";
}

// Pages are cut to fit their frames: sides stay multiples of 4 and frames keep their padding.
// A frame with a picture of its own is scrolled with repeat wrapping, which needs a power of two.
TEST_P(AssetsAtTier, PagesKeepFramesPaddedApartAndOwnPicturesPowerOfTwo) {
    for (const Entry& sheet : entriesOf("sheet")) {
        qe::PlistResult p = qe::loadPlist(sheet.name);
        ASSERT_TRUE(p.ok()) << sheet.name;
        std::pair<int, int> page = pngSize(resolve(p.root["texture"].asString()));
        EXPECT_TRUE(page.first % 4 == 0 && page.second % 4 == 0) << sheet.name << " " << page.first << "x" << page.second;
        std::vector<std::pair<std::string, Rect>> onPage;
        for (const std::string& f : sheet.args) {
            const qe::PlistValue& frame = p.root["frames"][f];
            Rect r;
            ASSERT_TRUE(parseRect(frame["rect"].asString(), r)) << f;
            // Frames with their own picture stay out of the list: their coordinates belong to
            // another image and would show up as false overlaps on the page.
            if (!frame.has("texture")) {
                onPage.emplace_back(f, r);
                continue;
            }
            std::pair<int, int> own = pngSize(resolve(frame["texture"].asString()));
            EXPECT_TRUE(isPow2(own.first) && isPow2(own.second)) << f << " " << own.first << "x" << own.second;
        }
        expectPaddedApart(sheet.name, onPage);
    }
    // Skeleton atlases follow the same page rules, but keep their rectangles as JSON numbers
    // instead of plist strings.
    for (const Entry& e : entriesOf("skeleton")) {
        json atlas = readJson(atlasName(e.name));
        ASSERT_TRUE(atlas.is_object()) << e.name;
        std::pair<int, int> page = pngSize(resolve(atlas.value("page", "")));
        EXPECT_TRUE(page.first % 4 == 0 && page.second % 4 == 0) << e.name << " " << page.first << "x" << page.second;
        std::vector<std::pair<std::string, Rect>> regions;
        for (auto& [name, r] : atlas["regions"].items())
            regions.emplace_back(name, Rect{r["x"].get<int>(), r["y"].get<int>(), r["w"].get<int>(), r["h"].get<int>()});
        expectPaddedApart(atlasName(e.name), regions);
    }
}

// Points, not pixels, must agree between tiers: compare each frame with its full-tier size.
TEST_P(AssetsAtTier, FramesShowTheSameSizeInPointsAsAtTheFullTier) {
    const Tier tier = GetParam();
    for (const Entry& sheet : entriesOf("sheet")) {
        // The path names the HDR folder outright, because the bare sheet name would find the
        // current tier's copy. At the HDR tier the sheet is therefore compared with itself.
        std::string full = std::string(QM_RESOURCES) + "/HDR/" + sheet.name;
        qe::PlistResult hdr = qe::loadPlist(full);
        qe::PlistResult here = qe::loadPlist(sheet.name);
        ASSERT_TRUE(hdr.ok() && here.ok()) << sheet.name;
        for (const std::string& f : sheet.args) {
            Rect a, b;
            ASSERT_TRUE(parseRect(hdr.root["frames"][f]["rect"].asString(), a)) << f;
            ASSERT_TRUE(parseRect(here.root["frames"][f]["rect"].asString(), b)) << f;
            // lround rounds halves away from zero, so an HDR width of 101 must become 51 at HD
            // (50.5), and 30 must become 8 at SD (7.5).
            EXPECT_EQ(b.w, int(std::lround(a.w * tier.scale))) << f;
            EXPECT_EQ(b.h, int(std::lround(a.h * tier.scale))) << f;
        }
    }
}

// A region lookup that fails draws nothing, so every attachment of every skin must name a region
// of the skeleton's own atlas; animations and skins the game sets must exist.
TEST_P(AssetsAtTier, SkeletonsNameOnlyRegionsOfTheirOwnAtlas) {
    for (const Entry& e : entriesOf("skeleton")) {
        SCOPED_TRACE(e.name);
        json skel = readJson(e.name + ".json");
        json atlas = readJson(atlasName(e.name));
        ASSERT_TRUE(skel.is_object() && atlas.is_object());
        std::pair<int, int> page = pngSize(resolve(atlas.value("page", "")));
        ASSERT_GT(page.first, 0) << "atlas page " << atlas.value("page", "");
        std::set<std::string> regions;
        for (auto& [name, r] : atlas["regions"].items()) {
            regions.insert(name);
            EXPECT_LE(r["x"].get<int>() + r["w"].get<int>(), page.first) << name;
            EXPECT_LE(r["y"].get<int>() + r["h"].get<int>(), page.second) << name;
        }
        std::set<std::string> bones, slots;
        for (const json& b : skel["bones"]) {
            // The set holds only the bones read so far, so this checks order as well as existence:
            // a parent must come before its children.
            if (b.contains("parent")) {
                EXPECT_TRUE(bones.count(b["parent"].get<std::string>())) << "parent listed late";
            }
            bones.insert(b["name"].get<std::string>());
        }
        for (const json& s : skel["slots"]) {
            EXPECT_TRUE(bones.count(s["bone"].get<std::string>())) << s["name"];
            slots.insert(s["name"].get<std::string>());
        }
        ASSERT_TRUE(skel["skins"].contains("default"));
        // Names are pooled over all skins, so a slot's setup attachment or an animation key is
        // accepted when at least one skin defines it for that slot.
        std::map<std::string, std::set<std::string>> attachments;  // slot -> attachment names
        for (auto& [skin, bySlot] : skel["skins"].items())
            for (auto& [slot, byName] : bySlot.items()) {
                EXPECT_TRUE(slots.count(slot)) << skin << "/" << slot;
                for (auto& [att, a] : byName.items()) {
                    attachments[slot].insert(att);
                    // An attachment without a "region" field uses its own name as the region name.
                    EXPECT_TRUE(regions.count(a.value("region", att))) << skin << "/" << slot << "/" << att;
                }
            }
        for (const json& s : skel["slots"]) {
            // A missing or null attachment is allowed and leaves the slot empty in the setup pose.
            if (s.contains("attachment") && !s["attachment"].is_null()) {
                EXPECT_TRUE(attachments[s["name"]].count(s["attachment"].get<std::string>())) << s["name"];
            }
        }
        // Only the animations named in the manifest are examined; others in the skeleton file are
        // not looked at.
        for (const std::string& anim : split(argValue(e, "anims"), ',')) {
            ASSERT_TRUE(skel["animations"].contains(anim)) << anim;
            const json& a = skel["animations"][anim];
            // Kept in named variables because value() returns a copy by value: calling items()
            // directly on that temporary in the loop header would iterate over a destroyed object.
            // The empty default lets an animation without bone or slot timelines pass.
            const json boneTimelines = a.value("bones", json::object());
            const json slotTimelines = a.value("slots", json::object());
            for (auto& [bone, _] : boneTimelines.items()) EXPECT_TRUE(bones.count(bone)) << anim;
            for (auto& [slot, tl] : slotTimelines.items()) {
                EXPECT_TRUE(slots.count(slot)) << anim;
                const json keys = tl.value("attachment", json::array());
                for (const json& k : keys)
                    EXPECT_TRUE(attachments[slot].count(k["name"].get<std::string>())) << anim << "/" << slot;
            }
        }
        for (const std::string& skin : split(argValue(e, "skins"), ','))
            EXPECT_TRUE(skel["skins"].contains(skin)) << skin;
    }
}

// The lambda names each case after its folder, so a single tier can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Tiers, AssetsAtTier,
                         ::testing::Values(Tier{"HDR", 1.0f}, Tier{"HD", 0.5f}, Tier{"SD", 0.25f}),
                         [](const ::testing::TestParamInfo<Tier>& c) { return std::string(c.param.folder); });

// For files whose checks do not vary by tier; the search paths are fixed to the HDR set and the
// tests run once.
class SharedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        auto& fu = qe::FileUtils::getInstance();
        fu.clearSearchPaths();
        fu.setResourceRoot(QM_RESOURCES);
        for (const char* p : {"HDR", "HDR/atlas", "spine", "particles", "UI", "audio"}) fu.addSearchPath(p);
    }
};

// Looks at direct children only, not deeper levels. The result points into node, so the parsed
// tree must stay alive while it is used.
const json* childNamed(const json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const json& c : node["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

TEST_F(SharedAssets, ShopLayoutHoldsTheNamedWidgetsTheShopLooksUp) {
    std::vector<Entry> layouts = entriesOf("layout");
    ASSERT_EQ(layouts.size(), 1u);
    json root = readJson(layouts[0].name);
    ASSERT_TRUE(root.is_object());
    const json* scroll = childNamed(root, "ScrollView_1");
    const json* acorns = childNamed(root, "Acorn_amount");
    ASSERT_TRUE(scroll && acorns);
    EXPECT_EQ((*scroll)["type"], "ScrollView");
    EXPECT_EQ((*acorns)["type"], "Text");
    for (const std::string& item : layouts[0].args) {
        // The manifest lists these two among the widgets, but they hang directly under the root
        // and were checked above; the remaining names are buttons inside the scroll view.
        if (item == "ScrollView_1" || item == "Acorn_amount") continue;
        const json* button = childNamed(*scroll, item);
        ASSERT_TRUE(button) << item;
        EXPECT_EQ((*button)["type"], "Button") << item;
        // A button without a tag reads as 0 and passes; only an explicit -1 collides with the
        // label's marker.
        EXPECT_NE(button->value("tag", 0), -1) << item << ": tag -1 marks the buy label";
        const json* caption = childNamed(*button, "Text_1");
        ASSERT_TRUE(caption) << item;
        EXPECT_EQ((*caption)["type"], "Text") << item;
    }
}

// Box2D asserts on pieces of more than 8 or fewer than 3 vertices and needs them convex.
TEST_F(SharedAssets, ShapeFileHoldsConvexPiecesBox2DAccepts) {
    std::vector<Entry> shapes = entriesOf("shapes");
    ASSERT_EQ(shapes.size(), 1u);
    qe::PlistResult p = qe::loadPlist(shapes[0].name);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.root["metadata"]["format"].asInt(), 1);
    // Points are divided by this ratio to get metres, as in the ground test below, so it must be
    // above zero.
    EXPECT_GT(p.root["metadata"]["ptm_ratio"].asFloat(), 0.0f);
    for (const std::string& body : shapes[0].args) {
        SCOPED_TRACE(body);
        const qe::PlistValue& fixtures = p.root["bodies"][body]["fixtures"];
        ASSERT_GT(fixtures.size(), 0u);
        for (const qe::PlistValue& f : fixtures.asArray()) {
            for (const char* key : {"filter_categoryBits", "filter_maskBits", "filter_groupIndex", "friction",
                                    "density", "restitution", "isSensor"})
                EXPECT_TRUE(f.has(key)) << key;
            ASSERT_EQ(f["fixture_type"].asString(), "POLYGON");
            ASSERT_GT(f["polygons"].size(), 0u);
            for (const qe::PlistValue& piece : f["polygons"].asArray()) {
                std::vector<qe::Vec2> v;
                for (const qe::PlistValue& pt : piece.asArray()) v.push_back(pt.asPoint());
                ASSERT_GE(v.size(), 3u);
                ASSERT_LE(v.size(), 8u);
                // Stays 0 until the first real corner sets the turning direction. Either winding
                // is accepted, as long as the later corners agree with it.
                int sign = 0;
                for (size_t i = 0; i < v.size(); ++i) {
                    // The indices wrap around, so the last two vertices also form corners with the
                    // first ones.
                    const qe::Vec2 &a = v[i], &b = v[(i + 1) % v.size()], &c = v[(i + 2) % v.size()];
                    // The sign tells which way the outline turns at b. For (0,0), (1,0), (1,1) it
                    // is 1 * 1 - 0 * 0 = 1, a left turn; with (1,-1) as the last point it is -1.
                    float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
                    // Nearly straight corners and repeated points give a value close to zero whose
                    // sign is only rounding noise, so they are not allowed to decide or break the
                    // direction.
                    if (std::fabs(cross) < 1e-3f) continue;
                    int s = cross > 0 ? 1 : -1;
                    EXPECT_TRUE(sign == 0 || s == sign) << "piece is not convex";
                    sign = s;
                }
            }
        }
    }
}

// The result scene's pile lies from 0.6 to 4.6 m: the ground must be under every column of it.
TEST_F(SharedAssets, ResultGroundReachesUnderTheWholePile) {
    qe::PlistResult p = qe::loadPlist("physSheet.plist");
    ASSERT_TRUE(p.ok());
    const float ptm = p.root["metadata"]["ptm_ratio"].asFloat();
    // Start values lie far outside on the wrong side, so the first point replaces both. A body
    // without points leaves them as they are and fails both checks.
    float minX = 1e9f, maxX = -1e9f;
    for (const qe::PlistValue& f : p.root["bodies"]["death_prerender"]["fixtures"].asArray())
        for (const qe::PlistValue& piece : f["polygons"].asArray())
            for (const qe::PlistValue& pt : piece.asArray()) {
                minX = std::min(minX, pt.asPoint().x / ptm);
                maxX = std::max(maxX, pt.asPoint().x / ptm);
            }
    // With the margin of 0.075 m, the ground has to begin left of 0.525 m and end right of 4.675
    // m.
    EXPECT_LT(minX, 0.6f - 0.075f);
    EXPECT_GT(maxX, 4.6f + 0.075f);
}

TEST_F(SharedAssets, ParticleFilesParseAndTheirTexturesResolve) {
    for (const Entry& e : entriesOf("particle")) {
        qe::PlistResult p = qe::loadPlist(e.name);
        ASSERT_TRUE(p.ok()) << e.name;
        EXPECT_GT(p.root["maxParticles"].asInt(), 0) << e.name;
        EXPECT_GT(p.root["life"].asFloat(), 0.0f) << e.name;
        // A positive width proves two things at once: the texture name resolves, and the file
        // found has a PNG header.
        EXPECT_GT(pngSize(qe::FileUtils::getInstance().fullPathForFilename(p.root["texture"].asString())).first, 0)
            << e.name;
    }
}

// Effects are 22.05 kHz mono 16-bit PCM with some sound in them.
TEST_F(SharedAssets, SoundEffectsAreShortMonoPcm) {
    for (const Entry& e : entriesOf("sound")) {
        std::vector<uint8_t> d;
        ASSERT_TRUE(qe::FileUtils::getInstance().getData(e.name, d)) << e.name;
        // The fixed offsets below assume the plain 44-byte WAV header with the samples directly
        // after it. This size check comes first and keeps those reads inside the buffer.
        ASSERT_GT(d.size(), 44u) << e.name;
        // WAV integers are little-endian, the reverse of PNG: bytes 22 56 in hex give 0x5622 =
        // 22050.
        auto le16 = [&](size_t i) { return int(d[i]) | int(d[i + 1]) << 8; };
        auto le32 = [&](size_t i) { return le16(i) | le16(i + 2) << 16; };
        EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "RIFF") << e.name;
        EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 12), "WAVE") << e.name;
        EXPECT_EQ(le16(20), 1) << e.name << ": PCM";
        EXPECT_EQ(le16(22), 1) << e.name << ": mono";
        EXPECT_EQ(le32(24), 22050) << e.name;
        EXPECT_EQ(le16(34), 16) << e.name;
        // Byte 40 holds the size of the sample data in bytes, and a 16-bit mono sample takes two.
        const int samples = le32(40) / 2;
        // The two limits mean longer than about 0.05 s (1102 samples) and shorter than 4 s (88200
        // samples).
        EXPECT_GT(samples, 22050 / 20) << e.name;
        EXPECT_LT(samples, 22050 * 4) << e.name;
        int peak = 0;
        // The second condition stops at the real end of the file when the header announces more
        // data than there is.
        for (int i = 0; i < samples && 44 + 2 * i + 1 < int(d.size()); ++i)
            peak = std::max(peak, std::abs(int16_t(le16(44 + 2 * i))));
        EXPECT_GT(peak, 3000) << e.name << " is (nearly) silent";
    }
}

}  // namespace
