// The save store's leaderboard list keeps of each kind only the best values asked for, in the order
// reported, and the rows it trims leave the file in the same commit that adds the new one: the file
// never holds more than the list shows, and a list left long by an older build is cut at its next add.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "base_test_support.h"
#include "engine/base/KeyValueStore.h"

namespace {

using Rows = std::vector<std::pair<std::string, int>>;  // kind and value, in rowid order

// The leaderboard rows in the file (read by a connection of its own, so what was committed).
Rows fileRows(const std::string& path, std::vector<long long>* at = nullptr) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT kind, value, at FROM leaderboard ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1));
                if (at) at->push_back(sqlite3_column_int64(st, 2));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

Rows memoryRows(const qe::KeyValueStore& store) {
    Rows rows;
    for (const auto& e : store.leaderboardEntries()) rows.emplace_back(e.kind, e.value);
    return rows;
}

TEST(KeyValueStoreLeaderboard, KeepsTheBestOfEachKindAndTrimsTheFileInTheSameCommit) {
    basetest::TempDir dir;
    const std::string path = dir.path + "save.db";
    // Scores keep their best four, kills their latest (highest) total; a tie at the cut keeps the
    // earlier row (the 6 reported at 3, not the one at 7).
    const int scores[] = {4, 8, 1, 6, 8, 2, 9, 6};
    {
        qe::KeyValueStore store(path);
        for (int i = 0; i < 8; ++i) {
            store.addLeaderboardEntry("score", scores[i], 100 + i, 4);
            store.addLeaderboardEntry("kills", i + 1, 100 + i, 1);
            Rows inFile = fileRows(path);
            EXPECT_LE(inFile.size(), 5u) << "after " << i;
            EXPECT_EQ(inFile, memoryRows(store)) << "after " << i;
        }
    }
    std::vector<long long> at;
    const Rows expected = {{"score", 8}, {"score", 6}, {"score", 8}, {"score", 9}, {"kills", 8}};
    EXPECT_EQ(fileRows(path, &at), expected);
    EXPECT_EQ(at, (std::vector<long long>{101, 103, 104, 106, 107}));
    {
        qe::KeyValueStore reopened(path);
        EXPECT_EQ(memoryRows(reopened), expected);
        // A batch: the trim and the new row land together at its commit.
        reopened.beginBatch();
        reopened.addLeaderboardEntry("score", 10, 200, 4);
        EXPECT_EQ(fileRows(path), expected) << "nothing lands before the batch's commit";
        EXPECT_TRUE(reopened.commitBatch());
    }
    EXPECT_EQ(fileRows(path), (Rows{{"score", 8}, {"score", 8}, {"score", 9}, {"kills", 8}, {"score", 10}}));
}

TEST(KeyValueStoreLeaderboard, AListLeftLongIsCutAtItsNextAdd) {
    basetest::TempDir dir;
    const std::string path = dir.path + "save.db";
    {
        qe::KeyValueStore store(path);
        store.beginBatch();
        for (int i = 0; i < 500; ++i) store.addLeaderboardEntry(i % 2 ? "kills" : "score", i, i);
        ASSERT_TRUE(store.commitBatch());
    }
    ASSERT_EQ(fileRows(path).size(), 500u) << "without a cut every row stays";
    {
        qe::KeyValueStore store(path);
        store.addLeaderboardEntry("kills", 1000, 1000, 1);
    }
    Rows rows = fileRows(path);
    EXPECT_EQ(rows.size(), 251u);
    EXPECT_EQ(rows.back(), (std::pair<std::string, int>("kills", 1000)));
}

}  // namespace
