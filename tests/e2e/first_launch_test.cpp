// A first launch as a player starts the headless runner: the resources named relative to the current
// folder, in any spelling, give the same game as an absolute root (every file found, the menu drawn,
// the autoplay player reaching a run).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;
namespace fs = std::filesystem;

size_t distinctColours(const std::string& png) {
    std::string data = readFile(png);
    std::vector<uint8_t> bytes(data.begin(), data.end()), rgba;
    int w = 0, h = 0;
    std::set<uint32_t> colours;
    if (!qe::decodeImage(bytes, rgba, w, h)) return 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    return colours.size();
}

TEST(FirstLaunch, RelativeResourcesInAnySpellingFindEveryFileAndReachARun) {
    TempDir dir("relative-root");
    // The runner starts in dir; the resources are named from there.
    const std::string rel = fs::relative(QM_RESOURCES, dir.path()).string();
    ASSERT_FALSE(rel.empty());
    ASSERT_NE(rel[0], '/');
    e2e::writeFile(dir.file("shot.txt"), "100 shot menu.png\n");
    for (const std::string& spelling : {rel, "./" + rel, rel + "/", rel + "//"}) {
        fs::remove_all(dir.file("data"));
        fs::remove(dir.file("menu.png"));
        auto r = runGame({"--headless", "--frame-size", "568x384", "--autoplay", "--frames", "400", "--resources",
                          spelling, "--writable-dir", "data", "--script", "shot.txt", "--report", "report.json"},
                         dir);
        ASSERT_EQ(r.status, 0) << spelling << "\n" << r.err;
        EXPECT_EQ(r.err.find("not found"), std::string::npos) << spelling << "\n" << r.err;
        EXPECT_EQ(r.err.find("no sprite frame"), std::string::npos) << spelling << "\n" << r.err;
        EXPECT_NE(r.err.find("resources: " + fs::path(QM_RESOURCES).lexically_normal().string() + "/\n"),
                  std::string::npos)
            << spelling << "\n" << r.err;
        std::vector<std::string> scenes = e2e::reportedScenes(dir.file("report.json"));
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), "GameScene"), scenes.end()) << spelling;
        EXPECT_GT(distinctColours(dir.file("menu.png")), 500u) << spelling;
        EXPECT_TRUE(fs::exists(dir.file("data/save.db"))) << spelling;
    }
}

}  // namespace
