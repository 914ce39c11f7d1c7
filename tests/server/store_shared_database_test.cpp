// Growing past one machine: two instances of the service and two stand-alone verifier pools on one
// database (the PostgreSQL server of the PostgreSQL stage, else one SQLite file shared by the
// processes). Runs sent to either instance are verified once by whichever verifier claims them,
// a run sent to both is counted once, and both instances show the same boards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/e2e_support.h"
#include "tests/server/records_process.h"
#include "tests/server/verify_forge.h"

namespace {

using records_test::RecordsProcess;
using records_test::TempFolder;

// Real autoplay runs of the game, from a seed of this process's own so that a shared database has
// none of them yet: each player's runs, their files' bytes.
std::vector<std::vector<std::string>> recordRuns(const TempFolder& dir, int players, int runsEach) {
    const int base = int((getpid() * 7919L + std::chrono::system_clock::now().time_since_epoch().count() / 1000000) % 1000000000);
    std::vector<std::vector<std::string>> runs{size_t(players)};
    for (int p = 0; p < players; ++p) {
        const auto files = verifytest::recordAutoplay(dir.file("rec-" + std::to_string(p)), base + p, 60000);
        EXPECT_GE(files.size(), size_t(runsEach)) << "autoplay played too few runs";
        for (size_t i = 0; i < files.size() && int(i) < runsEach; ++i)
            runs[size_t(p)].push_back(verifytest::readBytes(files[i]));
    }
    return runs;
}

TEST(StoreSharedDatabase, TwoServicesAndTwoVerifierPoolsCountEachRunOnce) {
    TempFolder dir;
    const std::string db = records_test::testDatabase(dir);
    RecordsProcess east({"--verifiers", "0", "--rate-limit", "100000"}, db);
    RecordsProcess west({"--verifiers", "0", "--rate-limit", "100000"}, db);
    ASSERT_TRUE(east.listening()) << east.log();
    ASSERT_TRUE(west.listening()) << west.log();
    e2etest::VerifierProcess first(db, dir.file("first.log"));
    e2etest::VerifierProcess second(db, dir.file("second.log"));

    // Each player sends runs through both instances; the last run of each is sent twice, once to
    // each instance (a retry that went elsewhere), and a copier sends the first player's first run.
    constexpr int kPlayers = 3, kRunsEach = 4;
    const std::vector<std::vector<std::string>> runs = recordRuns(dir, kPlayers, kRunsEach);
    for (const auto& own : runs) ASSERT_EQ(own.size(), size_t(kRunsEach));
    const RecordsProcess* services[] = {&east, &west};
    std::vector<e2etest::Registered> players;
    std::vector<std::vector<long long>> ids(kPlayers);
    for (int p = 0; p < kPlayers; ++p) players.push_back(e2etest::registerPlayer(*services[p % 2]));
    for (int p = 0; p < kPlayers; ++p) {
        for (int r = 0; r < kRunsEach; ++r) {
            const auto sent = e2etest::submit(*services[(p + r) % 2], players[size_t(p)].token, runs[size_t(p)][size_t(r)]);
            ASSERT_EQ(sent.status, 202) << sent.error;
            ids[size_t(p)].push_back(sent.id);
        }
        const auto again = e2etest::submit(*services[(p + kRunsEach) % 2], players[size_t(p)].token,
                                           runs[size_t(p)].back());
        EXPECT_EQ(again.id, ids[size_t(p)].back()) << "the same run through the other instance got a new id";
    }
    const auto copier = e2etest::registerPlayer(west);
    const auto copied = e2etest::submit(east, copier.token, runs[0][0]);
    ASSERT_EQ(copied.status, 202);

    std::vector<long long> bestScore(kPlayers, 0);
    for (int p = 0; p < kPlayers; ++p)
        for (const std::string& run : runs[size_t(p)])
            bestScore[size_t(p)] = std::max(bestScore[size_t(p)], verifytest::headerNumber(run, "score"));
    for (int p = 0; p < kPlayers; ++p) {
        for (long long id : ids[size_t(p)]) {
            const auto verdict = e2etest::waitForVerdict(*services[id % 2], id, std::chrono::seconds(120));
            EXPECT_EQ(verdict.value("status", ""), "verified") << verdict.dump();
        }
    }
    const auto duplicate = e2etest::waitForVerdict(west, copied.id, std::chrono::seconds(10));
    EXPECT_EQ(duplicate.value("status", ""), "refused");
    EXPECT_EQ(duplicate["reason"], "duplicate");

    for (const RecordsProcess* service : services) {
        for (size_t p = 0; p < players.size(); ++p) {
            const auto& player = players[p];
            EXPECT_EQ(e2etest::ownValue(*service, "dead", player.token), kRunsEach) << player.name;
            EXPECT_EQ(e2etest::ownValue(*service, "score", player.token), bestScore[p]) << player.name;
        }
        EXPECT_EQ(e2etest::ownValue(*service, "dead", copier.token), 0);
    }
    first.stop();
    second.stop();
}

} // namespace
