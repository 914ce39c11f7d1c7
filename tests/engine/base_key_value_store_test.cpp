#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include <chrono>
#include <random>
#include <thread>

#include "base_test_support.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "tests/support/small_disk.h"

namespace {

// Opened read-write, as the game reopens it: a write-ahead log left by a killed writer is replayed
// only by a connection that may write.
std::string integrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    // Stays in place if the open, the prepare or the step fails, so any trouble gives something
    // other than "ok".
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // A sound database yields a single row reading "ok"; otherwise the first row names a
        // problem, which is enough for the caller's message.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // Must come before the close, which refuses to work while a statement is open. A null
        // statement is accepted.
        sqlite3_finalize(st);
    }
    // Outside the condition because a failed open can still hand back a handle that has to be
    // released.
    sqlite3_close(db);
    return verdict;
}

// Runs body in a child process; the body ends with _exit(0) inside its scopes, so no destructor runs
// (like a crash at that point).
template <class F>
void inChild(F body) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        // Reached when the body returns by itself. _exit also skips the exit handlers and the
        // output buffers inherited from the parent, which would otherwise be printed twice.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Fails if a signal ended the child; the exit code is not looked at.
    ASSERT_TRUE(WIFEXITED(status));
}

TEST(KeyValueStore, ValuesSurviveReopeningAndAbsentKeysGiveTheDefault) {
    basetest::TempDir dir;
    std::string path = dir.path + "save.db";
    {
        // The inner scope closes this store, so the values read further down must come from the
        // file.
        qe::KeyValueStore store(path);
        EXPECT_EQ(store.getIntegerForKey("hiscore", -1), -1);
        EXPECT_TRUE(store.getBoolForKey("musicon", true));
        EXPECT_FALSE(store.getBoolForKey("tq1", false));
        store.setIntegerForKey("hiscore", 42);
        store.setIntegerForKey("nut", -7);
        store.setIntegerForKey("hiscore", 43);  // replaces
        store.setBoolForKey("musicon", false);
        store.setBoolForKey("tq1", true);
        // Quotes and SQL inside a key must be stored as plain text; the table and this value are
        // both still there after reopening.
        store.setIntegerForKey("it's \"quoted\"; DROP TABLE kv;--", 5);
    }
    qe::KeyValueStore store(path);
    EXPECT_EQ(store.getIntegerForKey("hiscore", -1), 43);
    EXPECT_EQ(store.getIntegerForKey("nut", 0), -7);
    EXPECT_FALSE(store.getBoolForKey("musicon", true));
    EXPECT_TRUE(store.getBoolForKey("tq1", false));
    EXPECT_EQ(store.getIntegerForKey("it's \"quoted\"; DROP TABLE kv;--", 0), 5);
    EXPECT_EQ(store.getIntegerForKey("killed", 9), 9);
    EXPECT_EQ(integrityOf(path), "ok");
}

TEST(KeyValueStore, BatchLandsWholeOrNotAtAllWhileSingleSetsCommitAlone) {
    basetest::TempDir dir;
    std::string path = dir.path + "save.db";
    { qe::KeyValueStore(path).setIntegerForKey("a", 1); }

    inChild([&] {  // dies in the middle of a batch
        qe::KeyValueStore store(path);
        store.beginBatch();
        store.setIntegerForKey("a", 2);
        store.setIntegerForKey("b", 2);
        _exit(0);
    });
    inChild([&] {  // dies right after a single set
        qe::KeyValueStore store(path);
        store.setIntegerForKey("c", 3);
        _exit(0);
    });
    inChild([&] {  // dies right after a nested batch was committed
        qe::KeyValueStore store(path);
        store.beginBatch();
        store.setIntegerForKey("d", 4);
        // Batches nest: the inner commit only steps back out, and the outer one writes both keys.
        // The exit straight afterwards leaves no later step that could have saved them.
        store.beginBatch();
        store.setIntegerForKey("e", 5);
        store.commitBatch();
        store.commitBatch();
        _exit(0);
    });
    qe::KeyValueStore store(path);
    // The unfinished batch had set a to 2 and b to 2, so the old 1 and the default 0 show that
    // neither change got through.
    EXPECT_EQ(store.getIntegerForKey("a", 0), 1);
    EXPECT_EQ(store.getIntegerForKey("b", 0), 0);
    EXPECT_EQ(store.getIntegerForKey("c", 0), 3);
    EXPECT_EQ(store.getIntegerForKey("d", 0), 4);
    EXPECT_EQ(store.getIntegerForKey("e", 0), 5);
}

