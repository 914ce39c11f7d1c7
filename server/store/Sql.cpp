#include "server/store/Sql.h"

#include <array>
#include <cassert>

namespace records::sql {
namespace {

// Board rows sort ascending on (minus_value, reached_at, run_id): the higher value first, then the
// earlier run, then the lower run id, so every row has a rank of its own; the top of a board and
// a player's neighbours are walks of the index below.
const char* const kSchemaV1[] = {
    "CREATE TABLE players ("
    " id {ID},"
    " name TEXT NOT NULL,"
    " token_hash TEXT NOT NULL UNIQUE,"
    " created_at BIGINT NOT NULL)",

    "CREATE TABLE runs ("
    " id {ID},"
    " player_id BIGINT NOT NULL REFERENCES players(id),"
    " run_hash TEXT NOT NULL,"
    " file {BLOB} NOT NULL,"
    " accepted_at BIGINT NOT NULL,"
    " claimed_score INTEGER NOT NULL,"
    " claimed_end_frame INTEGER NOT NULL,"
    " status INTEGER NOT NULL,"
    " score INTEGER NOT NULL,"
    " end_frame INTEGER,"
    " reason TEXT NOT NULL DEFAULT '',"
    " lease_owner TEXT,"
    " lease_until BIGINT,"
    " attempts INTEGER NOT NULL DEFAULT 0,"
    " finished_at BIGINT)",

    // A run's hash is accepted once: refused rows (duplicates among them) may repeat it.
    "CREATE UNIQUE INDEX runs_accepted_hash ON runs(run_hash) WHERE status <> 2",
    "CREATE INDEX runs_player_hash ON runs(player_id, run_hash)",
    "CREATE INDEX runs_pending ON runs(id) WHERE status = 0",

    // Per player and window: the best score (board 0) or the count of verified runs (board 1),
    // stored negated so that the board's order is ascending, with the time and id of the run that
    // set it (for a count, the last run counted).
    "CREATE TABLE board_entries ("
    " board INTEGER NOT NULL,"
    " win INTEGER NOT NULL,"
    " win_start BIGINT NOT NULL,"
    " player_id BIGINT NOT NULL REFERENCES players(id),"
    " minus_value BIGINT NOT NULL,"
    " reached_at BIGINT NOT NULL,"
    " run_id BIGINT NOT NULL,"
    " PRIMARY KEY (board, win, win_start, player_id))",
    "CREATE INDEX board_order ON board_entries(board, win, win_start, minus_value, reached_at, run_id)",
};

// How many entries each value has on each board and window, so that a player's rank sums the few
// values above its own instead of counting every player ahead; filled from the entries kept so far.
const char* const kSchemaV2[] = {
    "CREATE TABLE board_counts ("
    " board INTEGER NOT NULL,"
    " win INTEGER NOT NULL,"
    " win_start BIGINT NOT NULL,"
    " minus_value BIGINT NOT NULL,"
    " entries BIGINT NOT NULL,"
    " PRIMARY KEY (board, win, win_start, minus_value))",
    "INSERT INTO board_counts (board, win, win_start, minus_value, entries)"
    " SELECT board, win, win_start, minus_value, COUNT(*) FROM board_entries"
    " GROUP BY board, win, win_start, minus_value",
};

// Ties are common (many players with as many runs): within one value, the entries of each hour of
// the time that ranks them, so a rank counts entries one by one only within its own hour.
const char* const kSchemaV3[] = {
    "CREATE TABLE board_tie_counts ("
    " board INTEGER NOT NULL,"
    " win INTEGER NOT NULL,"
    " win_start BIGINT NOT NULL,"
    " minus_value BIGINT NOT NULL,"
    " hour BIGINT NOT NULL,"
    " entries BIGINT NOT NULL,"
    " PRIMARY KEY (board, win, win_start, minus_value, hour))",
    "INSERT INTO board_tie_counts (board, win, win_start, minus_value, hour, entries)"
    " SELECT board, win, win_start, minus_value, reached_at / 3600, COUNT(*) FROM board_entries"
    " GROUP BY board, win, win_start, minus_value, reached_at / 3600",
};

const char* const kBoardColumns = "SELECT b.player_id, p.name, b.minus_value FROM board_entries b"
                                  " JOIN players p ON p.id = b.player_id"
                                  " WHERE b.board = $1 AND b.win = $2 AND b.win_start = $3";

struct StmtDef {
    const char* name;
    std::string text;
};

std::array<StmtDef, size_t(Stmt::Count_)> definitions() {
    const std::string board = kBoardColumns;
    return {{
        {"insert_player", "INSERT INTO players (name, token_hash, created_at) VALUES ($1, $2, $3) RETURNING id"},
        {"player_by_token", "SELECT id, name FROM players WHERE token_hash = $1"},
        {"rename_player", "UPDATE players SET name = $2 WHERE id = $1"},
        {"run_of_player_by_hash",
         "SELECT id FROM runs WHERE player_id = $1 AND run_hash = $2 ORDER BY id LIMIT 1"},
        {"accepted_run_by_hash", "SELECT id FROM runs WHERE run_hash = $1 AND status <> 2 LIMIT 1"},
        {"insert_pending",
         "INSERT INTO runs (player_id, run_hash, file, accepted_at, claimed_score, claimed_end_frame,"
         " status, score) VALUES ($1, $2, $3, $4, $5, $6, 0, $5)"
         " ON CONFLICT (run_hash) WHERE status <> 2 DO NOTHING RETURNING id"},
        {"insert_refused",
         "INSERT INTO runs (player_id, run_hash, file, accepted_at, claimed_score, claimed_end_frame,"
         " status, score, reason, finished_at) VALUES ($1, $2, $3, $4, $5, $6, 2, $5, $7, $4) RETURNING id"},
        {"run_by_id", "SELECT id, player_id, status, score, reason, accepted_at FROM runs WHERE id = $1"},
        {"next_claimable",
         "SELECT id, file, claimed_score, claimed_end_frame, attempts FROM runs"
         " WHERE status = 0 AND (lease_until IS NULL OR lease_until <= $1) ORDER BY id LIMIT 1{SKIP_LOCKED}"},
        {"lease_run",
         "UPDATE runs SET lease_owner = $2, lease_until = $3, attempts = attempts + 1 WHERE id = $1"},
        {"finish_run",
         "UPDATE runs SET status = $3, score = COALESCE($4, score), end_frame = $5, reason = $6,"
         " finished_at = $7, lease_owner = NULL, lease_until = NULL"
         " WHERE id = $1 AND status = 0 AND lease_owner = $2 RETURNING player_id, accepted_at"},
        {"lock_player", "SELECT id FROM players WHERE id = $1{FOR_UPDATE}"},
        {"put_entry",
         "INSERT INTO board_entries (board, win, win_start, player_id, minus_value, reached_at, run_id)"
         " VALUES ($1, $2, $3, $4, $5, $6, $7)"
         " ON CONFLICT (board, win, win_start, player_id) DO UPDATE SET minus_value = excluded.minus_value,"
         " reached_at = excluded.reached_at, run_id = excluded.run_id"},
        {"add_to_bucket",
         "INSERT INTO board_counts (board, win, win_start, minus_value, entries) VALUES ($1, $2, $3, $4, $5)"
         " ON CONFLICT (board, win, win_start, minus_value) DO UPDATE SET entries = board_counts.entries + excluded.entries"},
        {"add_to_tie_bucket",
         "INSERT INTO board_tie_counts (board, win, win_start, minus_value, hour, entries) VALUES ($1, $2, $3, $4, $5, $6)"
         " ON CONFLICT (board, win, win_start, minus_value, hour)"
         " DO UPDATE SET entries = board_tie_counts.entries + excluded.entries"},
        {"pending_count", "SELECT COUNT(*) FROM runs WHERE status = 0"},
        {"board_top", board + " ORDER BY b.minus_value, b.reached_at, b.run_id LIMIT $4"},
        {"entry_of_player",
         "SELECT minus_value, reached_at, run_id FROM board_entries"
         " WHERE board = $1 AND win = $2 AND win_start = $3 AND player_id = $4"},
        {"count_above_value",
         "SELECT COALESCE(SUM(entries), 0) FROM board_counts WHERE board = $1 AND win = $2 AND win_start = $3"
         " AND minus_value < $4"},
        {"count_tied_hours",
         "SELECT COALESCE(SUM(entries), 0) FROM board_tie_counts WHERE board = $1 AND win = $2 AND win_start = $3"
         " AND minus_value = $4 AND hour < $5"},
        {"count_tied_ahead",
         "SELECT COUNT(*) FROM board_entries WHERE board = $1 AND win = $2 AND win_start = $3"
         " AND (minus_value, reached_at, run_id) >= ($4, $7, 0) AND (minus_value, reached_at, run_id) < ($4, $5, $6)"},
        {"entries_before",
         board + " AND (b.minus_value, b.reached_at, b.run_id) < ($4, $5, $6)"
                 " ORDER BY b.minus_value DESC, b.reached_at DESC, b.run_id DESC LIMIT $7"},
        {"entries_from",
         board + " AND (b.minus_value, b.reached_at, b.run_id) >= ($4, $5, $6)"
                 " ORDER BY b.minus_value, b.reached_at, b.run_id LIMIT $7"},
    }};
}

const std::array<StmtDef, size_t(Stmt::Count_)>& table() {
    static const auto defs = definitions();
    return defs;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string forDialect(std::string text, Dialect dialect) {
    const bool pg = dialect == Dialect::Postgres;
    replaceAll(text, "{ID}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY");
    replaceAll(text, "{BLOB}", pg ? "BYTEA" : "BLOB");
    replaceAll(text, "{SKIP_LOCKED}", pg ? " FOR UPDATE SKIP LOCKED" : "");
    replaceAll(text, "{FOR_UPDATE}", pg ? " FOR UPDATE" : "");
    return text;
}

} // namespace

const char* stmtName(Stmt stmt) {
    assert(stmt < Stmt::Count_);
    return table()[size_t(stmt)].name;
}

std::string sqlText(Stmt stmt, Dialect dialect) {
    assert(stmt < Stmt::Count_);
    return forDialect(table()[size_t(stmt)].text, dialect);
}

const std::vector<std::vector<std::string>>& migrations(Dialect dialect) {
    static const auto build = [](Dialect d) {
        std::vector<std::vector<std::string>> all(3);
        for (const char* statement : kSchemaV1) all[0].push_back(forDialect(statement, d));
        for (const char* statement : kSchemaV2) all[1].push_back(forDialect(statement, d));
        for (const char* statement : kSchemaV3) all[2].push_back(forDialect(statement, d));
        return all;
    };
    static const auto sqlite = build(Dialect::Sqlite);
    static const auto postgres = build(Dialect::Postgres);
    return dialect == Dialect::Postgres ? postgres : sqlite;
}

std::string schemaVersionTable() {
    return "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied_at BIGINT NOT NULL)";
}

} // namespace records::sql
