// The real binary playing autoplay runs with its writable folder on a small real tmpfs that the test
// fills and frees while it plays: no death is lost, the player is told in one small line (read from
// the runner's `ui` trees) while nothing can be saved and the line goes once a save lands again; a
// save that fails at quit is logged and leaves the file as it was. And stored counters at INT64_MAX
// stay at the largest int through a run instead of reading as absent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "runner_process.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::TempDir;
using Clock = std::chrono::steady_clock;

const char* const kNoRoomLine = "Progress cannot be saved until there is room on the disk";
constexpr int kUiEvery = 250;           // frames between two UI trees
constexpr int kSessionFrames = 1000000;  // a cap far beyond what the test needs; it ends the game itself

// The game as a child process that keeps running while the test acts (runGame waits for the end).
class RunningGame {
public:
    RunningGame(const std::vector<std::string>& args, const TempDir& dir) {
        pid_ = fork();
        if (pid_ != 0) return;
        int out = open(dir.file(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(dir.file(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
        setenv("HOME", dir.path().c_str(), 1);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> copy = args;
        std::string binary = QM_GAME_BINARY;
        std::vector<char*> argv{binary.data()};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    ~RunningGame() {
        if (pid_ > 0 && status_ == kRunning) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        poll();
        return status_ == kRunning;
    }
    // Asks it to quit as a kill does (it saves first), and waits; the exit status, -1 when it did not
    // exit normally within a minute.
    int quit() {
        if (running()) kill(pid_, SIGTERM);
        for (auto until = Clock::now() + std::chrono::seconds(60); running() && Clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return status_ >= 0 ? status_ : -1;
    }

private:
    static constexpr int kRunning = -2;
    void poll() {
        int st = 0;
        if (status_ == kRunning && waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    pid_t pid_ = -1;
    int status_ = kRunning;
};

struct Notice {
    std::string text;
    nlohmann::json rect;
    bool inside = false;
};

// The save line of a UI tree, if it shows.
std::optional<Notice> noticeIn(const nlohmann::json& tree) {
    for (const auto& n : tree["nodes"])
        if (n["name"] == "saveNotice") return Notice{n["text"], n["rect"], n["inside"]};
    return std::nullopt;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string integrityOf(const std::string& db) {
    sqlite3* h = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return verdict;
}

std::vector<std::string> gameArgs(const TempDir& dir, const std::string& writable, int frames) {
    return {"--headless", "--no-render", "--autoplay", "--seed", "5", "--frames", std::to_string(frames),
            "--resources", QM_RESOURCES, "--writable-dir", writable, "--script", dir.file("script.txt"),
            "--log", dir.file("log.txt"), "--report", dir.file("report.json")};
}

// The UI tree of every kUiEvery-th frame, written outside the small disk.
std::string uiFile(const TempDir& dir, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "ui/u%07d.json", index * kUiEvery);
    return dir.file(name);
}

void writeUiScript(const TempDir& dir, int frames) {
    fs::create_directories(dir.file("ui"));
    std::string script;
    for (int i = 1; i * kUiEvery < frames; ++i) script += std::to_string(i * kUiEvery) + " ui " + uiFile(dir, i) + "\n";
    e2e::writeFile(dir.file("script.txt"), script);
}

#define REQUIRE_SMALL_DISK(disk) \
    if (!(disk).mounted()) GTEST_SKIP() << (disk).why() << "; no other way to give the game a full disk"

// A 2 MB disk with 300 KB left, which the store's own log used to fill within a few runs. Once twelve
// deaths are saved the rest is filled too and kept full (what the game frees, such as a replay that
// dropped out of the best ten, is taken again) until the line has shown and six more deaths were
// played; then the rest is freed, and the game is asked to quit once a tree without the line shows.
TEST(FullDisk, FilledAndFreedMidSessionLosesNoDeathAndTellsThePlayerMeanwhile) {
    constexpr int kDeathsBefore = 12, kDeathsWhileFull = 6;
    TempDir dir("full-disk");
    testsupport::SmallDisk disk(dir.file("disk"), 2 * 1024 * 1024);
    REQUIRE_SMALL_DISK(disk);
    disk.fill("nearly", 300 * 1024);
    const std::string db = dir.file("disk/data/save.db");
    writeUiScript(dir, kSessionFrames);
    RunningGame game(gameArgs(dir, dir.file("disk/data"), kSessionFrames), dir);

    enum class Phase { Warmup, Full, Freed, Done } phase = Phase::Warmup;
    const char* const phaseNames[] = {"before the fill", "while full", "after freeing", "done"};
    auto deaths = [&] { return count(readFile(dir.file("log.txt")), "INFO: JNI: report kills "); };
    // The next tree to read; after the test acts it skips to the first one written afterwards.
    int next = 1;
    auto skipToNewest = [&] {
        while (fs::exists(uiFile(dir, next + 1))) ++next;
        ++next;
    };
    std::optional<Notice> shownWhileFull;
    std::set<std::string> scenesWithTheLine;
    int deathsAtFill = 0, treesWhileFull = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(4);
    while (phase != Phase::Done) {
        ASSERT_LT(Clock::now(), deadline) << "stuck " << phaseNames[int(phase)];
        ASSERT_TRUE(game.running()) << "the game ended " << phaseNames[int(phase)] << ":\n" << readFile(dir.file(".stderr"));
        if (phase == Phase::Full) disk.fill("filler");
        // A tree is whole once the next one has been started.
        if (!fs::exists(uiFile(dir, next + 1))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        nlohmann::json tree = nlohmann::json::parse(readFile(uiFile(dir, next++)), nullptr, false);
        ASSERT_TRUE(tree.is_object()) << uiFile(dir, next - 1);
        std::optional<Notice> notice = noticeIn(tree);
        switch (phase) {
            case Phase::Warmup:
                ASSERT_FALSE(notice) << "the line shows while the disk has room";
                if (deaths() < kDeathsBefore) break;
                disk.fill("filler");
                deathsAtFill = deaths();
                skipToNewest();
                phase = Phase::Full;
                break;
            case Phase::Full:
                ++treesWhileFull;
                if (notice) {
                    shownWhileFull = notice;
                    scenesWithTheLine.insert(tree["scene"].get<std::string>());
                }
                if (!shownWhileFull || deaths() < deathsAtFill + kDeathsWhileFull) break;
                disk.free("filler");
                skipToNewest();
                phase = Phase::Freed;
                break;
            case Phase::Freed:
                if (!notice) phase = Phase::Done;
                break;
            case Phase::Done:
                break;
        }
    }
    ASSERT_EQ(game.quit(), 0) << readFile(dir.file(".stderr"));

    ASSERT_TRUE(shownWhileFull);
    EXPECT_EQ(shownWhileFull->text, kNoRoomLine);
    EXPECT_TRUE(shownWhileFull->inside) << shownWhileFull->rect;
    // One small line along the bottom, clear of the play above it.
    EXPECT_LE(shownWhileFull->rect[3].get<double>(), 60) << shownWhileFull->rect;
    EXPECT_LE(shownWhileFull->rect[1].get<double>(), 60) << shownWhileFull->rect;
    // On whatever scene is on screen: the runs and a screen between them at least.
    EXPECT_TRUE(scenesWithTheLine.count("GameScene") && scenesWithTheLine.size() >= 2);

    // Every death played, and every run started, is in the save.
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("report.json"));
    const long played = std::count(scenes.begin(), scenes.end(), "DeathScene");
    const long started = std::count(scenes.begin(), scenes.end(), "GameScene");
    EXPECT_GE(played, deathsAtFill + kDeathsWhileFull);
    EXPECT_EQ(integrityOf(db), "ok");
    EXPECT_EQ(e2e::storedValue(db, "killed"), played);
    EXPECT_EQ(e2e::storedValue(db, "runs"), started);
    const std::string log = readFile(dir.file("log.txt"));
    EXPECT_GE(count(log, "WARNING: STORE: cannot save to save.db ("), 1) << log;
    EXPECT_GE(count(log, "INFO: STORE: saved to save.db again"), 1);
    EXPECT_EQ(count(log, "progress not saved at quit"), 0);
    std::string shownOn;
    for (const std::string& s : scenesWithTheLine) shownOn += " " + s;
    std::printf("deaths: %ld played, %d before the fill, %d after (%d trees while full, the line on%s)\n", played,
                deathsAtFill, deaths() - deathsAtFill, treesWhileFull, shownOn.c_str());
}

// Full from the launch on: the line shows from the first save on (the menu's, as it is built), the save
// at quit fails with one clear line, and the file keeps the progress it had, byte for byte.
TEST(FullDisk, FullFromTheStartShowsTheLineAndASaveAtQuitThatFailsIsLogged) {
    TempDir dir("full-disk-start");
    testsupport::SmallDisk disk(dir.file("disk"), 1024 * 1024);
    REQUIRE_SMALL_DISK(disk);
    fs::create_directories(dir.file("disk/data"));
    const std::string db = dir.file("disk/data/save.db");
    e2e::writeStoredValues(db, {{"killed", 5}, {"hiscore", 9}, {"nut", 3}});
    const std::string before = readFile(db);
    disk.fill("filler");
    e2e::writeFile(dir.file("script.txt"), "200 ui " + dir.file("menu.json") + "\n2400 ui " + dir.file("later.json") + "\n");
    auto r = e2e::runGame(gameArgs(dir, dir.file("disk/data"), 2500), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"menu.json", "later.json"}) {
        nlohmann::json tree = nlohmann::json::parse(readFile(dir.file(name)), nullptr, false);
        ASSERT_TRUE(tree.is_object()) << name;
        std::optional<Notice> notice = noticeIn(tree);
        ASSERT_TRUE(notice) << name << " (" << tree["scene"] << ")";
        EXPECT_EQ(notice->text, kNoRoomLine);
    }
    const std::string log = readFile(dir.file("log.txt"));
    EXPECT_EQ(count(log, "WARNING: SAVE: progress not saved at quit ("), 1) << log;
    EXPECT_EQ(readFile(db), before);
}

// Today's fault would read INT64_MAX as -1, "absent", so the best score restarted with the run.
TEST(StoredCounters, ACounterAtInt64MaxStaysAtTheLargestIntAfterARun) {
    TempDir dir("counters");
    fs::create_directories(dir.file("data"));
    const std::string db = dir.file("data/save.db");
    const char* const keys[] = {"hiscore", "killed", "rescue", "nut", "runs"};
    std::vector<std::pair<std::string, long>> values;
    for (const char* key : keys) values.push_back({key, INT64_MAX});
    e2e::writeStoredValues(db, values);
    e2e::writeFile(dir.file("script.txt"), "");
    std::vector<std::string> args = gameArgs(dir, dir.file("data"), 20000);
    args.insert(args.end(), {"--loops", "1", "--loop-scene", "DeathScene"});
    auto r = e2e::runGame(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scenes = e2e::reportedScenes(dir.file("report.json"));
    ASSERT_EQ(std::count(scenes.begin(), scenes.end(), "DeathScene"), 1) << "one run was played to its end";
    for (const char* key : keys) EXPECT_EQ(e2e::storedValue(db, key), INT_MAX) << key;
    EXPECT_NE(readFile(dir.file("log.txt"))
                  .find("WARNING: SAVE: save.db: \"hiscore\" holds 9223372036854775807, outside 0 to 2147483647; "
                        "read as 2147483647"),
              std::string::npos);
}

}  // namespace
