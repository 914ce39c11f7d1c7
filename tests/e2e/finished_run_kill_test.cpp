// A finished run reaches the save whole or not at all, with the real binary killed by SIGKILL: on the
// result screen the run's death, best score, record and replay are all there and the replay plays
// back; a replay the save never counted is removed at the next start; and over a long series of
// kills at random moments of autoplayed runs no death is ever without its record and replay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Recording.h"
#include "runner_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::storedValue;
using e2e::TempDir;

// What a kill left in a writable folder: the save's counts and records, and the replay folder.
struct Left {
    long killed = 0, hiscore = 0, lastReplay = 0, recs = 0;
    std::vector<std::pair<long, long>> records;  // score, replay
    std::set<int> replays;                       // N of each run-N.qmr
    int temporaries = 0;
};

Left readLeft(const std::string& data) {
    Left l;
    std::string db = data + "/save.db";
    auto value = [&](const std::string& key) { return std::max(0L, storedValue(db, key.c_str())); };
    l.killed = value("killed");
    l.hiscore = value("hiscore");
    l.lastReplay = value("lastreplay");
    l.recs = value("recs");
    for (long i = 0; i < l.recs; ++i) {
        std::string n = "rec" + std::to_string(i) + ".";
        l.records.push_back({value(n + "score"), value(n + "replay")});
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data + "/replays", ec)) {
        std::string name = e.path().filename().string();
        int number = 0;
        char tail = 0;
        if (std::sscanf(name.c_str(), "run-%d.qm%c", &number, &tail) == 2 && tail == 'r') l.replays.insert(number);
        else l.temporaries += 1;
    }
    return l;
}

long replayScore(const std::string& path) {
    qe::RecordingDecodeResult read = qe::readRecordingFile(path);
    long long score = -1;
    if (!read.ok || !read.recording.integer("score", score)) return -1;
    return long(score);
}

// The state of one folder must be a whole one: every record's replay there with the record's score,
// the latest saved replay there, as many records as runs up to ten, the best score the best record's,
// and nothing beyond the latest saved replay but the one run in flight.
void expectWhole(const std::string& data, const Left& l, const std::string& where) {
    SCOPED_TRACE(where);
    for (const auto& [score, replay] : l.records) {
        ASSERT_GT(replay, 0) << "every run here wrote its replay";
        ASSERT_TRUE(l.replays.count(int(replay))) << "a record without its replay: run-" << replay;
        EXPECT_EQ(replayScore(data + "/replays/run-" + std::to_string(replay) + ".qmr"), score);
    }
    if (l.lastReplay > 0) {
        EXPECT_TRUE(l.replays.count(int(l.lastReplay))) << "the latest death's replay";
    }
    EXPECT_EQ(l.recs, std::min(l.killed, 10L)) << "a death without its record";
    EXPECT_EQ(l.hiscore, l.records.empty() ? 0 : l.records.front().first);
    int unsaved = 0;
    for (int n : l.replays) unsaved += n > l.lastReplay;
    EXPECT_LE(unsaved, 1) << "only the run in flight is not in the save";
    EXPECT_LE(l.temporaries, 1);
}

std::vector<std::string> autoplayArgs(const TempDir& dir, unsigned seed, const char* frames = "1000000") {
    // At the game's longest frame step, small and undrawn, a run ends every few tenths of a second.
    return {"--headless", "--no-render", "--frame-size", "284x192", "--dt", "0.1", "--autoplay",
            "--seed", std::to_string(seed), "--frames", frames, "--resources", QM_RESOURCES,
            "--writable-dir", dir.file("data")};
}

bool logHas(const TempDir& dir, const std::string& text) {
    return e2e::readFile(dir.file(".stderr")).find(text) != std::string::npos;
}

