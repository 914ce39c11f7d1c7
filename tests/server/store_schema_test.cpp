// Opening a database: the schema made from nothing, kept on reopening, one migration however many
// services open a new database at once; and the databases the store must refuse.
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/store/Sql.h"
#include "tests/server/store_backends.h"

namespace records::testing {
namespace {

// Reads or writes the database behind the store's back, as an operator with a SQL shell would.
const int64_t kVersions = int64_t(sql::migrations(sql::Dialect::Sqlite).size());

int64_t rawScalar(const FreshDatabase& db, const std::string& query) {
    if (db.postgres()) {
        pqxx::connection c(db.url());
        pqxx::work w(c);
        const auto r = w.exec(query);
        w.commit();
        return r.empty() || r[0][0].is_null() ? 0 : r[0][0].as<int64_t>();
    }
    sqlite3* handle = nullptr;
    sqlite3_open(db.url().c_str(), &handle);
    sqlite3_stmt* s = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(handle, query.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        value = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    }
    sqlite3_finalize(s);
    sqlite3_close(handle);
    return value;
}

class StoreSchemaTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!backendAtHand(GetParam())) GTEST_SKIP() << "no PostgreSQL server named in QM_RECORDS_DATABASE";
        db = std::make_unique<FreshDatabase>(GetParam());
    }
    std::unique_ptr<FreshDatabase> db;
};

TEST_P(StoreSchemaTest, MigratesFromEmptyOnceAndKeepsDataOnReopening) {
    int64_t runId = 0;
    {
        auto store = db->open();
        const int64_t player = store->createPlayer("Reed 1", "hash-1", 100).id;
        ASSERT_EQ(store->submitRun(newRun(player, "a", 100, 5), runId), Store::Submitted::Queued);
    }
    EXPECT_EQ(rawScalar(*db, "SELECT MAX(version) FROM schema_version"), kVersions);
    auto store = db->open();
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(*) FROM schema_version"), kVersions) << "reopening migrated again";
    ASSERT_TRUE(store->playerByTokenHash("hash-1"));
    EXPECT_EQ(store->pendingRuns(), 1);
    EXPECT_EQ(store->run(runId)->status, RunStatus::Pending);
    if (!db->postgres()) {
        EXPECT_TRUE(std::filesystem::exists(db->url() + "-wal")) << "not in WAL mode";
    }
}

TEST_P(StoreSchemaTest, ServicesOpeningOneNewDatabaseAtOnceMigrateItOnce) {
    constexpr int kServices = 6;
    std::vector<std::thread> services;
    std::vector<std::string> failures(kServices);
    for (int i = 0; i < kServices; ++i) {
        services.emplace_back([&, i] {
            try {
                auto store = db->open();
                store->createPlayer("P", "hash-" + std::to_string(i), 1);
            } catch (const std::exception& e) {
                failures[size_t(i)] = e.what();
            }
        });
    }
    for (auto& t : services) t.join();
    for (const auto& f : failures) EXPECT_EQ(f, "");
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(*) FROM schema_version"), kVersions);
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(*) FROM players"), kServices);
}

// A database of the first version (boards without the counts of each value and of each hour of a
// value) opened by this service: the counts are made from the entries, and ranks come out as before.
TEST_P(StoreSchemaTest, UpgradesTheFirstVersionKeepingItsBoards) {
    std::vector<int64_t> players;
    {
        auto store = db->open();
        for (int i = 0; i < 6; ++i) {
            players.push_back(store->createPlayer("P" + std::to_string(i), "hash-" + std::to_string(i), 100).id);
            int64_t id = 0;
            ASSERT_EQ(store->submitRun(newRun(players.back(), std::to_string(i), 100 + i, 10 * (i % 3)), id),
                      Store::Submitted::Queued);
            ASSERT_TRUE(store->claimRun("v", 200, 60));
            ASSERT_TRUE(store->finishRun(id, "v", Verdict{true, 10 * (i % 3), 600, ""}, 200));
        }
    }
    rawScalar(*db, "DROP TABLE board_counts");
    rawScalar(*db, "DROP TABLE board_tie_counts");
    rawScalar(*db, "DELETE FROM schema_version WHERE version > 1");
    auto store = db->open();
    EXPECT_EQ(rawScalar(*db, "SELECT MAX(version) FROM schema_version"), kVersions);
    // Scores 0, 10, 20, 0, 10, 20 in the order accepted: 20s first, earlier first.
    const int64_t expectedRank[] = {5, 3, 1, 6, 4, 2};
    for (size_t i = 0; i < players.size(); ++i) {
        const auto around = store->boardAround(Board::Score, Window::All, 0, players[i], 1);
        ASSERT_EQ(around.size(), 1u);
        EXPECT_EQ(around[0].rank, expectedRank[i]) << "player " << i;
    }
}

TEST_P(StoreSchemaTest, RefusesASchemaNewerThanItsOwn) {
    db->open().reset();
    rawScalar(*db, "INSERT INTO schema_version (version, applied_at) VALUES (99, 0)");
    try {
        db->open();
        FAIL() << "a database from a newer service was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
    }
}

// A PostgreSQL server that drops the store's connection (restarted, or its session killed by an
// operator): the next call connects again and runs, and nothing is lost.
TEST_P(StoreSchemaTest, ConnectsAgainWhenTheServerDropsTheConnection) {
    if (!db->postgres()) GTEST_SKIP() << "an SQLite file has no connection to lose";
    auto store = db->open();
    const int64_t player = store->createPlayer("Reed 1", "hash-1", 100).id;
    EXPECT_EQ(rawScalar(*db, "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity"
                             " WHERE datname = current_database() AND pid <> pg_backend_pid()"), 1);
    int64_t id = 0;
    EXPECT_EQ(store->submitRun(newRun(player, "a", 100, 5), id), Store::Submitted::Queued);
    EXPECT_EQ(store->pendingRuns(), 1);
    EXPECT_EQ(store->playerByTokenHash("hash-1")->id, player);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreSchemaTest, ::testing::ValuesIn(storeBackends()),
                         [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; });

// Databases that cannot be used say why, naming what they are, and never open half-way.
TEST(StoreOpen, RefusesWhatIsNotADatabase) {
    FreshDatabase db("sqlite");
    { std::ofstream(db.url()) << "not a database, just a text file of some length to be read\n"; }
    const struct {
        std::string database;
        std::string mentions;
    } cases[] = {
        {db.url(), db.url()},
        {db.url() + ".missing/folder/records.sqlite", "cannot open"},
        {"", "no database"},
        {"postgresql://127.0.0.1:1/records", "PostgreSQL"},
    };
    for (const auto& c : cases) {
        try {
            openStore(c.database);
            ADD_FAILURE() << c.database << " opened";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace records::testing
