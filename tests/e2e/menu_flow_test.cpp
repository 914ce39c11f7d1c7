// The real binary from the first frame: launch to the menu in a known number of frames, a purchase
// that survives a relaunch while the selection does not, the music setting across a relaunch, and a
// whole loop of menu, run, result, menu, shop and back driven by the autoplay player.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "engine/base/KeyValueStore.h"
#include "engine/gfx/ImageIO.h"
#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;

const std::string kScripts = QM_SOURCE_DIR "/tests/e2e/scripts/";

std::vector<std::string> headless(const TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"),
                                     "--log", dir.file("log.txt")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(MenuFlow, TheMenuComesAtFrame63AfterTheUncountedFrameAndOneCountedSecond) {
    // Drawn, the pictures are decoded on worker threads while the splash is up; the menu still comes
    // on the same frame as in a run that draws nothing.
    struct Case {
        const char* frames;
        bool drawn;
        std::vector<std::string> scenes;
    };
    const Case cases[] = {{"62", false, {"StartUpScene"}},
                          {"63", false, {"StartUpScene", "MenuScene"}},
                          {"62", true, {"StartUpScene"}},
                          {"63", true, {"StartUpScene", "MenuScene"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frames) + (c.drawn ? " drawn" : " not drawn"));
        TempDir dir("launch");
        std::vector<std::string> flags = {"--frames", c.frames, "--report", dir.file("r.json")};
        if (!c.drawn) flags.push_back("--no-render");
        auto r = runGame(headless(dir, flags), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(e2e::reportedScenes(dir.file("r.json")), c.scenes);
        // The menu saves when it is built; the loading scene never does.
        EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "nut"), c.scenes.size() == 2 ? 0 : -1);
    }
}

TEST(MenuFlow, TheMusicSettingSurvivesARelaunch) {
    TempDir dir("music");
    auto first = runGame(headless(dir, {"--no-render", "--frames", "200", "--script", kScripts + "menu_music_off.txt"}), dir);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "musicon"), 0);
    // The same tap after a relaunch switches it on again, so the launch read it as off.
    auto second = runGame(headless(dir, {"--no-render", "--frames", "200", "--script", kScripts + "menu_music_off.txt"}), dir);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "musicon"), 1);
}

// Pixels of a design-point box in a 568x384 shot (a quarter of the design size, y down).
std::vector<uint8_t> box(const std::string& png, float x0, float y0, float x1, float y1) {
    std::string data = readFile(png);
    std::vector<uint8_t> bytes(data.begin(), data.end()), rgba, out;
    int w = 0, h = 0;
    if (!qe::decodeImage(bytes, rgba, w, h) || w != 568 || h != 384) return out;
    for (int py = int((1536 - y1) / 4); py < int((1536 - y0) / 4); ++py)
        for (int px = int(x0 / 4); px < int(x1 / 4); ++px)
            for (int k = 0; k < 4; ++k) out.push_back(rgba[(py * w + px) * 4 + k]);
    return out;
}

TEST(MenuFlow, APurchaseAndItsSelectionSurviveARelaunch) {
    const std::vector<std::string> shot = {"--frame-size", "568x384", "--frames", "200"};
    auto run = [&](const TempDir& dir, const char* script) {
        std::vector<std::string> args = headless(dir, shot);
        args.push_back("--script");
        args.push_back(kScripts + script);
        auto r = runGame(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    TempDir player("player");
    {
        std::filesystem::create_directories(player.file("data"));
        qe::KeyValueStore seed(player.file("data/save.db"));
        seed.setIntegerForKey("nut", 100);
    }
    run(player, "menu_buy_and_select.txt");
    EXPECT_EQ(e2e::storedValue(player.file("data/save.db"), "nut"), 70);
    EXPECT_EQ(e2e::storedValue(player.file("data/save.db"), "tq9"), 1);
    run(player, "menu_open_shop.txt");
    EXPECT_EQ(e2e::storedValue(player.file("data/save.db"), "tq9"), 1);
    TempDir fresh("fresh");
    run(fresh, "menu_open_shop.txt");

    // The cannon preview: the rainbow skin while selected, and still after the relaunch (the
    // selection is stored), while a fresh save shows the default.
    auto previewSelected = box(player.file("selected.png"), 240, 300, 640, 700);
    auto previewRelaunched = box(player.file("shop.png"), 240, 300, 640, 700);
    auto previewFresh = box(fresh.file("shop.png"), 240, 300, 640, 700);
    ASSERT_FALSE(previewFresh.empty());
    EXPECT_EQ(previewRelaunched, previewSelected);
    EXPECT_NE(previewSelected, previewFresh);
    // The rainbow cannon's button: dressed as owned after the relaunch, as it was when bought (below
    // the mark its selection put at the button's top).
    auto buttonRelaunched = box(player.file("shop.png"), 1862, 640, 2102, 800);
    auto buttonFresh = box(fresh.file("shop.png"), 1862, 640, 2102, 800);
    EXPECT_EQ(buttonRelaunched, box(player.file("selected.png"), 1862, 640, 2102, 800));
    EXPECT_NE(buttonRelaunched, buttonFresh);
}

// The built-in player's way through the game: a run, its result, the shop and a second run.
const std::vector<std::string> kAutoplayLoop = {"StartUpScene", "MenuScene", "GameScene", "DeathScene",
                                                "MenuScene",    "ShopScene", "MenuScene", "GameScene"};

TEST(MenuFlow, AutoplayGoesFromTheMenuThroughARunTheResultTheShopAndBack) {
    TempDir dir("loop");
    auto r = runGame(headless(dir, {"--no-render", "--autoplay", "--seed", "3", "--frames", "6000", "--report",
                                    dir.file("r.json")}),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("r.json"));
    ASSERT_GE(scenes.size(), kAutoplayLoop.size()) << testing::PrintToString(scenes);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + kAutoplayLoop.size()), kAutoplayLoop);
    EXPECT_GE(e2e::storedValue(dir.file("data/save.db"), "killed"), 1);
}

// Drawn, the loop lets each scene's backdrop sheets go when it no longer needs them and reads them
// again ahead of the scene that does: every picture and frame must still be found when drawn.
TEST(MenuFlow, ADrawnLoopFindsEveryPictureAndFrameItDraws) {
    TempDir dir("drawn-loop");
    auto r = runGame(headless(dir, {"--frame-size", "568x384", "--autoplay", "--seed", "9", "--frames", "3600",
                                    "--report", dir.file("r.json")}),
                     dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("r.json"));
    ASSERT_GE(scenes.size(), kAutoplayLoop.size()) << testing::PrintToString(scenes);
    EXPECT_EQ(std::vector<std::string>(scenes.begin(), scenes.begin() + kAutoplayLoop.size()), kAutoplayLoop);
    std::string log = readFile(dir.file("log.txt"));
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
