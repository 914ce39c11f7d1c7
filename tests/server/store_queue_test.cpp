// The queue of submitted runs on a real database: claims, leases that run out, verdicts taken once,
// duplicates; and several verifiers (each with its own connection) draining it together.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/server/store_backends.h"

namespace records::testing {
namespace {

// 1767225600 + 259200 + 43200 = 1767528000. Each store call that takes a time gets this constant
// or a small offset from it, so leases run out by arithmetic and no test has to sleep.
constexpr int64_t kNow = 1767225600 + 3 * 86400 + 12 * 3600; // a Sunday, noon UTC

// Runs each test once per backend name, starting with two registered players and no runs.
class StoreQueueTest : public ::testing::TestWithParam<std::string> {
protected:
    // A skip here returns before the store is made, and gtest then leaves out the test body but
    // still calls TearDown, which resets an empty pointer without harm.
    void SetUp() override {
        if (!backendAtHand(GetParam())) GTEST_SKIP() << "no PostgreSQL server named in QM_RECORDS_DATABASE";
        db = std::make_unique<FreshDatabase>(GetParam());
        store = db->open();
        player = store->createPlayer("Reed 1", "token-hash-1", kNow).id;
        other = store->createPlayer("Fern 2", "token-hash-2", kNow).id;
    }
    void TearDown() override { store.reset(); }

    // Gives back the id that submitRun fills in by reference. A wrong outcome is a non-fatal
    // failure, because a function that returns a value cannot use ASSERT.
    int64_t submit(const NewRun& run, Store::Submitted expected) {
        int64_t id = 0;
        EXPECT_EQ(store->submitRun(run, id), expected);
        return id;
    }

    // Declared before the store, so that it is destroyed after it.
    std::unique_ptr<FreshDatabase> db;
    std::unique_ptr<Store> store;
    int64_t player = 0, other = 0;
};

TEST_P(StoreQueueTest, ClaimsOldestFirstAndLeasesUntilTheLeaseRunsOut) {
    const NewRun first = newRun(player, "a", kNow, 10, 300);
    const int64_t a = submit(first, Store::Submitted::Queued);
    // Accepted one second after the first, which gives "oldest first" a definite answer.
    const int64_t b = submit(newRun(player, "b", kNow + 1, 20), Store::Submitted::Queued);
    EXPECT_EQ(store->pendingRuns(), 2);

    auto job = store->claimRun("v1", kNow, 60);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->runId, a);
    EXPECT_EQ(job->file, first.file);
    EXPECT_EQ(job->claimedScore, 10);
    EXPECT_EQ(job->claimedEndFrame, 300);
    // Counts the earlier claims, not this one. The judge goes by it to tell a first playback
    // failure from a second.
    EXPECT_EQ(job->attempts, 0);

    auto second = store->claimRun("v2", kNow, 60);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->runId, b);
    // Both leases were taken at kNow for 60 seconds, so at kNow + 59 they still hold; the claim at
    // kNow + 60 below succeeds, so a lease is already over in its last second.
    EXPECT_FALSE(store->claimRun("v3", kNow + 59, 60)) << "both runs are leased";

    // v1 was killed: its lease runs out and the run is claimed again, counting the earlier attempt.
    auto again = store->claimRun("v3", kNow + 60, 60);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->runId, a);
    EXPECT_EQ(again->attempts, 1);
    // A leased run still counts as pending; only a verdict takes it off the count.
    EXPECT_EQ(store->pendingRuns(), 2);
}

TEST_P(StoreQueueTest, VerdictIsTakenOnceAndOnlyFromTheLeaseHolder) {
    const int64_t id = submit(newRun(player, "a", kNow, 40), Store::Submitted::Queued);
    ASSERT_TRUE(store->claimRun("v1", kNow, 10));
    ASSERT_TRUE(store->claimRun("v2", kNow + 10, 10)); // v1's lease ran out; v2 holds it now

    const Verdict verified{true, 40, 600, ""};
    // Neither the former holder nor a stranger may close the run, and their attempts must leave it
    // open for v2, whose lease lasts until kNow + 20.
    EXPECT_FALSE(store->finishRun(id, "v1", verified, kNow + 11)) << "v1 no longer holds the run";
    EXPECT_FALSE(store->finishRun(id, "nobody", verified, kNow + 11));
    EXPECT_TRUE(store->finishRun(id, "v2", verified, kNow + 11));
    EXPECT_FALSE(store->finishRun(id, "v2", verified, kNow + 12)) << "a verdict is taken once";
    // By kNow + 100 v2's lease would be long over, so getting nothing shows that the run has left
    // the queue and is not merely leased.
    EXPECT_FALSE(store->claimRun("v3", kNow + 100, 10));
    EXPECT_EQ(store->pendingRuns(), 0);

    const auto dead = store->board(Board::Dead, Window::All, 0, 10);
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].value, 1) << "the run was counted once";
    const auto run = store->run(id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, RunStatus::Verified);
    EXPECT_EQ(run->score, 40);
}

TEST_P(StoreQueueTest, RefusedVerdictKeepsItsReasonAndStaysOffTheBoards) {
    const int64_t id = submit(newRun(player, "a", kNow, 999), Store::Submitted::Queued);
    ASSERT_TRUE(store->claimRun("v1", kNow, 10));
    // The result says whether the verdict was taken, not whether the run verified, so a refusal
    // from the lease holder returns true as well.
    EXPECT_TRUE(store->finishRun(id, "v1", Verdict{false, 12, 480, "score_mismatch"}, kNow + 1));
    const auto run = store->run(id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, RunStatus::Refused);
    EXPECT_EQ(run->reason, "score_mismatch");
    EXPECT_EQ(run->score, 999) << "a refused run keeps the score it claimed";
    EXPECT_TRUE(store->board(Board::Score, Window::All, 0, 10).empty());
    EXPECT_TRUE(store->board(Board::Dead, Window::All, 0, 10).empty());

    // Refused on arrival: the run is stored with its reason and gets an id, but never waits for a
    // verifier.
    const int64_t early = store->refuseRun(newRun(player, "b", kNow, 5), "damaged");
    const auto refused = store->run(early);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, RunStatus::Refused);
    EXPECT_EQ(refused->reason, "damaged");
    EXPECT_EQ(refused->acceptedAt, kNow);
    EXPECT_EQ(store->pendingRuns(), 0);
    EXPECT_FALSE(store->run(early + 1000));
}

