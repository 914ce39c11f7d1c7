// The real game binary on damaged copies of Resources/: each damage gives its log line, and the game
// either plays on (the file is not needed to play) or stops at the error screen, which headless means
// exit status 3 with the message, the report still written and the save file left byte for byte.
// Nothing aborts or crashes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "../engine/font_without_glyphs.h"
#include "../engine/huge_png.h"
#include "runner_process.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;
using e2e::writeFile;

// The text of a file of the shipped resources.
std::string shipped(const std::string& rel) { return readFile(std::string(QM_RESOURCES) + "/" + rel); }

// text with the first `from` after the first `anchor` replaced by `to`.
std::string replaceAfter(std::string text, const std::string& anchor, const std::string& from, const std::string& to) {
    size_t at = text.find(anchor);
    EXPECT_NE(at, std::string::npos) << anchor;
    at = text.find(from, at == std::string::npos ? 0 : at);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = char(gen() & 0xff);
    return out;
}

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inner) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

const char* const kPieces = "<key>polygons</key>\n\t\t\t\t\t<array>";

enum class Outcome { PlaysOn, ErrorStop };

struct Damage {
    const char* name;
    const char* file;  // relative to Resources/
    std::function<std::string()> content;
    const char* logged;  // a fragment of the log line the damage gives
    Outcome outcome;
    uintmax_t sparseSize = 0;  // when set, the file is then made this long (sparse: no disk is used)
    bool drawn = false;        // played drawn (offscreen), for damage that only decoding the pictures meets
};

constexpr uintmax_t kGiB = uintmax_t(1) << 30;

