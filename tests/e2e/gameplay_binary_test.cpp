// The real binary with the gameplay script and with the built-in player. Until start-up leads into a
// run, these check that both are accepted and run to their end; the run itself is played from the
// same script in-process (tests/game/gamescene_scripted_test.cpp).
#include <gtest/gtest.h>

#include "runner_process.h"

namespace {

using e2e::readFile;
using e2e::runGame;
using e2e::TempDir;

std::vector<std::string> headless(const TempDir& dir, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--no-render", "--resources", QM_RESOURCES,
                                     "--writable-dir", dir.file("data"), "--log", dir.file("log.txt"),
                                     "--seed", "6"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(GameplayBinary, GameplayScriptIsAcceptedAndRunsToItsQuit) {
    TempDir dir("gameplay-script");
    auto r = runGame(headless(dir, {"--script", QM_SOURCE_DIR "/tests/e2e/scripts/gameplay_tutorial_rescue.txt",
                                    "--frames", "5000"}),
                     dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = readFile(dir.file("log.txt"));
    EXPECT_NE(log.find("ran 1000 frames"), std::string::npos) << log;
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
