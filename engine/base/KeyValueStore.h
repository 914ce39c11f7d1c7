#pragma once
// Integers and booleans under string keys, in an SQLite database at <writable dir>/save.db with one
// table kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL). A batch commits as one transaction, so a
// crash leaves either the whole previous batch or the whole new one. A corrupt or unreadable file is
// set aside as save.db.corrupt-N, logged, and replaced by an empty store.
// Journal: WAL with synchronous=FULL, so a committed batch is on disk before commit returns.
// Opening runs PRAGMA integrity_check; any failure while opening sets the file aside. Later, only a
// query that reports corruption (SQLITE_CORRUPT / SQLITE_NOTADB) does; other errors (busy, disk
// full) are logged and the call gives its default, so a healthy save is never moved for them.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

struct sqlite3;

namespace qe {

class KeyValueStore {
public:
    // The store of the current writable directory, opened on first use.
    static KeyValueStore& getInstance();
    // Closes the shared store so the next getInstance() opens the (possibly new) writable directory.
    static void resetInstance();

    explicit KeyValueStore(const std::string& path);
    ~KeyValueStore();

    int getIntegerForKey(const std::string& key, int defaultValue) const;
    bool getBoolForKey(const std::string& key, bool defaultValue) const;
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);

    // Writes between begin and commit land together. Outside a batch every set commits by itself.
    // Batches nest; the outermost commit writes. A commit without a begin is a programming error.
    // A store destroyed inside a batch commits what it has.
    void beginBatch();
    void commitBatch();

    const std::string& path() const { return path_; }

    // Called after every commit that landed, by every store (the browser's page copies the file to
    // lasting storage then). An empty function removes it.
    static void setCommitListener(std::function<void()> listener);

private:
    void open();
    bool tryOpen(std::string& reason);
    void closeDb();
    // Renames the file and its -wal/-shm/-journal to <path>.corrupt-N, logs, opens a fresh store.
    void recover(const std::string& reason);
    // Logs a failed statement; corruption leads to recover(). Returns rc == ok.
    bool check(int rc, const char* what);
    bool exec(const char* sql);
    bool usable() const { return db_ != nullptr; }
    std::string path_;
    sqlite3* db_ = nullptr;
    int batchDepth_ = 0;
};

}  // namespace qe
