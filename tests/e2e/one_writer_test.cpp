// One writer per save, through the real binary: a copy started on a folder another copy holds says
// the game is already running, naming the folder, exits with status 4 and leaves every file there
// alone; the copy that holds it keeps everything it played; distinct folders never collide.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FolderLock.h"
#include "runner_process.h"

namespace {

using e2e::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> headless(const TempDir& dir, const std::string& data, const std::string& report) {
    return {"--headless", "--no-render", "--autoplay", "--seed", "4", "--frames", "2000000", "--loop-scene",
            "DeathScene", "--loops", "3", "--resources", QM_RESOURCES, "--writable-dir", dir.file(data),
            "--report", dir.file(report)};
}

std::vector<std::string> shortRun(const TempDir& dir, const std::string& data) {
    return {"--headless", "--no-render", "--frames", "10", "--resources", QM_RESOURCES, "--writable-dir", dir.file(data)};
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void expectRefused(const e2e::RunResult& r, const std::string& folder) {
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("quillmoor: the game is already running on " + folder), std::string::npos) << r.err;
}

TEST(OneWriter, ACopyOnAFolderAnotherHoldsTouchesNothingThere) {
    TempDir dir("one-writer-held");
    fs::create_directories(dir.file("data"));
    qe::FolderLock held = qe::FolderLock::tryLock(dir.file("data"));
    ASSERT_EQ(held.state(), qe::FolderLock::State::Held);
    auto r = e2e::runGame(headless(dir, "data", "r.json"), dir);
    expectRefused(r, dir.file("data"));
    EXPECT_EQ(filesIn(dir.file("data")), std::vector<std::string>{qe::FolderLock::kFileName})
        << "no save.db, no replays folder, no window.txt";
    EXPECT_FALSE(fs::exists(dir.file("r.json")));
}

// Polls the lock file until the copy with this pid has written its id there (it does so once it
// holds the lock), for up to a generous minute.
bool waitUntilHolding(const TempDir& dir, int pid) {
    const std::string expected = std::to_string(pid) + "\n";
    for (int i = 0; i < 6000; ++i) {
        if (e2e::readFile(dir.file(std::string("data/") + qe::FolderLock::kFileName)) == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(OneWriter, TwoCopiesAtOnceOnOneSaveTheSecondRefusedAndTheFirstKeepsAllItPlayed) {
    TempDir dir("one-writer-two");
    fs::create_directories(dir.file("data"));
    e2e::writeStoredValues(dir.file("data/save.db"), {{"killed", 3}, {"rescue", 3}});
    e2e::GameProcess first = e2e::startGame(headless(dir, "data", "first.json"), dir, "first");
    ASSERT_TRUE(waitUntilHolding(dir, first.pid)) << e2e::readFile(dir.file(".stderrfirst"));
    // Held still while the second copy starts, so the two surely overlap.
    ASSERT_EQ(kill(first.pid, SIGSTOP), 0);
    auto second = e2e::runGame(headless(dir, "data", "second.json"), dir);
    auto elsewhere = e2e::runGame(shortRun(dir, "other"), dir);
    ASSERT_EQ(kill(first.pid, SIGCONT), 0);
    EXPECT_EQ(elsewhere.status, 0) << "another folder is never in the way: " << elsewhere.err;
    expectRefused(second, dir.file("data"));
    EXPECT_NE(second.err.find("(process " + std::to_string(first.pid) + ")"), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(dir.file("second.json")));

    auto r = e2e::waitForGame(first, dir, "first");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("first.json"));
    ASSERT_EQ(std::count(scenes.begin(), scenes.end(), "DeathScene"), 3);
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "killed"), 3 + 3);
    EXPECT_EQ(e2e::storedValue(dir.file("data/save.db"), "runs"), 3);

    // The lock went with the first copy.
    auto again = e2e::runGame(shortRun(dir, "data"), dir);
    EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
