// The verifier pool over a real SQLite file and the real game binary: every queued run gets exactly
// one verdict, verified runs reach both boards, two pools sharing the database never decide a run
// twice, a run that never ends is refused after its second claim, and an idle pool stops at once.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "server/store/Store.h"
#include "server/verify/Verifier.h"
#include "verify_forge.h"

namespace {

using namespace verifytest;
using Clock = std::chrono::steady_clock;

// Owns one folder: created on construction, deleted with all its contents on destruction. Declare
// it before the stores and pools that keep files inside, as the tests do, so that it is destroyed
// after them.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const char* tag) {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string and not a literal.
        std::string p = (std::filesystem::temp_directory_path() / (std::string("qm_") + tag + "_XXXXXX")).string();
        path = mkdtemp(p.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

std::string hashOf(const std::string& bytes) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // High nibble first, so the byte 0x3f becomes "3f" and a digest becomes 64 lower-case
    // characters.
    for (unsigned char c : d) out += {hex[c >> 4], hex[c & 15]};
    return out;
}

// Submits the file under the hash of its own bytes, with claims read from its own header, so a
// file with an altered header also makes the altered claim. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value.
int64_t queue(records::Store& store, int64_t player, const std::string& file) {
    records::NewRun run;
    run.playerId = player;
    run.runHash = hashOf(file);
    run.file = file;
    run.acceptedAt = int64_t(std::time(nullptr));
    long long v = 0;
    if (decoded(file).integer("score", v)) run.claimedScore = int(v);
    if (decoded(file).integer("end_frame", v)) run.claimedEndFrame = int(v);
    int64_t id = 0;
    EXPECT_EQ(store.submitRun(run, id), records::Store::Submitted::Queued);
    return id;
}

// The lease is one second longer than the wall limit, so a claim outlasts the play it covers. It
// also sets the pace of the endless run, whose second claim has to wait out these 6 seconds.
records::VerifierOptions options(const std::string& database, const char* name) {
    records::VerifierOptions o;
    o.database = database;
    o.gameBinary = QM_GAME_BINARY;
    o.resources = QM_RESOURCES;
    o.threads = 2;
    o.cpuSeconds = 1;
    o.wallSeconds = 5;
    o.leaseSeconds = 6;
    o.name = name;
    return o;
}

// Polls every 50 ms on the steady clock, which changes to the system time do not move. The count
// is read once more at the end, so a queue that empties just at the deadline still passes.
bool drained(records::Store& store, double seconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    while (store.pendingRuns() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return store.pendingRuns() == 0;
}

// A player without an entry gives 0, which the callers use to show that someone is missing from a
// board.
int64_t boardValue(records::Store& store, records::Board board, int64_t player) {
    for (const records::BoardEntry& e : store.board(board, records::Window::All, 0, 100))
        if (e.playerId == player) return e.value;
    return 0;
}

TEST(VerifyPool, EveryQueuedRunGetsOneVerdictAndVerifiedRunsReachTheBoards) {
    TempFolder dir("verify_pool");
    const std::string db = dir.file("records.db");
    std::unique_ptr<records::Store> store = records::openStore(db);
    const std::string golden = goldenRun();
    const int64_t honest = store->createPlayer("Honest Zumbit 1", hashOf("honest"), 1).id;
    const int64_t cheat = store->createPlayer("Sly Fox 2", hashOf("cheat"), 1).id;
    const int64_t verifiedId = queue(*store, honest, golden);
    // Only the header changes: it claims 40 where the run plays out to 19, hence the score
    // mismatch expected below.
    const int64_t raisedId = queue(*store, cheat, withHeader(golden, "score", "40"));
    const int64_t movedId = queue(*store, cheat, withTouchMoved(golden));
    const int64_t endlessId = queue(*store, cheat, endless(golden));

    // The pool gets the path and not the store object, so its verdicts reach this test through the
    // database file.
    records::VerifierPool pool(options(db, "pool-a"));
    pool.start();
    // The endless run needs two claims, the second after the first lease has run out.
    ASSERT_TRUE(drained(*store, 60)) << store->pendingRuns() << " runs still pending";
    pool.stop();

    // An empty reason stands for a verified run; any other text means refused for exactly that
    // reason.
    const std::map<int64_t, std::string> expected = {
        {verifiedId, ""}, {raisedId, "score_mismatch"}, {movedId, "digest_diverged"}, {endlessId, "damaged"}};
    for (const auto& [id, reason] : expected) {
        std::optional<records::Run> run = store->run(id);
        ASSERT_TRUE(run) << id;
        EXPECT_EQ(run->status, reason.empty() ? records::RunStatus::Verified : records::RunStatus::Refused) << id;
        EXPECT_EQ(run->reason, reason) << id;
    }
    EXPECT_EQ(store->run(verifiedId)->score, 19);
    EXPECT_EQ(boardValue(*store, records::Board::Score, honest), 19);
    // This board counts verified runs: the honest player has one.
    EXPECT_EQ(boardValue(*store, records::Board::Dead, honest), 1);
    EXPECT_EQ(boardValue(*store, records::Board::Dead, cheat), 0) << "no refused run reaches a board";
}

// The run count is what exposes a double decision: a run decided twice would push it above runsOf.
// The score board shows a maximum, which a repeat would leave unchanged.
TEST(VerifyPool, TwoPoolsOnOneDatabaseDecideEachRunOnce) {
    TempFolder dir("verify_two_pools");
    const std::string db = dir.file("records.db");
    std::vector<std::string> runs = recordAutoplay(dir.file("rec"), 7, 60000);
    ASSERT_GE(runs.size(), 8u);
    std::unique_ptr<records::Store> store = records::openStore(db);
    std::vector<int64_t> players;
    std::map<int64_t, int> runsOf;
    std::map<int64_t, int> best;
    for (size_t i = 0; i < runs.size(); ++i) {
        // The first three runs also create their players, so players[i % 3] exists from the start.
        // Eight runs are shared out as 3, 3 and 2.
        if (i < 3) players.push_back(store->createPlayer("Player " + std::to_string(i), hashOf(std::to_string(i)), 1).id);
        const int64_t player = players[i % 3];
        const std::string file = readBytes(runs[i]);
        queue(*store, player, file);
        ++runsOf[player];
        // A new map entry starts at 0, so the first run's score is compared with 0.
        best[player] = std::max(best[player], int(headerNumber(file, "score")));
    }
    records::VerifierPool a(options(db, "pool-a")), b(options(db, "pool-b"));
    a.start();
    b.start();
    ASSERT_TRUE(drained(*store, 60));
    a.stop();
    b.stop();
    for (int64_t player : players) {
        EXPECT_EQ(boardValue(*store, records::Board::Dead, player), runsOf[player]) << player;
        EXPECT_EQ(boardValue(*store, records::Board::Score, player), best[player]) << player;
    }
}

// By the time stop is called the four threads have found nothing to do for 1.5 seconds, so it has
// to interrupt their waiting to finish within half a second.
TEST(VerifyPool, AnIdlePoolStopsAtOnce) {
    TempFolder dir("verify_idle");
    records::VerifierOptions o = options(dir.file("records.db"), "idle");
    o.threads = 4;
    records::VerifierPool pool(o);
    pool.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the longest back-off
    const Clock::time_point asked = Clock::now();
    pool.stop();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - asked).count(), 0.5);
}

TEST(VerifyPool, RefusesToStartWithoutAGameToPlay) {
    TempFolder dir("verify_misconfigured");
    records::VerifierOptions o = options(dir.file("records.db"), "bad");
    o.gameBinary = dir.file("no-such-game");
    EXPECT_THROW(records::VerifierPool(o).start(), std::runtime_error);
    // Built afresh so that the missing binary is not carried over; otherwise the second throw
    // could come from the first fault and prove nothing about the resources folder.
    o = options(dir.file("records.db"), "bad");
    o.resources = dir.file("no-such-folder");
    EXPECT_THROW(records::VerifierPool(o).start(), std::runtime_error);
}

}  // namespace