void killAndReap(int pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(FinishedRun, AKillOnTheResultScreenLeavesTheRunsRecordAndReplay) {
    TempDir dir("kill-result");
    // The menu's play, the tutorial's two taps; with this seed the run ends before frame 1,100, and
    // nothing leaves the result screen after it.
    e2e::writeFile(dir.file("s.txt"), "150 tap 1136 768\n300 tap 1700 768\n330 tap 500 768\n");
    int pid = e2e::spawnGame({"--headless", "--no-render", "--frame-size", "1136x768", "--frames", "1000000", "--seed",
                              "3", "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"), "--script",
                              dir.file("s.txt")},
                             dir);
    ASSERT_GT(pid, 0);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!logHas(dir, "report kills 1") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The result scene is up: its books were settled while it was built.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    killAndReap(pid);
    ASSERT_TRUE(logHas(dir, "report kills 1")) << e2e::readFile(dir.file(".stderr"));

    Left l = readLeft(dir.file("data"));
    EXPECT_EQ(l.killed, 1);
    ASSERT_EQ(l.records.size(), 1u);
    EXPECT_EQ(l.records[0].second, 1);
    EXPECT_EQ(l.lastReplay, 1);
    expectWhole(dir.file("data"), l, "after the kill");

    // The replay is whole: it plays back, digest by digest, to the hand-over with the recorded score.
    auto r = e2e::runGame({"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir",
                           dir.file("watch"), "--replay", dir.file("data/replays/run-1.qmr"), "--report",
                           dir.file("r.json")},
                          dir);
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json report = nlohmann::json::parse(e2e::readFile(dir.file("r.json")), nullptr, false);
    EXPECT_EQ(report["replay"]["score"], l.hiscore) << report.dump();
    EXPECT_EQ(report["replay"]["diverged_at"], -1);
    EXPECT_EQ(report["replay"]["handed_over"], 1);
    EXPECT_GT(report["replay"]["digests_checked"], 5);
}