TEST(KeyValueStore, TheCommitListenerHearsEachCommitThatLandedOnce) {
    basetest::TempDir dir;
    int heard = 0;
    // The listener is static and serves every store in the process. It refers to a local variable,
    // so it must be removed before this test returns.
    qe::KeyValueStore::setCommitListener([&] { ++heard; });
    {
        qe::KeyValueStore store(dir.path + "save.db");
        store.setIntegerForKey("a", 1);  // a single set is a commit of its own
        EXPECT_EQ(heard, 1);
        store.beginBatch();
        store.setIntegerForKey("b", 2);
        store.beginBatch();
        store.setBoolForKey("c", true);
        store.commitBatch();
        EXPECT_EQ(heard, 1) << "an inner commit writes nothing yet";
        store.commitBatch();
        EXPECT_EQ(heard, 2);
    }
    qe::KeyValueStore::setCommitListener(nullptr);
    qe::KeyValueStore(dir.path + "save.db").setIntegerForKey("d", 4);
    EXPECT_EQ(heard, 2) << "a removed listener hears nothing";
}

// More than one key, so a batch written in part would show up as keys with different values.
constexpr int kKeys = 13;

// Saves batches with every key set to 1, 2, 3, ... continuing from what is stored, and reports each
// committed value through the pipe. Runs until killed (or gives up after a while).
[[noreturn]] void saveForever(const std::string& path, int reportFd) {
    qe::KeyValueStore store(path);
    // A complete state has the same value under each key, so k0 speaks for all. A new file gives 0
    // and the first batch writes 1.
    int i = store.getIntegerForKey("k0", 0);
    // Bounds the child's life in case the parent ends without killing it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        ++i;
        store.beginBatch();
        for (int k = 0; k < kKeys; ++k) store.setIntegerForKey("k" + std::to_string(k), i);
        store.commitBatch();
        // Reported after the commit, not before. A kill between the two leaves the file one batch
        // ahead of the last report, which is why the parent allows for one extra.
        if (write(reportFd, &i, sizeof i) != sizeof i) break;
    }
    _exit(0);
}

TEST(KeyValueStore, KilledWriterLeavesACompleteStateHoldingEveryCommittedBatch) {
    basetest::TempDir dir;
    std::string path = dir.path + "save.db";
    // The fixed seed repeats the same delays on each run, though where in a save the kill falls
    // still depends on scheduling.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> delayMs(1, 40);
    // The value found in the file after the last round that had one; the next writer counts on
    // from it.
    int previous = 0;
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Does not return, so the child cannot run on into the parent's half of the loop.
            saveForever(path, fds[1]);
        }
        // While the parent holds a write end open, the read loop below would not see the end of
        // the pipe and would block after the last report.
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        // Wait first, then read: once the child is gone, neither the pipe nor the file can change
        // any more.
        waitpid(pid, &status, 0);
        // Starts from the earlier rounds, as a child killed before its first report sends nothing.
        // With previous at 57 and reports of 58 and 59, committed becomes 59.
        int committed = previous, v;
        while (read(fds[0], &v, sizeof v) == sizeof v) committed = v;
        close(fds[0]);

        if (!std::filesystem::exists(path)) {  // killed before the file was made: nothing saved yet
            ASSERT_EQ(committed, 0) << "round " << round;
            continue;
        }
        ASSERT_EQ(integrityOf(path), "ok") << "round " << round;
        qe::KeyValueStore store(path);
        int first = store.getIntegerForKey("k0", 0);
        for (int k = 1; k < kKeys; ++k) {
            ASSERT_EQ(store.getIntegerForKey("k" + std::to_string(k), 0), first)
                << "round " << round << " key " << k;
        }
        // Every batch reported as committed is there; at most the one in flight is extra.
        ASSERT_GE(first, committed) << "round " << round;
        // With 59 reported, the file may hold 59, or 60 if the kill came after a commit and before
        // its report. Anything lower is a lost batch.
        ASSERT_LE(first, committed + 1) << "round " << round;
        previous = first;
    }
    EXPECT_GT(previous, 0);  // the writer did get batches in
}