TEST_P(StoreQueueTest, SameRunIsQueuedOnceWhoeverSendsIt) {
    const NewRun run = newRun(player, "a", kNow, 40);
    const int64_t id = submit(run, Store::Submitted::Queued);
    EXPECT_EQ(submit(run, Store::Submitted::SameRunAgain), id) << "a retried upload gets its first id";

    NewRun stolen = run;
    // Only the player differs, so the store has to recognise the run by its content.
    stolen.playerId = other;
    const int64_t dup = submit(stolen, Store::Submitted::Duplicate);
    EXPECT_NE(dup, id);
    const auto refused = store->run(dup);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, RunStatus::Refused);
    EXPECT_EQ(refused->reason, "duplicate");
    // The retry must find the copier's own refused entry, not the first player's run.
    EXPECT_EQ(submit(stolen, Store::Submitted::SameRunAgain), dup) << "the copier's retry too";
    EXPECT_EQ(store->pendingRuns(), 1);

    // Still refused as a duplicate once the first is verified; a hash only refused is free again.
    ASSERT_TRUE(store->claimRun("v1", kNow, 10));
    ASSERT_TRUE(store->finishRun(id, "v1", Verdict{true, 40, 600, ""}, kNow));
    NewRun third = run;
    // A new player is needed: the first two already have an entry for this run and would get
    // SameRunAgain instead of Duplicate.
    third.playerId = store->createPlayer("Moss 3", "token-hash-3", kNow).id;
    submit(third, Store::Submitted::Duplicate);

    const NewRun bad = newRun(player, "bad", kNow, 7);
    const int64_t badId = submit(bad, Store::Submitted::Queued);
    ASSERT_TRUE(store->claimRun("v1", kNow, 10));
    ASSERT_TRUE(store->finishRun(badId, "v1", Verdict{false, 3, 600, "score_mismatch"}, kNow));
    NewRun retold = bad;
    retold.playerId = other;
    // The first sender's entry was refused, so it does not block the same run from another player.
    submit(retold, Store::Submitted::Queued);
}

// The clock stands at kNow while leases last 300 seconds, so no lease runs out and each run can be
// claimed only once. A thread stops when nothing is left to claim; runs still leased then are
// finished by the threads holding them.
TEST_P(StoreQueueTest, VerifiersSharingTheDatabaseFinishEveryRunExactlyOnce) {
    constexpr int kRuns = 60, kVerifiers = 4;
    // Odd numbers go to one player and even ones to the other, 30 runs each, with a different name
    // for every run so that none is a duplicate.
    for (int i = 0; i < kRuns; ++i) submit(newRun(i % 2 ? player : other, std::to_string(i), kNow, i), Store::Submitted::Queued);

    std::mutex mutex;
    // A multiset keeps repeats: 60 entries with 60 distinct ids means no run was missed and none
    // was finished twice.
    std::multiset<int64_t> finished;
    std::vector<std::thread> verifiers;
    for (int v = 0; v < kVerifiers; ++v) {
        // The loop variable is captured by value because it changes while threads start; the rest
        // is shared by reference and outlives them through the joins below.
        verifiers.emplace_back([&, v] {
            auto own = db->open();
            const std::string name = "verifier-" + std::to_string(v);
            while (auto job = own->claimRun(name, kNow, 300)) {
                if (own->finishRun(job->runId, name, Verdict{true, job->claimedScore, 600, ""}, kNow)) {
                    std::lock_guard<std::mutex> lock(mutex);
                    finished.insert(job->runId);
                }
            }
        });
    }
    for (auto& t : verifiers) t.join();
    EXPECT_EQ(finished.size(), size_t(kRuns));
    EXPECT_EQ(std::set<int64_t>(finished.begin(), finished.end()).size(), size_t(kRuns)) << "a run finished twice";
    EXPECT_EQ(store->pendingRuns(), 0);
    const auto dead = store->board(Board::Dead, Window::All, 0, 10);
    ASSERT_EQ(dead.size(), 2u);
    EXPECT_EQ(dead[0].value + dead[1].value, kRuns);
}

TEST_P(StoreQueueTest, PlayersAreFoundByTokenHashAndRenamed) {
    const auto found = store->playerByTokenHash("token-hash-1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, player);
    EXPECT_EQ(found->name, "Reed 1");
    EXPECT_FALSE(store->playerByTokenHash("token-hash-9"));
    // Spliced into the query text, this would match some player; as a bound value it matches none.
    EXPECT_FALSE(store->playerByTokenHash("' OR 1=1 --"));

    // The quote, the SQL and the non-ASCII letter must all come back unchanged, and the table must
    // still be there for the lookups that follow.
    const std::string name = "Zoë ' ; DROP TABLE players; --";
    store->renamePlayer(player, name);
    EXPECT_EQ(store->playerByTokenHash("token-hash-1")->name, name);
    EXPECT_EQ(store->playerByTokenHash("token-hash-2")->name, "Fern 2");
}

// The backend's name becomes the test's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreQueueTest, ::testing::ValuesIn(storeBackends()),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

} // namespace
} // namespace records::testing
