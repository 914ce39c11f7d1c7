// The boards on a real database: best score and count of verified runs per player, per window, ties
// to the earlier run, verdicts taken out of order, and the entries around a player.
#include <gtest/gtest.h>

#include <utility>

#include "tests/server/store_backends.h"

namespace records::testing {
namespace {

constexpr int64_t kWeek = 1767571200;             // Monday 2026-01-05 00:00 UTC
constexpr int64_t kToday = kWeek + 2 * 86400;     // the Wednesday
constexpr int64_t kNow = kToday + 12 * 3600;

using Expected = std::vector<std::pair<std::string, int64_t>>; // name, value, in rank order

class StoreBoardTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!backendAtHand(GetParam())) GTEST_SKIP() << "no PostgreSQL server named in QM_RECORDS_DATABASE";
        db = std::make_unique<FreshDatabase>(GetParam());
        store = db->open();
    }
    void TearDown() override { store.reset(); }

    int64_t player(const std::string& name) {
        return store->createPlayer(name, "token-" + name, kNow).id;
    }

    // Submits the runs, claims them all, then gives the verdicts in the order given: not the order
    // they were accepted in.
    void verifyInOrder(const std::vector<NewRun>& runs, const std::vector<int>& finishOrder) {
        std::vector<int64_t> ids;
        for (const auto& r : runs) {
            int64_t id = 0;
            ASSERT_EQ(store->submitRun(r, id), Store::Submitted::Queued);
            ids.push_back(id);
        }
        for (size_t i = 0; i < runs.size(); ++i) ASSERT_TRUE(store->claimRun("v", kNow, 60));
        for (int i : finishOrder)
            ASSERT_TRUE(store->finishRun(ids[size_t(i)], "v", Verdict{true, runs[size_t(i)].claimedScore, 600, ""}, kNow));
    }

    static Expected named(const std::vector<BoardEntry>& entries) {
        Expected out;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].rank, int64_t(i + 1));
            out.emplace_back(entries[i].name, entries[i].value);
        }
        return out;
    }

    std::unique_ptr<FreshDatabase> db;
    std::unique_ptr<Store> store;
};