TEST(KeyValueStore, UnreadableFileIsKeptAsideAndReplacedByDefaults) {
    basetest::TempDir dir;
    std::string path = dir.path + "save.db";
    std::mt19937 rng(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());

    // The second round damages the good file the first one left. As corrupt-1 is taken by then,
    // the new copy must become corrupt-2 and leave the first alone.
    for (int n = 1; n <= 2; ++n) {
        dir.write("save.db", garbage);
        // The log beside the file has to move away with it, or the fresh database would find a log
        // that is not its own.
        dir.write("save.db-wal", "stale wal");
        basetest::LogCapture capture;
        {
            qe::KeyValueStore store(path);
            EXPECT_EQ(store.getIntegerForKey("hiscore", -1), -1);
            store.setIntegerForKey("hiscore", 10 * n);
            EXPECT_EQ(store.getIntegerForKey("hiscore", -1), 10 * n);
        }
        std::string kept = path + ".corrupt-" + std::to_string(n);
        EXPECT_EQ(basetest::readFile(kept), garbage);
        EXPECT_EQ(basetest::readFile(kept + "-wal"), "stale wal");
        ASSERT_EQ(capture.lines.size(), 1u);
        // rfind with position 0 is a prefix test. The reason in the parentheses is left out of the
        // comparison; only the text before and after it is checked.
        EXPECT_EQ(capture.lines[0].rfind("WARNING: STORE: save.db is unreadable (", 0), 0u) << capture.lines[0];
        std::string tail = "); kept as save.db.corrupt-" + std::to_string(n) + ", starting with defaults";
        EXPECT_NE(capture.lines[0].find(tail), std::string::npos) << capture.lines[0];
        EXPECT_EQ(integrityOf(path), "ok");
        EXPECT_EQ(qe::KeyValueStore(path).getIntegerForKey("hiscore", -1), 10 * n);
    }
}

TEST(KeyValueStore, TableOfAnotherShapeCountsAsUnreadable) {
    basetest::TempDir dir;
    std::string path = dir.path + "save.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // This is a sound SQLite file whose kv table has other columns, so the store has to look at
    // the table's shape and not just at whether the file opens.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(name TEXT, amount REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    basetest::LogCapture capture;
    qe::KeyValueStore store(path);
    store.setIntegerForKey("nut", 3);
    EXPECT_EQ(store.getIntegerForKey("nut", 0), 3);
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1"));
    EXPECT_EQ(capture.countContaining("WARNING: STORE: save.db is unreadable"), 1);
}

// What a child process saw of a store opened under a fault, sent back through a pipe.
struct FaultOutcome {
    int nut = -2, hiscore = -2, entries = -1;  // read when it opened
    bool identicalAfterOpen = false, identicalAfterFailedSave = false;
    int firstSave = -1, secondSave = -1;  // commitBatch under the fault, then after it cleared
    qe::KeyValueStore::Health healthAfterFirst{}, healthAfterSecond{};
    bool reasonGiven = false;  // the status carries words while it is not Saving
    int warnings = 0, errors = 0, savedAgain = 0;
};