const Damage kDamages[] = {
    // Fonts: the labels cannot do without theirs.
    {"TruncatedFont", "HEADTH__.TTF", [] { return shipped("HEADTH__.TTF").substr(0, 5000); },
     "ERROR: STARTUP: HEADTH__.TTF: ", Outcome::ErrorStop},
    {"FontOfRandomBytes", "HEADTH__.TTF", [] { return randomBytes(40000, 15); }, "ERROR: STARTUP: HEADTH__.TTF: ",
     Outcome::ErrorStop},
    // The shape file: a piece the physics cannot take is skipped; a file or body that is not there stops.
    {"ShapePieceOfNineVertices", "physSheet.plist",
     [] {
         return replaceAfter(shipped("physSheet.plist"), "hiscoreObj", kPieces,
                             std::string(kPieces) + "<array><string>{0,40}</string><string>{26,31}</string>"
                             "<string>{39,7}</string><string>{34,-20}</string><string>{14,-38}</string>"
                             "<string>{-14,-38}</string><string>{-34,-20}</string><string>{-39,7}</string>"
                             "<string>{-26,31}</string></array>");
     },
     "body hiscoreObj fixture 0 has a polygon piece of 9 vertices (3 to 8 fit); skipped", Outcome::PlaysOn},
    {"ShapeVertexInfinite", "physSheet.plist",
     [] { return replaceAfter(shipped("physSheet.plist"), "hiscoreObj", "{-67.2,96}", "{inf,96}"); },
     "body hiscoreObj fixture 0 has a polygon piece with a vertex that is not a number", Outcome::PlaysOn},
    {"ShapeVertexHuge", "physSheet.plist",
     [] { return replaceAfter(shipped("physSheet.plist"), "hiscoreObj", "{67.2,96}", "{1e24,96}"); },
     "beyond 1000 m; skipped", Outcome::PlaysOn},
    {"ShapeCircleRadiusNan", "physSheet.plist",
     [] {
         return replaceAfter(shipped("physSheet.plist"), "hiscoreObj", "<array>",
                             "<array><dict><key>density</key><real>1</real><key>filter_categoryBits</key>"
                             "<integer>1</integer><key>filter_groupIndex</key><integer>0</integer>"
                             "<key>filter_maskBits</key><integer>65535</integer><key>fixture_type</key>"
                             "<string>CIRCLE</string><key>friction</key><real>0.5</real><key>isSensor</key>"
                             "<integer>0</integer><key>restitution</key><real>0</real><key>circle</key><dict>"
                             "<key>radius</key><real>nan</real><key>position</key><string>{0,0}</string>"
                             "</dict></dict>");
     },
     "body hiscoreObj fixture 0 has a circle whose radius or centre is not a number", Outcome::PlaysOn},
    {"ShapeFileMalformed", "physSheet.plist",
     [] { return shipped("physSheet.plist").substr(0, 3000); }, "ERROR: SHAPES: Shape-file malformed",
     Outcome::ErrorStop},
    {"ShapeFileMissingABody", "physSheet.plist",
     [] {
         return replaceAfter(shipped("physSheet.plist"), "<key>bodies</key>", "<key>death_prerender</key>",
                             "<key>death_prerender_old</key>");
     },
     "ERROR: STARTUP: physSheet.plist: body 'death_prerender' is missing", Outcome::ErrorStop},
    {"ShapeBodyWithoutFixtures", "physSheet.plist",
     [] { return replaceAfter(shipped("physSheet.plist"), "hiscoreObj", "<real>1</real>", "<real>nan</real>"); },
     "ERROR: STARTUP: physSheet.plist: body 'hiscoreObj' has no fixtures", Outcome::ErrorStop},
    // The layout.
    {"HugeFontSize", "UI/ShopScene.csb",
     [] { return replaceAfter(shipped("UI/ShopScene.csb"), "\"fontSize\"", "\"fontSize\":", "\"fontSize\": 100000, \"x\":"); },
     "ERROR: STARTUP: ShopScene.csb: 'fontSize' is not a number above 0 and at most 512", Outcome::ErrorStop},
    {"DeepLayout", "UI/ShopScene.csb",
     [] { return nested(R"({"type": "Node", "children": [)", "]}", 20000, R"({"type": "Node"})"); },
     "ERROR: STARTUP: ShopScene.csb: nested deeper than 64 widgets", Outcome::ErrorStop},
    // Property lists and pictures of the sheets.
    {"DeepPlist", "HDR/fallSheet2d.plist",
     [] { return "<plist>" + nested("<array>", "</array>", 100000, "") + "</plist>"; },
     "ERROR: STARTUP: fallSheet2d.plist: malformed file: containers nested deeper than 64 levels",
     Outcome::ErrorStop},
    {"HugePicture", "HDR/menuSheet2d.png", [] { return testpng::hugePng(16384, 16384); },
     "is 16384x16384, beyond the", Outcome::ErrorStop},
    {"TruncatedSheet", "HDR/gameSheet2d.plist", [] { return shipped("HDR/gameSheet2d.plist").substr(0, 2000); },
     "ERROR: STARTUP: gameSheet2d.plist: malformed file", Outcome::ErrorStop},
    // Files it can play without.
    {"TruncatedSkeleton", "spine/explosion.json", [] { return shipped("spine/explosion.json").substr(0, 700); },
     "WARNING: SKELETON: ", Outcome::PlaysOn},
    {"DamagedMusic", "audio/bgMusic.mp3", [] { return shipped("audio/bgMusic.mp3").substr(0, 40) + randomBytes(20000, 3); },
     "WARNING: AUDIO: bgMusic.mp3: ", Outcome::PlaysOn},
    // Damaged assets that say so: a font without the digits, a needed sheet with a frame outside its
    // picture or an offset that is no number, atlas regions past their page, values that are not finite
    // in a skeleton and a particle file, and sounds cut short or impossible (those play silent).
    {"FontWithoutDigits", "HEADTH__.TTF", [] { return testfont::without(shipped("HEADTH__.TTF"), "0123456789"); },
     "ERROR: STARTUP: HEADTH__.TTF: has no glyph for \"0123456789\"", Outcome::ErrorStop},
    {"SheetFrameOutsideItsPicture", "HDR/gameSheet2d.plist",
     [] {
         return replaceAfter(shipped("HDR/gameSheet2d.plist"), "acoCounterBase.png", "{{1930,2558},{300,140}}",
                             "{{1930,9000},{300,140}}");
     },
     "ERROR: STARTUP: gameSheet2d.plist: 1 frame(s) left out, the first 'acoCounterBase.png': its rect "
     "{{1930,9000},{300,140}} lies outside the",
     Outcome::ErrorStop},
    {"SheetOffsetNotANumber", "HDR/gameSheet2d.plist",
     [] { return replaceAfter(shipped("HDR/gameSheet2d.plist"), "acoCounterBase.png", "{0,0}", "{nan,0}"); },
     "ERROR: STARTUP: gameSheet2d.plist: 1 frame(s) loaded with a default, the first 'acoCounterBase.png': its "
     "offset '{nan,0}' is not a finite pair",
     Outcome::ErrorStop},
    {"AtlasRegionOutsideItsPage", "HDR/atlas/zumbitHDR.atlas",
     [] { return replaceAfter(shipped("HDR/atlas/zumbitHDR.atlas"), "z_arm", "\"x\": 164", "\"x\": 100000"); },
     "WARNING: SKELETON: zumbitHDR.atlas: 1 region(s) outside the", Outcome::PlaysOn},
    {"SkeletonOffsetInfinite", "spine/zumbit.json",
     [] { return replaceAfter(shipped("spine/zumbit.json"), "\"tuft\"", "\"y\": 52", "\"y\": 1e300"); },
     "WARNING: SKELETON: zumbit.json: bone 'tuft': 'y' is not a finite number", Outcome::PlaysOn},
    {"ParticleValueNotANumber", "particles/kuplaParticle.plist",
     [] { return replaceAfter(shipped("particles/kuplaParticle.plist"), "angle", "<real>270</real>", "<real>nan</real>"); },
     "WARNING: PARTICLE: kuplaParticle.plist: 1 value(s) not a finite number, their defaults used (the first 'angle')",
     Outcome::PlaysOn},
    {"TruncatedSound", "audio/death/blast.wav", [] { return shipped("audio/death/blast.wav").substr(0, 3000); },
     "WARNING: AUDIO: death/blast.wav: cut short: its data chunk holds", Outcome::PlaysOn},
    {"ImpossibleSound", "audio/bounce/bou1.wav",
     [] {
         std::string wav = shipped("audio/bounce/bou1.wav");
         wav[22] = wav[23] = '\0';  // no channels
         return wav;
     },
     "WARNING: AUDIO: bounce/bou1.wav: it has 0 channels", Outcome::PlaysOn},
    {"TruncatedMusic", "audio/bgMusic.mp3", [] { return shipped("audio/bgMusic.mp3").substr(0, 300000); },
     "WARNING: AUDIO: bgMusic.mp3: cut short: its frame at byte", Outcome::PlaysOn},
    // Huge files, refused by their size before a byte is read, and a PNG whose data inflates to
    // 2 GB refused once its picture's rows are inflated.
    {"HugeSheet", "HDR/fallSheet2d.plist", [] { return std::string(); },
     "fallSheet2d.plist is 1073741824 bytes, more than the 8388608 such a file may have", Outcome::ErrorStop, kGiB},
    {"HugeFont", "HEADTH__.TTF", [] { return std::string(); },
     "HEADTH__.TTF is 1073741824 bytes, more than the 33554432 such a file may have", Outcome::ErrorStop, kGiB},
    {"HugeSkeleton", "spine/explosion.json", [] { return std::string(); },
     "explosion.json is 1073741824 bytes, more than the 16777216 such a file may have", Outcome::PlaysOn, kGiB},
    {"HugeSheetPicture", "HDR/menuSheet2d.png", [] { return std::string(); },
     "menuSheet2d.png is 1073741824 bytes, more than the 83886080 such a file may have", Outcome::ErrorStop, kGiB},
    {"PngBomb", "HDR/atlas/pillowHDR.png", [] { return testpng::bombPng(372, 152, 2047, true); },
     "WARNING: TEXTURE: cannot decode", Outcome::PlaysOn, 0, true},
};