TEST_P(StoreBoardTest, WindowsTiesAndOutOfOrderVerdicts) {
    const int64_t ash = player("Ash"), bay = player("Bay"), cedar = player("Cedar"), dune = player("Dune"),
                  elm = player("Elm");
    const std::vector<NewRun> runs = {
        newRun(dune, "d1", kWeek - 1, 500),      // last Sunday: only on all time
        newRun(cedar, "c1", kToday - 3600, 300), // yesterday: this week, not today
        newRun(bay, "b1", kToday + 5, 100),
        newRun(ash, "a1", kToday + 10, 100),     // ties Bay's 100, later: ranks after
        newRun(ash, "a2", kToday + 20, 50),      // not Ash's best, but counts as a run
        newRun(ash, "a3", kToday + 7200, 100),   // ties Ash's own best, later: the earlier stays
        newRun(elm, "e1", kToday + 10800, 100),  // after both
    };
    verifyInOrder(runs, {6, 5, 4, 3, 2, 1, 0});

    const struct {
        Board board;
        Window window;
        int64_t start;
        Expected expected;
    } cases[] = {
        {Board::Score, Window::Day, kToday, {{"Bay", 100}, {"Ash", 100}, {"Elm", 100}}},
        {Board::Score, Window::Week, kWeek, {{"Cedar", 300}, {"Bay", 100}, {"Ash", 100}, {"Elm", 100}}},
        {Board::Score, Window::All, 0, {{"Dune", 500}, {"Cedar", 300}, {"Bay", 100}, {"Ash", 100}, {"Elm", 100}}},
        {Board::Score, Window::Week, kWeek - 7 * 86400, {{"Dune", 500}}},
        {Board::Score, Window::Day, kToday + 86400, {}},
        {Board::Dead, Window::Day, kToday, {{"Ash", 3}, {"Bay", 1}, {"Elm", 1}}},
        // One run each: the one who reached it first ranks first.
        {Board::Dead, Window::Week, kWeek, {{"Ash", 3}, {"Cedar", 1}, {"Bay", 1}, {"Elm", 1}}},
        {Board::Dead, Window::All, 0, {{"Ash", 3}, {"Dune", 1}, {"Cedar", 1}, {"Bay", 1}, {"Elm", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "board " << int(c.board) << " window " << int(c.window)
                                          << " start " << c.start);
        const auto entries = store->board(c.board, c.window, c.start, 10);
        EXPECT_EQ(named(entries), c.expected);
        // Each player's own rank, counted apart from the walk down the board, agrees with it.
        for (const auto& e : entries) {
            const auto own = store->boardAround(c.board, c.window, c.start, e.playerId, 1);
            ASSERT_EQ(own.size(), 1u);
            EXPECT_EQ(own[0].rank, e.rank) << e.name;
        }
        EXPECT_EQ(named(store->board(c.board, c.window, c.start, 2)),
                  Expected(c.expected.begin(), c.expected.begin() + std::min<size_t>(2, c.expected.size())));
    }
    EXPECT_TRUE(store->board(Board::Score, Window::All, 0, 0).empty());

    // A second run moves Bay ahead of Cedar, whose single run came first.
    verifyInOrder({newRun(bay, "b2", kToday + 40, 10)}, {0});
    EXPECT_EQ(named(store->board(Board::Dead, Window::Week, kWeek, 10)),
              (Expected{{"Ash", 3}, {"Bay", 2}, {"Cedar", 1}, {"Elm", 1}}));
}

TEST_P(StoreBoardTest, EntriesAroundAPlayerKeepTheirRanks) {
    constexpr int kPlayers = 15;
    std::vector<int64_t> ids;
    std::vector<NewRun> runs;
    for (int i = 0; i < kPlayers; ++i) {
        ids.push_back(player("P" + std::to_string(i)));
        runs.push_back(newRun(ids.back(), std::to_string(i), kNow + i, 1000 - 10 * i)); // P0 first
    }
    std::vector<int> order;
    for (int i = kPlayers - 1; i >= 0; --i) order.push_back(i);
    verifyInOrder(runs, order);
    const int64_t outsider = player("Nobody");

    const struct {
        int playerIndex; // -1: the outsider
        int limit;
        int64_t firstRank;
        int64_t lastRank;
    } cases[] = {
        {7, 5, 6, 10},   // in the middle
        {7, 4, 7, 10},   // an even count: one more below
        {0, 5, 1, 5},    // the top: all below
        {1, 5, 1, 5},
        {14, 5, 11, 15}, // the bottom: all above
        {13, 5, 11, 15},
        {7, 100, 1, 15}, // the whole board
        {7, 1, 8, 8},    // the player alone
        {-1, 5, 0, -1},  // not on the board: nothing
    };
    const auto top = store->board(Board::Score, Window::All, 0, 100);
    ASSERT_EQ(top.size(), size_t(kPlayers));
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "player " << c.playerIndex << " limit " << c.limit);
        const int64_t who = c.playerIndex < 0 ? outsider : ids[size_t(c.playerIndex)];
        const auto around = store->boardAround(Board::Score, Window::All, 0, who, c.limit);
        ASSERT_EQ(int64_t(around.size()), c.lastRank - c.firstRank + 1);
        for (size_t i = 0; i < around.size(); ++i) {
            const BoardEntry& expected = top[size_t(c.firstRank - 1) + i];
            EXPECT_EQ(around[i].rank, expected.rank);
            EXPECT_EQ(around[i].playerId, expected.playerId);
            EXPECT_EQ(around[i].value, expected.value);
        }
    }
    EXPECT_TRUE(store->boardAround(Board::Score, Window::Day, windowStart(Window::Day, kNow) + 86400, ids[3], 5).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreBoardTest, ::testing::ValuesIn(storeBackends()),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

} // namespace
} // namespace records::testing
