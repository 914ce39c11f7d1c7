#pragma once
// Integers and booleans under string keys, in an SQLite database at <writable dir>/save.db with one
// table kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL). A batch commits as one transaction, so a
// crash leaves either the whole previous batch or the whole new one. A corrupt or unreadable file is
// set aside as save.db.corrupt-N, logged, and replaced by an empty store.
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
    void beginBatch();
    void commitBatch();

    const std::string& path() const { return path_; }

private:
    void open();
    bool usable() const { return db_ != nullptr; }
    std::string path_;
    sqlite3* db_ = nullptr;
    int batchDepth_ = 0;
};

}  // namespace qe