struct FaultCase {
    const char* name;
    std::function<void(const basetest::TempDir&)> prepare;  // in the test, on the valid save
    std::function<void(const basetest::TempDir&)> fault;    // in the child, before the store opens
    std::function<void(const basetest::TempDir&)> clear;    // in the child, after the first save
    bool corrupt;                                            // the only case that sets the file aside
    bool firstSaveFails;
    qe::KeyValueStore::Health health;                        // what the status says under the fault
};

// A read-only file or folder does not stop root, so then the child works as nobody.
void becomeNobodyIfRoot() {
    if (geteuid() != 0) return;
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // code 90 makes the parent's status check fail.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
}
void giveToNobodyIfRoot(const basetest::TempDir& dir) {
    // The child works as nobody and can change the modes back later only if it owns the folder and
    // the file. The empty name below stands for the folder itself.
    if (geteuid() != 0) return;
    for (const char* name : {"", "save.db"})
        if (chown((dir.path + name).c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown " << name;
}

// Leaves save.db-wal as a live write-ahead log of another database (its writer died before closing).
void writeForeignWal(const basetest::TempDir& dir) {
    std::string other = dir.path + "other.db";
    // Closing the last connection normally would fold the log into the database and delete it, so
    // the writer ends without closing.
    inChild([&] {
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE notes(text TEXT);"
                     "INSERT INTO notes VALUES(hex(randomblob(900))); INSERT INTO notes VALUES('x');",
                     nullptr, nullptr, nullptr);
        _exit(0);
    });
    // Makes sure there is a log with content to copy; an empty one would test nothing.
    ASSERT_GT(std::filesystem::file_size(other + "-wal"), 0u);
    std::filesystem::copy_file(other + "-wal", dir.path + "save.db-wal");
}

TEST(KeyValueStore, OnlyARealCorruptionSetsTheFileAsideAndOtherFaultsKeepItAndRetry) {
    using Health = qe::KeyValueStore::Health;
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const FaultCase cases[] = {
        {"full disk", nullptr,
         [&](const basetest::TempDir&) {
             signal(SIGXFSZ, SIG_IGN);
             rlimit full = unlimited;
             full.rlim_cur = 0;  // every write that would grow a file fails with EFBIG
             setrlimit(RLIMIT_FSIZE, &full);
         },
         [&](const basetest::TempDir&) { setrlimit(RLIMIT_FSIZE, &unlimited); }, false, true, Health::NoRoom},
        {"read-only file", giveToNobodyIfRoot,
         [](const basetest::TempDir& d) {
             becomeNobodyIfRoot();
             chmod((d.path + "save.db").c_str(), 0444);
         },
         [](const basetest::TempDir& d) { chmod((d.path + "save.db").c_str(), 0644); }, false, true, Health::ReadOnly},
        {"read-only folder", giveToNobodyIfRoot,
         [](const basetest::TempDir& d) {
             becomeNobodyIfRoot();
             chmod(d.path.c_str(), 0555);
         },
         [](const basetest::TempDir& d) { chmod(d.path.c_str(), 0755); }, false, true, Health::ReadOnly},
        {"-wal of another database", writeForeignWal, nullptr, nullptr, false, false, Health::Saving},
        {"truly corrupt file",
         [](const basetest::TempDir& d) {
             // The header stays; the pages behind it (the tables) become noise.
             std::fstream f(d.path + "save.db", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4096);
             std::mt19937 rng(99);
             for (int i = 0; i < 4096; ++i) f.put(static_cast<char>(rng()));
         },
         nullptr, nullptr, true, false, Health::Saving},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        basetest::TempDir dir;
        const std::string path = dir.path + "save.db";
        {
            qe::KeyValueStore valid(path);
            valid.beginBatch();
            valid.setIntegerForKey("nut", 25);
            valid.setIntegerForKey("hiscore", 7);
            valid.addLeaderboardEntry("score", 7, 100);
            ASSERT_TRUE(valid.commitBatch());
        }
        if (c.prepare) c.prepare(dir);
        const std::string before = basetest::readFile(path);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            if (c.fault) c.fault(dir);
            FaultOutcome o;
            {
                basetest::LogCapture capture;
                {
                    qe::KeyValueStore store(path);
                    o.nut = store.getIntegerForKey("nut", -1);
                    o.hiscore = store.getIntegerForKey("hiscore", -1);
                    o.entries = static_cast<int>(store.leaderboardEntries().size());
                    o.identicalAfterOpen = basetest::readFile(path) == before;
                    store.beginBatch();
                    store.setIntegerForKey("nut", 26);
                    store.addLeaderboardEntry("score", 8, 200);
                    o.firstSave = store.commitBatch();
                    o.healthAfterFirst = store.status().health;
                    o.reasonGiven = store.savesFailing() == !store.status().reason.empty();
                    o.identicalAfterFailedSave = basetest::readFile(path) == before;
                    if (c.clear) c.clear(dir);
                    store.beginBatch();
                    store.setIntegerForKey("hiscore", 9);
                    o.secondSave = store.commitBatch();
                    o.healthAfterSecond = store.status().health;
                }
                o.warnings = capture.countContaining("WARNING:");
                o.errors = capture.countContaining("ERROR:");
                o.savedAgain = capture.countContaining("INFO: STORE: saved to save.db again");
            }
            if (write(fds[1], &o, sizeof o) != sizeof o) _exit(91);
            _exit(0);
        }
        close(fds[1]);
        FaultOutcome o;
        ASSERT_EQ(read(fds[0], &o, sizeof o), static_cast<ssize_t>(sizeof o));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        EXPECT_EQ(std::filesystem::exists(path + ".corrupt-1"), c.corrupt);
        EXPECT_EQ(o.warnings, 1) << "one clear warning";
        EXPECT_EQ(o.errors, 0);
        if (c.corrupt) {
            EXPECT_EQ(basetest::readFile(path + ".corrupt-1"), before) << "kept byte for byte";
            EXPECT_EQ(o.nut, -1) << "both tables start afresh";
            EXPECT_EQ(o.entries, 0);
        } else {
            EXPECT_TRUE(o.identicalAfterOpen);
            EXPECT_EQ(o.nut, 25);
            EXPECT_EQ(o.hiscore, 7);
            EXPECT_EQ(o.entries, 1);
        }
        EXPECT_EQ(o.firstSave, c.firstSaveFails ? 0 : 1) << "a failed save is reported as failed";
        if (c.firstSaveFails) {
            EXPECT_TRUE(o.identicalAfterFailedSave);
            EXPECT_EQ(o.savedAgain, 1);
        }
        EXPECT_EQ(o.secondSave, 1);
        EXPECT_EQ(o.healthAfterFirst, c.health) << "the status names the fault";
        EXPECT_TRUE(o.reasonGiven);
        EXPECT_EQ(o.healthAfterSecond, Health::Saving) << "the first commit that lands clears it";
        // The save after the fault stores everything, both tables.
        ASSERT_EQ(integrityOf(path), "ok");
        qe::KeyValueStore after(path);
        EXPECT_EQ(after.getIntegerForKey("nut", -1), 26);
        EXPECT_EQ(after.getIntegerForKey("hiscore", -1), 9);
        std::vector<int> scores;
        for (const auto& e : after.leaderboardEntries()) scores.push_back(e.value);
        EXPECT_EQ(scores, c.corrupt ? std::vector<int>{8} : (std::vector<int>{7, 8}));
    }
}

