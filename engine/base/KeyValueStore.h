#pragma once
// Integers and booleans under string keys, and a list of leaderboard entries, in one SQLite database
// at <writable dir>/save.db with two tables (docs/formats.md):
//   kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)
//   leaderboard(kind TEXT NOT NULL, value INTEGER NOT NULL, at INTEGER NOT NULL)
// Everything is read into memory when the store opens; reads come from memory, and a change is
// pending until it is committed. A commit (the end of the outermost batch, or a set outside a batch)
// writes every pending change in one transaction, so a crash leaves either the whole previous state
// or the whole new one. Journal: WAL with synchronous=FULL, so a commit is on disk when it returns.
// The log is kept small, as a nearly full disk needs: it is folded into the file every 16 pages and cut
// back to 64 KB (journal_size_limit) when it starts over, so it stays within about 64 KB and one
// commit; after a commit that fails, a truncating checkpoint cuts it to nothing, giving the room the
// failed commit took back to the disk.
//
// Only SQLite's own verdict that the file is not a database or is malformed (SQLITE_NOTADB,
// SQLITE_CORRUPT, a failed integrity check, or tables of another shape) sets the file aside, as
// save.db.corrupt-N with its side files, logged; the store then starts afresh with defaults, or, when
// the corruption shows only at a commit, writes everything it holds into the fresh file. A -wal left
// by another database beside a good file is moved aside on its own (save.db-wal.foreign-N).
// Anything else (a full disk, a read-only file or folder, an I/O error, a lock held too long) never
// touches the file: what can be read is read, the values stay in memory, one warning is logged for
// the whole run of failures, and the next commit tries again; the first one that succeeds stores
// everything still pending. A commit that fails says so (commitBatch returns false), and status()
// tells what is wrong as data, for whoever shows it to the player.
// Values are 64-bit in the file and in memory; the int getter saturates instead of wrapping.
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
    // The shared store if it is open (never opens it).
    static KeyValueStore* peekInstance();
    // Closes the shared store (committing what is pending) so the next getInstance() opens the
    // (possibly new) writable directory.
    static void resetInstance();

    explicit KeyValueStore(const std::string& path);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The stored value clamped to int's range (a value beyond it reads as INT_MAX or INT_MIN).
    int getIntegerForKey(const std::string& key, int defaultValue) const;
    int64_t getInteger64ForKey(const std::string& key, int64_t defaultValue) const;
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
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

    // Whether what the game hands over reaches the file. Saving until a commit (or the opening)
    // fails; then the kind of fault, until a commit lands again.
    enum class Health {
        Saving,
        NoRoom,    // the disk has no room for the commit
        ReadOnly,  // the file or its folder cannot be written
        Failing,   // any other fault: an I/O error, a lock held too long
    };
    struct Status {
        Health health = Health::Saving;
        std::string reason;  // SQLite's or the system's words for the last fault; empty while saving
    };
    const Status& status() const { return status_; }
    bool savesFailing() const { return status_.health != Health::Saving; }

    // Called after every commit that landed, by every store (the browser's page copies the file to
    // lasting storage then). An empty function removes it.
    static void setCommitListener(std::function<void()> listener);

private:
    enum class Verdict { Ok, Corrupt, Unavailable };
    // What went wrong, in words and as the kind of fault the status reports.
    struct Fault {
        std::string reason;
        Health health = Health::Failing;
    };
    // Opens db_ for writing, checks it and makes the tables; with readValues, also fills the memory
    // from the file. hadKv tells whether the file already held our kv table.
    Verdict openForWriting(bool readValues, Fault& fault, bool& hadKv);
    // The values of a file that cannot be written, read as far as it can be.
    void readWhatCanBeRead();
    // Renames the file and its side files to <path>.corrupt-N and logs it.
    void setAside(const std::string& reason);
    // A -wal beside a good file that does not belong to it: true when it was found and moved aside.
    bool setAsideForeignWal();
    // Writes everything pending in one transaction; on corruption, sets the file aside and writes
    // everything into a fresh one.
    bool commitPending();
    bool writePending(Fault& fault, int& rc);
    // Folds the log into the file and cuts it to nothing, as far as the disk allows.
    void truncateLog();
    void noteFailure(const Fault& fault);
    void noteSaved();
    void closeDb();

    std::string path_;
    sqlite3* db_ = nullptr;
    int batchDepth_ = 0;
    std::map<std::string, int64_t> values_;
    std::set<std::string> dirty_;
    std::vector<LeaderboardEntry> entries_;
    size_t storedEntries_ = 0;  // entries_[storedEntries_...] are pending
    Status status_;  // a fault was logged while status_ is not Saving
    bool rewriteBoard_ = false; // stored entries were trimmed: the next commit writes the list anew
};

}  // namespace qe