// A mirror of Resources/ whose files are links to the shipped ones, except the damaged file.
void mirrorResources(const fs::path& to, const Damage& d) {
    const fs::path from = fs::absolute(QM_RESOURCES);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
        fs::path mirrored = to / fs::relative(e.path(), from);
        if (e.is_directory())
            fs::create_directories(mirrored);
        else
            fs::create_symlink(e.path(), mirrored);
    }
    fs::remove(to / d.file);
    writeFile((to / d.file).string(), d.content());
    if (d.sparseSize) fs::resize_file(to / d.file, d.sparseSize);
}

// A save store with progress in it, as a player who has played before has (the game keeps its store
// in write-ahead-log mode).
void writeSave(const std::string& db) {
    sqlite3* s = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &s), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(s,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                           "INSERT INTO kv VALUES('hiscore', 31), ('killed', 12), ('rescue', 77), ('nut', 940),"
                           "('nuton', 1), ('musicon', 1), ('tq1', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(s);
}

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedResources : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedResources, LogsTheDamageAndPlaysOnOrStopsAtTheErrorScreen) {
    const Damage& d = GetParam();
    TempDir dir("damaged");
    mirrorResources(dir.path() / "res", d);
    fs::create_directories(dir.path() / "data");
    const std::string db = dir.file("data/save.db");
    writeSave(db);
    const std::string savedBefore = readFile(db);
    // The real mixer on SDL's silent device, so the music is decoded as a player's machine would.
    setenv("QM_HEADLESS_AUDIO", "mixer", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> args = {"--headless", "--autoplay", "--seed", "4", "--frames", "900", "--resources",
                                     dir.file("res"), "--writable-dir", dir.file("data"), "--log", dir.file("log.txt"),
                                     "--report", dir.file("report.json")};
    if (!d.drawn) args.insert(args.begin() + 1, "--no-render");
    auto r = runGame(args, dir);
    const std::string log = readFile(dir.file("log.txt"));
    EXPECT_NE(log.find(d.logged), std::string::npos) << log;
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("report.json"));
    nlohmann::json report = nlohmann::json::parse(readFile(dir.file("report.json")), nullptr, false);
    ASSERT_TRUE(report.is_object() && report.contains("peak_rss_mb")) << "no report";
    EXPECT_LT(report["peak_rss_mb"].get<double>(), QM_PEAK_LIMIT_MB);
    if (d.outcome == Outcome::PlaysOn) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(log.find("ERROR: STARTUP"), std::string::npos) << log;
        ASSERT_GE(scenes.size(), 3u);
        EXPECT_EQ(scenes[1], "MenuScene");
        EXPECT_EQ(scenes[2], "GameScene");
    } else {
        EXPECT_EQ(r.status, 3) << r.err;
        // The message names the file, on standard error and in the log.
        size_t line = log.find("ERROR: STARTUP: ");
        ASSERT_NE(line, std::string::npos) << log;
        std::string message = log.substr(line + 16, log.find('\n', line) - line - 16);
        EXPECT_EQ(message.rfind(fs::path(d.file).stem().string(), 0), 0u) << message;
        EXPECT_NE(r.err.find("quillmoor: " + message), std::string::npos) << r.err;
        EXPECT_EQ(scenes, (std::vector<std::string>{"StartUpScene", "ErrorScene"}));
        EXPECT_TRUE(readFile(db) == savedBefore) << "the save file changed after an error stop";
    }
}

