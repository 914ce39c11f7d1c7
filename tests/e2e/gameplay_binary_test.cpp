// The real binary, headless, playing a new player's first launch from a checked-in touch script:
// menu, tutorial, a rescue off the pillow and a fall, as the save store and the report tell it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::storedValue;
using e2e::TempDir;

// The session seed whose first draw, the run's own seed, is 6: the run the script was written for.
const char* const kSeed = "2345440240";
const std::string kScript = QM_SOURCE_DIR "/tests/e2e/scripts/gameplay_tutorial_rescue.txt";

std::vector<std::string> headless(const TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir",
                                     dir.file("data"), "--log", dir.file("log.txt"), "--report",
                                     dir.file("report.json"), "--seed", kSeed};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::vector<std::string> kWholeRun = {"StartUpScene", "MenuScene", "GameScene", "DeathScene"};

TEST(GameplayBinary, FirstLaunchScriptPassesTutorialRescuesAndEndsByAFall) {
    TempDir dir("gameplay-script");
    auto r = runGame(headless(dir, {"--script", kScript, "--frames", "3000"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")), kWholeRun);
    std::string db = dir.file("data/save.db");
    EXPECT_GE(storedValue(db, "rescue"), 1);
    EXPECT_EQ(storedValue(db, "killed"), 1) << "the run ended by a fall";
    EXPECT_EQ(storedValue(db, "hiscore"), storedValue(db, "rescue"));
}

TEST(GameplayBinary, SameLaunchWithoutTheSteeringRescuesNobody) {
    TempDir dir("gameplay-nosteer");
    // The menu tap and the two tutorial taps only: the first six commands.
    std::istringstream in(readFile(kScript));
    std::string line, script;
    int commands = 0;
    while (std::getline(in, line) && commands < 6) {
        if (line.empty() || line[0] == '#') continue;
        script += line + "\n";
        ++commands;
    }
    script += "1400 quit\n";
    e2e::writeFile(dir.file("tutorial_only.txt"), script);
    auto r = runGame(headless(dir, {"--script", dir.file("tutorial_only.txt"), "--frames", "3000"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::reportedScenes(dir.file("report.json")), kWholeRun);
    std::string db = dir.file("data/save.db");
    EXPECT_EQ(storedValue(db, "rescue"), 0);
    EXPECT_EQ(storedValue(db, "killed"), 1);
}

TEST(GameplayBinary, AutoplayIsWiredIntoTheRunner) {
    TempDir dir("gameplay-autoplay");
    auto r = runGame(headless(dir, {"--autoplay", "--frames", "300"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = readFile(dir.file("log.txt"));
    EXPECT_EQ(log.find("no autoplay player"), std::string::npos) << log;
    EXPECT_NE(log.find("ran 300 frames"), std::string::npos) << log;
}

}  // namespace
