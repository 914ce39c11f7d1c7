#pragma once
// Every statement the records store runs, in one place, for both backends. The texts use $1, $2...
// placeholders (PostgreSQL's; SQLite binds them by name) and a few dialect words in braces that
// sqlText() fills in. The schema is a list of migrations: version N is migrations()[N - 1].
#include <string>
#include <vector>

namespace records::sql {

enum class Dialect { Sqlite, Postgres };

// The statements, prepared once per connection.
enum class Stmt {
    InsertPlayer,      // name, token_hash, now -> id
    PlayerByToken,     // token_hash -> id, name
    RenamePlayer,      // id, name
    RunOfPlayerByHash, // player, hash -> id
    AcceptedRunByHash, // hash -> id (a pending or verified run)
    InsertPending,     // player, hash, file, at, score, end_frame -> id (nothing on a duplicate hash)
    InsertRefused,     // player, hash, file, at, score, end_frame, reason -> id
    RunById,           // id -> id, player, status, score, reason, at
    NextClaimable,     // now -> id, file, score, end_frame, attempts (locked on PostgreSQL)
    LeaseRun,          // id, worker, lease_until
    FinishRun,         // id, worker, status, score or null, end_frame, reason, now -> player, at
    LockPlayer,        // player (locked on PostgreSQL, so one player's verdicts update its rows in turn)
    PutEntry,          // board, win, win_start, player, minus_value, at, run
    AddToBucket,       // board, win, win_start, minus_value, change
    AddToTieBucket,    // board, win, win_start, minus_value, hour, change
    PendingCount,      // -> count
    BoardTop,          // board, win, win_start, limit -> player, name, minus_value
    EntryOfPlayer,     // board, win, win_start, player -> minus_value, at, run
    CountAboveValue,   // board, win, win_start, minus_value -> entries with a higher value
    CountTiedHours,    // board, win, win_start, minus_value, hour -> entries of that value in earlier hours
    CountTiedAhead,    // board, win, win_start, minus_value, at, run, hour start -> those ahead in its hour
    EntriesBefore,     // board, win, win_start, minus_value, at, run, limit -> player, name, minus_value
    EntriesFrom,       // same, from the key on
    Count_             // the number of statements
};

// Run status as stored.
constexpr int kPending = 0;
constexpr int kVerified = 1;
constexpr int kRefused = 2;

const char* stmtName(Stmt stmt);
std::string sqlText(Stmt stmt, Dialect dialect);

// The schema, one migration per version, each a list of statements applied in one transaction.
const std::vector<std::vector<std::string>>& migrations(Dialect dialect);

// The table that holds the version; created before any migration runs.
std::string schemaVersionTable();

} // namespace records::sql
