#include "engine/base/KeyValueStore.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace qe {
namespace {

std::unique_ptr<KeyValueStore>& sharedStore() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// First N for which neither <path>.corrupt-N nor any of its side files exists.
int firstFreeCorruptIndex(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string stem = path + ".corrupt-" + std::to_string(n);
        bool taken = exists(stem);
        for (const char* side : kSidecars) taken = taken || exists(stem + side);
        if (!taken) return n;
    }
}

// True for a missing or empty file, or one that starts with SQLite's 16-byte header.
bool hasSqliteHeaderOrIsEmpty(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() == 0) return true;
    return in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// RAII for one prepared statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
};

std::function<void()>& commitListener() {
    static std::function<void()> listener;
    return listener;
}

void noteCommitted() {
    if (commitListener()) commitListener()();
}

}  // namespace

KeyValueStore& KeyValueStore::getInstance() {
    std::unique_ptr<KeyValueStore>& store = sharedStore();
    if (!store) store = std::make_unique<KeyValueStore>(FileUtils::getInstance().getWritablePath() + "save.db");
    return *store;
}

void KeyValueStore::resetInstance() { sharedStore().reset(); }

void KeyValueStore::setCommitListener(std::function<void()> listener) { commitListener() = std::move(listener); }

KeyValueStore::KeyValueStore(const std::string& path) : path_(path) { open(); }

KeyValueStore::~KeyValueStore() {
    if (usable() && batchDepth_ > 0) exec("COMMIT");
    closeDb();
}

void KeyValueStore::closeDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KeyValueStore::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QE_LOGW("STORE", "%s failed: %s", sql, err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool KeyValueStore::tryOpen(std::string& reason) {
    // Checked before SQLite opens it: SQLite would reset a stale -wal beside a foreign file, and the
    // set-aside copy is meant to keep every byte as it was.
    if (!hasSqliteHeaderOrIsEmpty(path_)) {
        reason = "not an SQLite database";
        return false;
    }
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        closeDb();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    char* err = nullptr;
    rc = sqlite3_exec(db_,
                      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);",
                      nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        reason = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        closeDb();
        return false;
    }
    Statement check(db_, "PRAGMA integrity_check");
    if (check.rc != SQLITE_OK || sqlite3_step(check.stmt) != SQLITE_ROW) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    if (verdict != "ok") {
        reason = "integrity check: " + verdict;
        return false;
    }
    // A kv table of some other shape would fail every later call.
    Statement shape(db_, "SELECT key, value FROM kv LIMIT 0");
    if (shape.rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

void KeyValueStore::open() {
    std::string reason;
    if (tryOpen(reason)) return;
    closeDb();
    recover(reason);
}

void KeyValueStore::recover(const std::string& reason) {
    closeDb();
    std::string name = baseName(path_);
    if (exists(path_)) {
        int n = firstFreeCorruptIndex(path_);
        std::string stem = path_ + ".corrupt-" + std::to_string(n);
        std::error_code ec;
        fs::rename(path_, stem, ec);
        for (const char* side : kSidecars) {
            std::error_code sideEc;
            if (exists(path_ + side)) fs::rename(path_ + side, stem + side, sideEc);
        }
        if (ec) {
            QE_LOGE("STORE", "%s is unreadable (%s) and cannot be set aside (%s); running without a store",
                    name.c_str(), reason.c_str(), ec.message().c_str());
            return;
        }
        QE_LOGW("STORE", "%s is unreadable (%s); kept as %s.corrupt-%d, starting with defaults", name.c_str(),
                reason.c_str(), name.c_str(), n);
    } else {
        QE_LOGW("STORE", "%s cannot be opened (%s); starting with defaults", name.c_str(), reason.c_str());
    }
    std::string again;
    if (!tryOpen(again)) {
        closeDb();
        QE_LOGE("STORE", "cannot create %s (%s); running without a store", path_.c_str(), again.c_str());
        return;
    }
    if (batchDepth_ > 0) exec("BEGIN IMMEDIATE");  // the caller's batch goes on in the fresh file
}

bool KeyValueStore::check(int rc, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    std::string reason = std::string(what) + ": " + sqlite3_errmsg(db_);
    int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        recover(reason);
    } else {
        QE_LOGW("STORE", "%s", reason.c_str());
    }
    return false;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    if (!usable()) return defaultValue;
    auto* self = const_cast<KeyValueStore*>(this);  // a corrupt read may replace the file
    Statement q(db_, "SELECT value FROM kv WHERE key = ?1");
    if (!self->check(q.rc, "read")) return defaultValue;
    sqlite3_bind_text(q.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(q.stmt);
    if (rc == SQLITE_ROW) return sqlite3_column_int(q.stmt, 0);
    self->check(rc, "read");
    return defaultValue;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    return getIntegerForKey(key, defaultValue ? 1 : 0) != 0;
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    if (!usable()) return;
    Statement q(db_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)");
    if (!check(q.rc, "write")) return;
    sqlite3_bind_text(q.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(q.stmt, 2, value);
    if (check(sqlite3_step(q.stmt), "write") && batchDepth_ == 0) noteCommitted();
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) { setIntegerForKey(key, value ? 1 : 0); }

void KeyValueStore::beginBatch() {
    if (batchDepth_++ == 0 && usable()) exec("BEGIN IMMEDIATE");
}

void KeyValueStore::commitBatch() {
    QE_ASSERT(batchDepth_ > 0, "commitBatch without beginBatch");
    if (--batchDepth_ > 0 || !usable()) return;
    if (exec("COMMIT"))
        noteCommitted();
    else
        exec("ROLLBACK");
}

}  // namespace qe