TEST(FinishedRun, AReplayTheSaveNeverCountedIsRemovedAtStart) {
    struct Case {
        const char* name;
        bool watch;  // started with --replay: the folder is left as it is
    };
    for (const Case c : {Case{"start", false}, Case{"watching a replay", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir("orphan");
        fs::create_directories(dir.file("data/replays"));
        for (int n : {1, 2, 3})
            fs::copy_file(QM_TEST_DATA "/replay_golden.qmr", dir.file("data/replays/run-" + std::to_string(n) + ".qmr"));
        e2e::writeFile(dir.file("data/replays/.run-4.qmr.Xy12ab"), "half a replay");
        // Run 2 is the latest the save counted; run 3 was written by a run killed before its commit.
        e2e::writeStoredValues(dir.file("data/save.db"),
                               {{"killed", 2}, {"hiscore", 19}, {"lastreplay", 2}, {"recs", 2}, {"rec0.score", 19},
                                {"rec0.replay", 1}, {"rec1.score", 19}, {"rec1.replay", 2}});
        std::vector<std::string> args = {"--headless", "--no-render", "--resources", QM_RESOURCES, "--writable-dir",
                                         dir.file("data")};
        if (c.watch) args.insert(args.end(), {"--replay", dir.file("data/replays/run-1.qmr")});
        else args.insert(args.end(), {"--frames", "5"});
        auto r = e2e::runGame(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        Left l = readLeft(dir.file("data"));
        const std::set<int> whenWatched = {1, 2, 3}, whenStarted = {1, 2};
        EXPECT_EQ(l.replays, c.watch ? whenWatched : whenStarted);
        EXPECT_EQ(l.temporaries, c.watch ? 1 : 0);
        EXPECT_EQ(r.err.find("run-3.qmr: its run was never saved") != std::string::npos, !c.watch) << r.err;
        EXPECT_EQ(l.killed, 2);
    }
}

// A record whose replay is gone keeps its row, and its number goes to no other run: the next run's
// replay is numbered above it.
TEST(FinishedRun, ARecordWhoseReplayIsGoneKeepsItsNumber) {
    TempDir dir("gone");
    fs::create_directories(dir.file("data"));
    e2e::writeStoredValues(dir.file("data/save.db"), {{"killed", 1}, {"hiscore", 40}, {"lastreplay", 7}, {"recs", 1},
                                                      {"rec0.score", 40}, {"rec0.replay", 7}});
    auto r = e2e::runGame(autoplayArgs(dir, 11, "2000"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Left l = readLeft(dir.file("data"));
    ASSERT_GT(l.killed, 1) << "the autoplayed runs ended";
    EXPECT_EQ(*l.replays.begin(), 8);
    EXPECT_EQ(l.lastReplay, 7 + l.killed - 1);
    ASSERT_FALSE(l.records.empty());
    EXPECT_EQ(l.records.front(), (std::pair<long, long>{40, 7}));
}

// One writable folder killed round after round; its state carries from one round to the next.
struct Lane {
    std::unique_ptr<TempDir> dir;
    int pid = -1;
    bool early = false;  // killed at a random moment from its start, else from its first death on
    Clock::time_point started, killAt;
    bool armed = false;
    Left before;
};

// QM_KILL_ROUNDS, else 200 (half a minute to a minute and a half here, by the load); under a
// sanitizer, whose binary is several times slower, 100 (AddressSanitizer) or 50 (ThreadSanitizer).
// scripts/kill_series.sh runs the long series.
int roundsWanted() {
    const char* env = std::getenv("QM_KILL_ROUNDS");
    int n = env ? std::atoi(env) : 0;
#if defined(__SANITIZE_THREAD__)
    return n > 0 ? n : 50;
#elif defined(__SANITIZE_ADDRESS__)
    return n > 0 ? n : 100;
#else
    return n > 0 ? n : 200;
#endif
}

// SIGKILLs at random moments, several folders at a time: one round in eight from the process's start
// (start-up, the start's clean-up, the first run), the others within a quarter second after the first
// death it logs (result screens, the menu, runs, and the moments between a replay and its commit).
TEST(FinishedRun, KillsAtRandomMomentsNeverLeaveADeathWithoutItsRecordOrARecordWithoutItsReplay) {
    // Six folders at a time, fewer on a small machine: each lane's game runs flat out.
    const int rounds = roundsWanted(), lanes = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u));
    std::mt19937 rng(20270105);
    std::uniform_int_distribution<int> earlyMs(0, 150), afterDeathMs(0, 250);
    std::vector<Lane> lane(lanes);
    int started = 0, finished = 0, unsavedSeen = 0, temporariesSeen = 0;
    long deathsGrown = 0;
    auto start = [&](Lane& l) {
        if (!l.dir) l.dir = std::make_unique<TempDir>("kill-series");
        l.before = readLeft(l.dir->file("data"));
        l.early = rng() % 8 == 0;
        l.started = Clock::now();
        l.armed = l.early;
        l.killAt = l.started + std::chrono::milliseconds(earlyMs(rng));
        l.pid = e2e::spawnGame(autoplayArgs(*l.dir, unsigned(rng() % 100000)), *l.dir);
        ASSERT_GT(l.pid, 0);
        started += 1;
    };
    for (Lane& l : lane) start(l);
    // Well past the series' length (1,000 rounds: one to three minutes here, by the machine's load),
    // and below CTest's time for the few hundred it runs.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(240, rounds / 2));
    while (finished < started && Clock::now() < deadline) {
        for (Lane& l : lane) {
            if (l.pid < 0) continue;
            Clock::time_point now = Clock::now();
            if (!l.armed && (logHas(*l.dir, "report kills") || now - l.started > std::chrono::seconds(20))) {
                l.armed = true;
                l.killAt = now + std::chrono::milliseconds(afterDeathMs(rng));
            }
            if (!l.armed || now < l.killAt) continue;
            killAndReap(l.pid);
            l.pid = -1;
            finished += 1;
            std::string data = l.dir->file("data");
            Left after = readLeft(data);
            std::string where = "round " + std::to_string(finished);
            expectWhole(data, after, where);
            EXPECT_EQ(after.killed - l.before.killed, after.lastReplay - l.before.lastReplay)
                << where << ": each death counted came with its own replay";
            EXPECT_GE(after.killed, l.before.killed) << where;
            deathsGrown += after.killed - l.before.killed;
            for (int n : after.replays) unsavedSeen += n > after.lastReplay;
            temporariesSeen += after.temporaries;
            // The first broken round says enough; the others stop with it.
            if (::testing::Test::HasFailure()) break;
            if (started < rounds) start(l);
        }
        if (::testing::Test::HasFailure()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (Lane& l : lane)
        if (l.pid > 0) killAndReap(l.pid);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_EQ(finished, rounds) << "the series ran out of time";

    // The next start of each folder removes what the last kill left unsaved.
    for (Lane& l : lane) {
        Left kept = readLeft(l.dir->file("data"));
        auto r = e2e::runGame({"--headless", "--no-render", "--frames", "3", "--resources", QM_RESOURCES,
                               "--writable-dir", l.dir->file("data")},
                              *l.dir);
        ASSERT_EQ(r.status, 0) << r.err;
        Left after = readLeft(l.dir->file("data"));
        EXPECT_EQ(after.temporaries, 0);
        for (int n : after.replays) EXPECT_LE(n, after.lastReplay);
        EXPECT_EQ(after.killed, kept.killed);
    }
    std::printf("%d kills: %ld deaths saved, %d kills left a replay not yet committed, %d a temporary\n", rounds,
                deathsGrown, unsavedSeen, temporariesSeen);
    // Real work: most rounds kill after a death, so the deaths grew by far more than a few.
    EXPECT_GT(deathsGrown, rounds / 2);
}

}  // namespace