// What a store saw on a nearly full disk: batch after batch, then a disk with no room at all, then
// room again.
struct NearlyFullOutcome {
    int landed = 0;            // of kNearlyFullBatches
    long largestLog = 0;       // bytes of save.db-wal after a commit, the largest seen
    int failedWhileFull = -1;  // the commit on the full disk failed (1)
    qe::KeyValueStore::Health healthWhileFull{};
    long logAfterFailure = -1;
    int landedAfterFreeing = -1;
    qe::KeyValueStore::Health healthAfterFreeing{};
};
constexpr int kNearlyFullBatches = 150;
constexpr int kBulkKeys = 1500;  // about 100 KB of rows, more than the log holds
std::string bulkKey(int k) { return "a key long enough to need room on the disk, number " + std::to_string(k); }

long fileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : long(n);
}

NearlyFullOutcome saveOnANearlyFullDisk(const std::string& path, const std::function<void()>& fillUp,
                                        const std::function<void()>& freeUp) {
    NearlyFullOutcome o;
    qe::KeyValueStore store(path);
    for (int i = 0; i < kNearlyFullBatches; ++i) {
        store.beginBatch();
        for (int k = 0; k < 40; ++k) store.setIntegerForKey("counter" + std::to_string(k), i * 1000 + k);
        store.addLeaderboardEntry("score", i, 1000 + i);
        o.landed += store.commitBatch();
        o.largestLog = std::max(o.largestLog, fileSize(path + "-wal"));
    }
    fillUp();
    // More than the room the log already holds: it must grow, and cannot.
    store.beginBatch();
    store.setIntegerForKey("counter0", -1);
    for (int k = 0; k < kBulkKeys; ++k) store.setIntegerForKey(bulkKey(k), k);
    store.addLeaderboardEntry("score", -1, 1);
    o.failedWhileFull = !store.commitBatch();
    o.healthWhileFull = store.status().health;
    o.logAfterFailure = fileSize(path + "-wal");
    freeUp();
    store.beginBatch();
    store.setIntegerForKey("late", 1);
    o.landedAfterFreeing = store.commitBatch();
    o.healthAfterFreeing = store.status().health;
    return o;
}

