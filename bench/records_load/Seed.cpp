/*
 * Fills an empty records database with SQL that generates its own rows, so a million runs need no
 * round trip each. seedDatabase() has the store create the tables, then picks a backend; each
 * backend wraps its connection in a Db and hands it to the shared seedWith(). That checks what the
 * database holds, runs the statements in order and gives the first players known tokens. All of it
 * happens in one transaction, so a failed seed leaves no half-filled tables behind.
 */
#include "bench/records_load/Seed.h"

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>

#include "server/api/Tokens.h"
#include "server/store/Store.h"

namespace records::bench {
namespace {

constexpr int64_t kSpanSeconds = 14 * 86400;
// The start of the UTC day: 200000 % 86400 is 27200, which gives 172800, two whole days.
constexpr const char* kDayStart = "(accepted_at - accepted_at % 86400)";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The same window starts as windowStart(), in SQL, for the runs' accept times.
std::string windowExpression(int win) {
    if (win == 0) return kDayStart;
    // Weeks start on Monday. Day 0 of Unix time was a Thursday, so day 4 was a Monday: (4 + 3) % 7
    // = 0 days back. Sunday, day 10, gives 13 % 7 = 6 and goes back to day 4.
    if (win == 1) return std::string(kDayStart) + " - ((accepted_at / 86400 + 3) % 7) * 86400";
    return "0";
}

// The order matters: runs refer to players, board entries are picked from runs, and both count
// tables are summed from the entries. For run i = 1 with 100,000 players, the player is first +
// 7919 * 2 / 10 = first + 1583 in whole numbers, the score is 31337 % 5000 = 1337, and the accept
// time is 104729 s before now.
std::vector<std::string> seedStatements(bool postgres, const SeedPlan& plan, int64_t firstPlayer) {
    std::vector<std::string> out;
    // The cast to BIGINT carries through to the products in the next statement: i * 104729 passes
    // the 32-bit range long before i reaches a million.
    out.push_back("WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < {PLAYERS})"
                  " INSERT INTO players (name, token_hash, created_at) SELECT 'Seed ' || i, 'seed-' || i, {NOW} FROM s");
    // Players, scores and times scattered by multiplying by primes: many ties, every window full,
    // and the first players with many more runs than the last (from about 30 down to 1).
    out.push_back("WITH RECURSIVE s(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 FROM s WHERE i < {RUNS})"
                  " INSERT INTO runs (player_id, run_hash, file, accepted_at, claimed_score, claimed_end_frame,"
                  " status, score, end_frame, finished_at)"
                  " SELECT {FIRST} + ((i * 7919) % {PLAYERS}) * (i % 10 + 1) / 10, 'seed-run-' || i, {FILE}, {NOW} - (i * 104729) % {SPAN},"
                  " (i * 31337) % 5000, 3000, 1, (i * 31337) % 5000, 3000, {NOW} FROM s");
    for (int win = 0; win < 3; ++win) {
        const std::string ws = windowExpression(win), w = std::to_string(win);
        // Board 0 keeps each player's best run per window; on equal scores the earlier one wins,
        // then the lower id. Scores are stored negated, so ascending order puts the best first:
        // 1200 becomes -1200.
        out.push_back("INSERT INTO board_entries (board, win, win_start, player_id, minus_value, reached_at, run_id)"
                      " SELECT 0, " + w + ", ws, player_id, -score, accepted_at, id FROM ("
                      " SELECT player_id, score, accepted_at, id, " + ws + " AS ws, ROW_NUMBER() OVER"
                      " (PARTITION BY player_id, " + ws + " ORDER BY score DESC, accepted_at, id) AS r"
                      " FROM runs WHERE status = 1) t WHERE r = 1");
        // Board 1 ranks by the number of runs in the window. A player with three gets -3, with the
        // time and id of the latest, the run that brought the count there.
        out.push_back("INSERT INTO board_entries (board, win, win_start, player_id, minus_value, reached_at, run_id)"
                      " SELECT 1, " + w + ", ws, player_id, -n, accepted_at, id FROM ("
                      " SELECT player_id, accepted_at, id, " + ws + " AS ws,"
                      " COUNT(*) OVER (PARTITION BY player_id, " + ws + ") AS n, ROW_NUMBER() OVER"
                      " (PARTITION BY player_id, " + ws + " ORDER BY accepted_at DESC, id DESC) AS r"
                      " FROM runs WHERE status = 1) t WHERE r = 1");
    }
    out.push_back("INSERT INTO board_counts (board, win, win_start, minus_value, entries)"
                  " SELECT board, win, win_start, minus_value, COUNT(*) FROM board_entries"
                  " GROUP BY board, win, win_start, minus_value");
    // Splits each tie by the hour it was reached, in whole numbers: second 7300 falls in hour 2.
    out.push_back("INSERT INTO board_tie_counts (board, win, win_start, minus_value, hour, entries)"
                  " SELECT board, win, win_start, minus_value, reached_at / 3600, COUNT(*) FROM board_entries"
                  " GROUP BY board, win, win_start, minus_value, reached_at / 3600");
    for (auto& s : out) {
        replaceAll(s, "{PLAYERS}", std::to_string(plan.players));
        replaceAll(s, "{RUNS}", std::to_string(plan.runs));
        replaceAll(s, "{NOW}", std::to_string(plan.now));
        replaceAll(s, "{SPAN}", std::to_string(kSpanSeconds));
        replaceAll(s, "{FIRST}", std::to_string(firstPlayer));
        // The only place where the statements differ between the backends: how a binary literal is
        // written.
        replaceAll(s, "{FILE}", postgres ? "decode('00', 'hex')" : "X'00'");
    }
    return out;
}

// The few statements the seed needs, on either backend, inside one transaction.
struct Db {
    std::function<int64_t(const std::string&)> scalar;
    std::function<void(const std::string&)> exec;
    std::function<void(const std::string& hash, int64_t id)> setToken;
};

bool seedWith(Db& db, bool postgres, const SeedPlan& plan, std::string& why) {
    // Matches the name as well as the hash, because setToken() overwrites the 'seed-' hash of the
    // first players while their names stay.
    const int64_t seeded = db.scalar("SELECT COUNT(*) FROM players WHERE token_hash LIKE 'seed-%' OR name LIKE 'Seed %'");
    const int64_t players = db.scalar("SELECT COUNT(*) FROM players");
    const int64_t runs = db.scalar("SELECT COUNT(*) FROM runs");
    if (seeded >= plan.players && runs >= plan.runs) return true; // seeded before (the service may have added more)
    if (players != 0 || runs != 0) {
        why = "the database is neither empty nor seeded with this plan";
        return false;
    }
    const int64_t first = db.scalar("SELECT COALESCE(MAX(id), 0) + 1 FROM players");
    for (const auto& s : seedStatements(postgres, plan, first)) db.exec(s);
    // The table holds only the hash of a token; clients send the token itself. The n-th token goes
    // to id first + n, so this relies on the ids of the seeded players being consecutive.
    for (int n = 0; n < plan.tokenPlayers && n < plan.players; ++n)
        db.setToken(tokens::sha256Hex(seedToken(n)), first + n);
    return true;
}

bool seedSqlite(const std::string& path, const SeedPlan& plan, std::string& why) {
    sqlite3* handle = nullptr;
    if (sqlite3_open(path.c_str(), &handle) != SQLITE_OK) {
        why = sqlite3_errmsg(handle);
        // SQLite usually hands out a handle even when opening fails, so it is closed here, after
        // its message has been read.
        sqlite3_close(handle);
        return false;
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> owner(handle, sqlite3_close);
    auto check = [&](int rc, const std::string& what) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(what + ": " + sqlite3_errmsg(handle));
    };
    Db db;
    db.exec = [&](const std::string& sql) { check(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), sql); };
    db.scalar = [&](const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(handle, sql.c_str(), -1, &s, nullptr), sql);
        check(sqlite3_step(s), sql);
        const int64_t v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    };
    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(handle, "UPDATE players SET token_hash = ?1 WHERE id = ?2", -1, &update, nullptr), "update");
    db.setToken = [&](const std::string& hash, int64_t id) {
        // A statement that has been stepped must be reset before it takes new values; one prepared
        // statement serves all the tokens.
        sqlite3_reset(update);
        sqlite3_bind_text(update, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, id);
        check(sqlite3_step(update), "update");
    };
    try {
        // Takes the write lock at once, so no other writer can add rows between the counts in
        // seedWith() and the inserts.
        db.exec("BEGIN IMMEDIATE");
        const bool ok = seedWith(db, false, plan, why);
        db.exec(ok ? "COMMIT" : "ROLLBACK");
        sqlite3_finalize(update);
        if (ok) db.exec("ANALYZE");
        return ok;
    } catch (const std::exception& e) {
        sqlite3_finalize(update);
        why = e.what();
        return false;
    }
}

