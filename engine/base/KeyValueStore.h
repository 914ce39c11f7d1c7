#pragma once
// Integers and booleans under string keys, and a list of leaderboard entries, in one SQLite database
// at <writable dir>/save.db with two tables (docs/formats.md):
//   kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)
//   leaderboard(kind TEXT NOT NULL, value INTEGER NOT NULL, at INTEGER NOT NULL)
// Everything is read into memory when the store opens; reads come from memory, and a change is
// pending until it is committed. A commit (the end of the outermost batch, or a set outside a batch)
// writes every pending change in one transaction, so a crash leaves either the whole previous state
// or the whole new one. Journal: WAL with synchronous=FULL, so a commit is on disk when it returns.
//
// Only SQLite's own verdict that the file is not a database or is malformed (SQLITE_NOTADB,
// SQLITE_CORRUPT, a failed integrity check, or tables of another shape) sets the file aside, as
// save.db.corrupt-N with its side files, logged; the store then starts afresh with defaults, or, when
// the corruption shows only at a commit, writes everything it holds into the fresh file. A -wal left
// by another database beside a good file is moved aside on its own (save.db-wal.foreign-N).
// Anything else (a full disk, a read-only file or folder, an I/O error, a lock held too long) never
// touches the file: what can be read is read, the values stay in memory, one warning is logged for
// the whole run of failures, and the next commit tries again; the first one that succeeds stores
// everything still pending. A commit that fails says so (commitBatch returns false).
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace qe {

class KeyValueStore {
public:
    // The store of the current writable directory, opened on first use.
    static KeyValueStore& getInstance();
    // Closes the shared store (committing what is pending) so the next getInstance() opens the
    // (possibly new) writable directory.
    static void resetInstance();

    explicit KeyValueStore(const std::string& path);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int getIntegerForKey(const std::string& key, int defaultValue) const;
    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);

    struct LeaderboardEntry {
        std::string kind;
        int value = 0;
        int64_t at = 0;  // seconds since the epoch
    };
    // Appends an entry, then keeps of its kind only the keepBest highest values (the earlier first
    // among equals), so the list holds what is shown and no more; rows trimmed from the file go in
    // the same commit as the new one. Outside a batch it is committed at once.
    void addLeaderboardEntry(const std::string& kind, int value, int64_t at, size_t keepBest = SIZE_MAX);
    // Every entry, stored or pending, in the order added.
    const std::vector<LeaderboardEntry>& leaderboardEntries() const { return entries_; }

    // Changes between begin and commit land together. Batches nest; the outermost commit writes.
    // A commit without a begin is a programming error. commitBatch is true when everything pending
    // is stored (an inner commit, which stores nothing yet, is true as well). A store destroyed
    // inside a batch commits what it has.
    void beginBatch();
    bool commitBatch();
    // True while some change is not stored (a commit failed, or a batch is open).
    bool hasPendingChanges() const { return !dirty_.empty() || storedEntries_ < entries_.size(); }

    const std::string& path() const { return path_; }

    // Called after every commit that landed, by every store (the browser's page copies the file to
    // lasting storage then). An empty function removes it.
    static void setCommitListener(std::function<void()> listener);

private:
    enum class Verdict { Ok, Corrupt, Unavailable };
    // Opens db_ for writing, checks it and makes the tables; with readValues, also fills the memory
    // from the file. hadKv tells whether the file already held our kv table.
    Verdict openForWriting(bool readValues, std::string& reason, bool& hadKv);
    // The values of a file that cannot be written, read as far as it can be.
    void readWhatCanBeRead();
    // Renames the file and its side files to <path>.corrupt-N and logs it.
    void setAside(const std::string& reason);
    // A -wal beside a good file that does not belong to it: true when it was found and moved aside.
    bool setAsideForeignWal();
    // Writes everything pending in one transaction; on corruption, sets the file aside and writes
    // everything into a fresh one.
    bool commitPending();
    bool writePending(std::string& reason, int& rc);
    void noteFailure(const std::string& reason);
    void closeDb();

    std::string path_;
    sqlite3* db_ = nullptr;
    int batchDepth_ = 0;
    std::map<std::string, int> values_;
    std::set<std::string> dirty_;
    std::vector<LeaderboardEntry> entries_;
    size_t storedEntries_ = 0;  // entries_[storedEntries_...] are pending
    bool rewriteBoard_ = false; // stored entries were trimmed: the next commit writes the list anew
    bool failing_ = false;      // a failure was logged and no commit has succeeded since
};

}  // namespace qe