// The log is folded into the file every few commits and cut back to its limit, so on a disk with room
// for a few commits saving goes on for ever; a commit larger than the room the log holds, on a disk
// with none left, fails, says why, gives the log's room back, and the first one after room returns
// stores everything still pending. On a
// real small tmpfs; without the rights to mount one, a file-size limit on a child process stands in
// for the disk (each file may then grow to the room left, which the log alone would outgrow).
TEST(KeyValueStore, OnANearlyFullDiskTheLogStaysSmallAndSavingGoesOn) {
    constexpr size_t kRoom = 400 * 1024;
    basetest::TempDir dir;
    testsupport::SmallDisk disk(dir.path + "disk", 1024 * 1024);
    const std::string path = dir.path + "disk/save.db";
    basetest::QuietLog quiet;
    NearlyFullOutcome o;
    if (disk.mounted()) {
        disk.fill("nearly", kRoom);
        o = saveOnANearlyFullDisk(path, [&] { disk.fill("rest"); }, [&] { disk.free("rest"); });
    } else {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit room{kRoom, RLIM_INFINITY}, none{0, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &room);
            NearlyFullOutcome r = saveOnANearlyFullDisk(path, [&] { setrlimit(RLIMIT_FSIZE, &none); },
                                                        [&] { setrlimit(RLIMIT_FSIZE, &room); });
            _exit(write(fds[1], &r, sizeof r) == sizeof r ? 0 : 1);
        }
        close(fds[1]);
        ASSERT_EQ(read(fds[0], &o, sizeof o), static_cast<ssize_t>(sizeof o));
        close(fds[0]);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(o.landed, kNearlyFullBatches) << "every commit with room for itself lands";
    EXPECT_LE(o.largestLog, 64 * 1024 + 16 * 1024) << "the log stays within its limit and one commit";
    EXPECT_EQ(o.failedWhileFull, 1);
    // SQLite reports a write refused by a file-size limit as an I/O error, not as a full disk.
    EXPECT_EQ(o.healthWhileFull, disk.mounted() ? qe::KeyValueStore::Health::NoRoom : qe::KeyValueStore::Health::Failing);
    // The failed commit's frames go back to the disk (under a file-size limit of 0 the file cannot
    // grow to take the log's earlier commits in, so there the log stays).
    if (disk.mounted()) {
        EXPECT_EQ(o.logAfterFailure, 0) << "the log's room is given back";
    }
    EXPECT_EQ(o.landedAfterFreeing, 1);
    EXPECT_EQ(o.healthAfterFreeing, qe::KeyValueStore::Health::Saving);

    ASSERT_EQ(integrityOf(path), "ok");
    qe::KeyValueStore after(path);
    EXPECT_EQ(after.getIntegerForKey("counter0", 0), -1) << "the change that failed is stored by the next commit";
    EXPECT_EQ(after.getIntegerForKey("counter39", 0), (kNearlyFullBatches - 1) * 1000 + 39);
    EXPECT_EQ(after.getIntegerForKey("late", 0), 1);
    EXPECT_EQ(after.getIntegerForKey(bulkKey(kBulkKeys - 1), 0), kBulkKeys - 1);
    EXPECT_EQ(after.leaderboardEntries().size(), size_t(kNearlyFullBatches + 1));
}