INSTANTIATE_TEST_SUITE_P(Resources, DamagedResources, ::testing::ValuesIn(kDamages),
                         [](const auto& c) { return std::string(c.param.name); });

// Huge files in the writable folder: a 1 GB replay among the kept ones, listed when a finished run's
// replay is kept, is skipped by its size, and the run's own replay is kept beside it.
TEST(DamagedResourcesHugeFiles, AHugeReplayInTheReplaysFolderIsSkippedWhenTheRunIsKept) {
    TempDir dir("huge-replay");
    fs::create_directories(dir.path() / "data/replays");
    writeFile(dir.file("data/replays/run-1.qmr"), "");
    fs::resize_file(dir.file("data/replays/run-1.qmr"), kGiB);
    // A save whose last finished run is that replay, so the start keeps it in the folder.
    e2e::writeStoredValues(dir.file("data/save.db"), {{"killed", 1}, {"lastreplay", 1}});
    // Play from the menu, then the tutorial's two taps; with this seed the run ends before frame 1,100.
    writeFile(dir.file("script.txt"), "150 tap 1136 768\n300 tap 1700 768\n330 tap 500 768\n");
    auto r = runGame({"--headless", "--no-render", "--frame-size", "1136x768", "--frames", "1200", "--seed", "3",
                      "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"), "--script", dir.file("script.txt"),
                      "--log", dir.file("log.txt"), "--report", dir.file("report.json")},
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = readFile(dir.file("log.txt"));
    EXPECT_NE(log.find("WARNING: REPLAY: skipping run-1.qmr: it is larger than the 64 MB a replay may have"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(dir.file("data/replays/run-2.qmr"))) << log;
    EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")).back(), "DeathScene");
    nlohmann::json report = nlohmann::json::parse(readFile(dir.file("report.json")), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_LT(report["peak_rss_mb"].get<double>(), QM_PEAK_LIMIT_MB);
}

// Without its resource folder the game stops the same way.
TEST(DamagedResourcesFolder, AMissingResourceFolderIsAnErrorStop) {
    TempDir dir("no-resources");
    auto r = runGame({"--headless", "--no-render", "--frames", "100", "--resources", dir.file("absent"),
                      "--writable-dir", dir.file("data"), "--report", dir.file("report.json")},
                     dir);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("quillmoor: --resources: no folder " + dir.file("absent")), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir.file("report.json")));
    EXPECT_FALSE(fs::exists(dir.file("data/save.db")));
}

}  // namespace