bool seedPostgres(const std::string& url, const SeedPlan& plan, std::string& why) {
    try {
        pqxx::connection c(url);
        c.prepare("seed_token", "UPDATE players SET token_hash = $1 WHERE id = $2");
        // Rolls back when destroyed without a commit, which covers both the early return below and
        // any exception.
        pqxx::work w(c);
        Db db;
        db.exec = [&](const std::string& sql) { w.exec(sql); };
        db.scalar = [&](const std::string& sql) { return w.exec(sql)[0][0].as<int64_t>(); };
        db.setToken = [&](const std::string& hash, int64_t id) { w.exec_prepared("seed_token", hash, id); };
        if (!seedWith(db, true, plan, why)) return false;
        w.commit();
        // PostgreSQL refuses VACUUM inside a transaction block, so this runs after the commit and
        // outside one.
        pqxx::nontransaction(c).exec("VACUUM ANALYZE");
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

} // namespace

// Depends on n alone, so the clients can work out the same tokens without reading the database.
std::string seedToken(int n) { return tokens::sha256Hex("seed-token-" + std::to_string(n)); }

bool seedDatabase(const std::string& database, const SeedPlan& plan, std::string& why) {
    openStore(database); // its schema, migrated
    const bool postgres = database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
    return postgres ? seedPostgres(database, plan, why) : seedSqlite(database, plan, why);
}

} // namespace records::bench