// Values keep their 64 bits through the file; the int getter saturates instead of wrapping.
TEST(KeyValueStore, StoredValuesKeepTheir64BitsAndTheIntGetterSaturates) {
    basetest::TempDir dir;
    const std::string path = dir.path + "save.db";
    struct Case {
        const char* key;
        int64_t stored;
        int asInt;
    };
    const Case cases[] = {
        {"max64", INT64_MAX, INT_MAX},         {"min64", INT64_MIN, INT_MIN},
        {"wraps", (int64_t(1) << 32) + 7, INT_MAX}, {"negative", -5, -5},
        {"past", int64_t(1) << 31, INT_MAX},    {"int", INT_MAX, INT_MAX},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const Case& c : cases) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO kv VALUES(?1, ?2)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, c.key, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, c.stored);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    {
        qe::KeyValueStore store(path);
        for (const Case& c : cases) {
            EXPECT_EQ(store.getInteger64ForKey(c.key, 0), c.stored) << c.key;
            EXPECT_EQ(store.getIntegerForKey(c.key, 0), c.asInt) << c.key;
            EXPECT_TRUE(store.hasKey(c.key)) << c.key;
        }
        EXPECT_FALSE(store.hasKey("absent"));
        store.setIntegerForKey("other", 1);  // a commit rewrites nothing it did not change
    }
    qe::KeyValueStore again(path);
    for (const Case& c : cases) EXPECT_EQ(again.getInteger64ForKey(c.key, 0), c.stored) << c.key;
}

TEST(KeyValueStore, SharedInstanceFollowsTheWritableDirAfterReset) {
    basetest::TempDir a, b;
    qe::FileUtils& files = qe::FileUtils::getInstance();
    files.setWritablePath(a.path);
    // Drops the shared instance, so the next getInstance takes its path from the writable folder
    // as it is now.
    qe::KeyValueStore::resetInstance();
    qe::KeyValueStore::getInstance().setIntegerForKey("nut", 11);
    EXPECT_EQ(qe::KeyValueStore::getInstance().path(), a.path + "save.db");

    files.setWritablePath(b.path + "sub");
    qe::KeyValueStore::resetInstance();
    EXPECT_EQ(qe::KeyValueStore::getInstance().path(), b.path + "sub/save.db");
    // The value 11 belongs to the first folder's file; the new instance must not bring it along.
    EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("nut", -1), -1);
    // Reset here as well, so the shared store does not stay on a file in a temporary folder once
    // this test is over.
    qe::KeyValueStore::resetInstance();
    files.setWritablePath("");
    EXPECT_EQ(qe::KeyValueStore(a.path + "save.db").getIntegerForKey("nut", -1), 11);
}

}  // namespace
