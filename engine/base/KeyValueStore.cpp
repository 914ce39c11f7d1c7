#include "engine/base/KeyValueStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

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

bool nonEmptyFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

const char* const kSidecars[] = {"-wal", "-shm", "-journal"};

// First N for which neither <stem>N nor any of its side files exists.
int firstFreeIndex(const std::string& stem) {
    for (int n = 1;; ++n) {
        std::string name = stem + std::to_string(n);
        bool taken = exists(name);
        for (const char* side : kSidecars) taken = taken || exists(name + side);
        if (!taken) return n;
    }
}

// False only for a readable, non-empty file that does not start with SQLite's 16-byte header.
bool hasSqliteHeaderOrIsEmpty(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() == 0) return true;
    return in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// SQLite's own verdict that the file is damaged; every other failure is the file's surroundings.
bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A file: URI for path, so that query parameters can be given.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?" + query;
}

// RAII for one prepared statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc;
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

std::function<void()>& commitListener() {
    static std::function<void()> listener;
    return listener;
}

struct Failure {
    int rc = SQLITE_OK;
    int sysErrno = 0;  // what the system said, when the fault came from a system call
    std::string reason;
    bool set(sqlite3* db, int code, const char* what) {
        rc = code;
        sysErrno = db ? sqlite3_system_errno(db) : 0;
        reason = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        return false;
    }
};

bool run(sqlite3* db, const char* sql, Failure& f) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return true;
    f.rc = rc;
    f.sysErrno = sqlite3_system_errno(db);
    f.reason = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return false;
}

// The kind of fault the status reports. SQLite says "disk I/O error" when the shared-memory file
// cannot grow on a full disk, so for its I/O and open errors the system's errno decides (SQLite keeps
// that errno only from those, so another code's would be a stale one).
KeyValueStore::Health healthOf(const Failure& f) {
    const int primary = f.rc & 0xff;
    const int err = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN ? f.sysErrno : 0;
    if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG) return KeyValueStore::Health::NoRoom;
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || err == EROFS || err == EACCES)
        return KeyValueStore::Health::ReadOnly;
    return KeyValueStore::Health::Failing;
}

// The log is folded into the file once it holds this many pages (SQLite's default is 1000, 4 MB, more
// than a nearly full disk has), and cut back to kJournalSizeLimit bytes when it starts over; so it
// stays within about 64 KB and one commit.
constexpr int kLogPagesBeforeCheckpoint = 16;
constexpr int kJournalSizeLimit = 64 * 1024;

// "ok", or what the integrity check found; f tells why it could not run.
bool integrityOk(sqlite3* db, Failure& f, bool& damaged) {
    damaged = false;
    Statement check(db, "PRAGMA integrity_check");
    if (check.rc != SQLITE_OK) return f.set(db, check.rc, "read");
    int rc = sqlite3_step(check.stmt);
    if (rc != SQLITE_ROW) return f.set(db, rc, "read");
    std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
    if (verdict == "ok") return true;
    damaged = true;
    f.rc = SQLITE_CORRUPT;
    f.reason = "integrity check: " + verdict;
    return false;
}

bool hasTable(sqlite3* db, const char* name, Failure& f, bool& found) {
    Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (q.rc != SQLITE_OK) return f.set(db, q.rc, "schema");
    sqlite3_bind_text(q.stmt, 1, name, -1, SQLITE_STATIC);
    int rc = sqlite3_step(q.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return f.set(db, rc, "schema");
    found = rc == SQLITE_ROW;
    return true;
}

// Fills values and entries from db. A table of another shape is reported as such (shapeWrong).
bool readTables(sqlite3* db, std::map<std::string, int64_t>& values, std::vector<KeyValueStore::LeaderboardEntry>& entries,
                Failure& f, bool& hadKv, bool& shapeWrong) {
    shapeWrong = false;
    bool hadBoard = false;
    if (!hasTable(db, "kv", f, hadKv) || !hasTable(db, "leaderboard", f, hadBoard)) return false;
    values.clear();
    entries.clear();
    if (hadKv) {
        Statement q(db, "SELECT key, value FROM kv");
        if (q.rc != SQLITE_OK) {
            shapeWrong = !isCorruption(q.rc);
            return f.set(db, q.rc, "kv table");
        }
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const unsigned char* key = sqlite3_column_text(q.stmt, 0);
            if (key) values[reinterpret_cast<const char*>(key)] = sqlite3_column_int64(q.stmt, 1);
        }
        if (rc != SQLITE_DONE) return f.set(db, rc, "kv table");
    }
    if (hadBoard) {
        Statement q(db, "SELECT kind, value, at FROM leaderboard ORDER BY rowid");
        if (q.rc != SQLITE_OK) {
            shapeWrong = !isCorruption(q.rc);
            return f.set(db, q.rc, "leaderboard table");
        }
        int rc;
        while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
            const unsigned char* kind = sqlite3_column_text(q.stmt, 0);
            entries.push_back({kind ? reinterpret_cast<const char*>(kind) : "", sqlite3_column_int(q.stmt, 1),
                               sqlite3_column_int64(q.stmt, 2)});
        }
        if (rc != SQLITE_DONE) return f.set(db, rc, "leaderboard table");
    }
    return true;
}

// Reads the tables of a file opened read-only by uri; false when even that fails.
bool readOnly(const std::string& uri, std::map<std::string, int64_t>& values,
              std::vector<KeyValueStore::LeaderboardEntry>& entries, Failure& f, bool checkIntegrity) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    bool ok = rc == SQLITE_OK || f.set(db, rc, "open");
    bool damaged = false, hadKv = false, shapeWrong = false;
    if (ok && checkIntegrity) ok = integrityOk(db, f, damaged);
    if (ok) ok = readTables(db, values, entries, f, hadKv, shapeWrong);
    if (ok && checkIntegrity && !hadKv) ok = f.set(db, SQLITE_NOTFOUND, "no kv table");
    sqlite3_close_v2(db);
    return ok;
}

// In the browser the file lives in memory; the page copies it to IndexedDB after each commit.
void noteCommitted() {
    if (commitListener()) commitListener()();
}

}  // namespace

KeyValueStore* KeyValueStore::peekInstance() { return sharedStore().get(); }

KeyValueStore& KeyValueStore::getInstance() {
    std::unique_ptr<KeyValueStore>& store = sharedStore();
    if (!store) store = std::make_unique<KeyValueStore>(FileUtils::getInstance().getWritablePath() + "save.db");
    return *store;
}

void KeyValueStore::resetInstance() { sharedStore().reset(); }

void KeyValueStore::setCommitListener(std::function<void()> listener) { commitListener() = std::move(listener); }

KeyValueStore::KeyValueStore(const std::string& path) : path_(path) {
    Fault fault;
    bool hadKv = false;
    Verdict v;
    // Checked before SQLite opens it: SQLite would reset a stale -wal beside a foreign file, and the
    // set-aside copy is meant to keep every byte as it was.
    if (!hasSqliteHeaderOrIsEmpty(path_)) {
        fault.reason = "not an SQLite database";
        v = Verdict::Corrupt;
    } else {
        const bool walBeside = nonEmptyFile(path_ + "-wal");
        v = openForWriting(true, fault, hadKv);
        // A -wal is replayed into the file it sits beside, whoever wrote it; one of another database
        // shows as damage or as a file without our table, while the file alone is a good save.
        if (walBeside && v == Verdict::Corrupt && setAsideForeignWal()) v = openForWriting(true, fault, hadKv);
    }
    if (v == Verdict::Corrupt) {
        setAside(fault.reason);
        v = openForWriting(true, fault, hadKv);
        if (v == Verdict::Corrupt) {  // a fresh file cannot be damaged; something else is wrong
            closeDb();
            v = Verdict::Unavailable;
        }
    }
    if (v == Verdict::Unavailable) {
        readWhatCanBeRead();
        noteFailure(fault);
    }
}

KeyValueStore::~KeyValueStore() {
    if (hasPendingChanges()) commitPending();
    closeDb();
}

void KeyValueStore::closeDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

KeyValueStore::Verdict KeyValueStore::openForWriting(bool readValues, Fault& fault, bool& hadKv) {
    closeDb();
    Failure f;
    auto fail = [&](bool corrupt) {
        fault.reason = f.reason;
        fault.health = healthOf(f);
        closeDb();
        return corrupt ? Verdict::Corrupt : Verdict::Unavailable;
    };
    // Asked first: SQLite would open a read-only file read-only and give its side files the same
    // mode, and those would then refuse every write even after the file is writable again.
    const std::string folder = fs::path(path_).parent_path().string();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        f.rc = SQLITE_READONLY;
        f.reason = "the folder is read-only";
        return fail(false);
    }
    if (exists(path_) && access(path_.c_str(), W_OK) != 0) {
        f.rc = SQLITE_READONLY;
        f.reason = "the file is read-only";
        return fail(false);
    }
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        f.set(db_, rc, "open");
        return fail(isCorruption(rc));
    }
    sqlite3_busy_timeout(db_, 2000);
    // Until the file has passed its checks, closing must not fold a -wal into it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool damaged = false;
    if (!integrityOk(db_, f, damaged)) return fail(damaged || isCorruption(f.rc));
    std::map<std::string, int64_t> values;
    std::vector<LeaderboardEntry> entries;
    bool shapeWrong = false;
    if (!readTables(db_, values, entries, f, hadKv, shapeWrong)) return fail(shapeWrong || isCorruption(f.rc));
    if (!hadKv && nonEmptyFile(path_ + "-wal")) {
        f.reason = "no kv table, with a -wal beside it";
        return fail(true);
    }
    if (readValues) {
        values_ = std::move(values);
        entries_ = std::move(entries);
        storedEntries_ = entries_.size();
        dirty_.clear();
    }
    // A file the system lets us read but not write opens read-only without an error.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        f.rc = SQLITE_READONLY;
        f.reason = "the file is read-only";
        return fail(false);
    }
    // The journal mode and the tables are made by the first commit: opening never changes the file.
    const std::string pragmas = "PRAGMA synchronous=FULL; PRAGMA journal_size_limit=" + std::to_string(kJournalSizeLimit) +
                                "; PRAGMA wal_autocheckpoint=" + std::to_string(kLogPagesBeforeCheckpoint);
    if (!run(db_, pragmas.c_str(), f)) return fail(isCorruption(f.rc));
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Verdict::Ok;
}

void KeyValueStore::readWhatCanBeRead() {
    closeDb();
    if (!exists(path_)) return;
    Failure f;
    // Through a -wal left by a writer that did not close (when the system allows it); else the file
    // alone, as it is on disk, which leaves no side file behind.
    if ((nonEmptyFile(path_ + "-wal") && readOnly(fileUri(path_, "mode=ro"), values_, entries_, f, false)) ||
        readOnly(fileUri(path_, "immutable=1"), values_, entries_, f, false)) {
        storedEntries_ = entries_.size();
        return;
    }
    values_.clear();
    entries_.clear();
    storedEntries_ = 0;
    QE_LOGW(logtag::kStore, "%s cannot be read either (%s); starting with defaults", baseName(path_).c_str(), f.reason.c_str());
}

bool KeyValueStore::setAsideForeignWal() {
    std::map<std::string, int64_t> values;
    std::vector<LeaderboardEntry> entries;
    Failure f;
    closeDb();
    if (!readOnly(fileUri(path_, "immutable=1"), values, entries, f, true)) return false;
    std::string stem = path_ + "-wal.foreign-";
    std::string aside = stem + std::to_string(firstFreeIndex(stem));
    std::error_code ec;
    fs::rename(path_ + "-wal", aside, ec);
    if (ec) return false;
    fs::remove(path_ + "-shm", ec);
    QE_LOGW(logtag::kStore, "%s-wal belongs to another database; kept as %s, reading %s as it is",
            baseName(path_).c_str(), baseName(aside).c_str(), baseName(path_).c_str());
    return true;
}

void KeyValueStore::setAside(const std::string& reason) {
    closeDb();
    std::string name = baseName(path_);
    if (!exists(path_)) {
        QE_LOGW(logtag::kStore, "%s cannot be opened (%s); starting with defaults", name.c_str(), reason.c_str());
        return;
    }
    int n = firstFreeIndex(path_ + ".corrupt-");
    std::string stem = path_ + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path_, stem, ec);
    if (ec) {
        QE_LOGE(logtag::kStore, "%s is unreadable (%s) and cannot be set aside (%s)", name.c_str(), reason.c_str(),
                ec.message().c_str());
        return;
    }
    for (const char* side : kSidecars) {
        std::error_code sideEc;
        if (exists(path_ + side)) fs::rename(path_ + side, stem + side, sideEc);
    }
    QE_LOGW(logtag::kStore, "%s is unreadable (%s); kept as %s.corrupt-%d, starting with defaults", name.c_str(),
            reason.c_str(), name.c_str(), n);
}

void KeyValueStore::noteFailure(const Fault& fault) {
    if (!savesFailing())
        QE_LOGW(logtag::kStore, "cannot save to %s (%s); playing on from memory, the next save tries again",
                baseName(path_).c_str(), fault.reason.c_str());
    status_.health = fault.health;
    status_.reason = fault.reason;
}

void KeyValueStore::noteSaved() {
    dirty_.clear();
    storedEntries_ = entries_.size();
    if (savesFailing()) QE_LOGI(logtag::kStore, "saved to %s again", baseName(path_).c_str());
    status_ = Status();
    noteCommitted();
}

void KeyValueStore::truncateLog() {
    // Best effort: on a full disk the file may not grow to take the log in; the log then stays as it
    // is (every frame of it committed) and the next commit or failure tries again.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool KeyValueStore::writePending(Fault& fault, int& rc) {
    Failure f;
    auto fail = [&] {
        fault.reason = f.reason;
        fault.health = healthOf(f);
        rc = f.rc;
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    if (!run(db_,
             "PRAGMA journal_mode=WAL;"
             "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS leaderboard(kind TEXT NOT NULL, value INTEGER NOT NULL, at INTEGER NOT NULL);"
             "BEGIN IMMEDIATE",
             f))
        return fail();
    {
        Statement put(db_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)");
        if (put.rc != SQLITE_OK) {
            f.set(db_, put.rc, "write");
            return fail();
        }
        for (const std::string& key : dirty_) {
            sqlite3_reset(put.stmt);
            sqlite3_bind_text(put.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(put.stmt, 2, values_[key]);
            int step = sqlite3_step(put.stmt);
            if (step != SQLITE_DONE) {
                f.set(db_, step, "write");
                return fail();
            }
        }
    }
    if (rewriteBoard_ && !run(db_, "DELETE FROM leaderboard", f)) return fail();
    if (storedEntries_ < entries_.size()) {
        Statement add(db_, "INSERT INTO leaderboard(kind, value, at) VALUES(?1, ?2, ?3)");
        if (add.rc != SQLITE_OK) {
            f.set(db_, add.rc, "write");
            return fail();
        }
        for (size_t i = storedEntries_; i < entries_.size(); ++i) {
            const LeaderboardEntry& e = entries_[i];
            sqlite3_reset(add.stmt);
            sqlite3_bind_text(add.stmt, 1, e.kind.c_str(), static_cast<int>(e.kind.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(add.stmt, 2, e.value);
            sqlite3_bind_int64(add.stmt, 3, e.at);
            int step = sqlite3_step(add.stmt);
            if (step != SQLITE_DONE) {
                f.set(db_, step, "write");
                return fail();
            }
        }
    }
    if (!run(db_, "COMMIT", f)) return fail();
    rewriteBoard_ = false;
    return true;
}

bool KeyValueStore::commitPending() {
    if (!hasPendingChanges()) {
        noteCommitted();  // the file holds everything: the browser copy may be taken now
        return true;
    }
    Fault fault;
    bool hadKv = false;
    int rc = SQLITE_OK;
    Verdict v = db_ ? Verdict::Ok : openForWriting(false, fault, hadKv);
    if (v == Verdict::Ok && writePending(fault, rc)) {
        noteSaved();
        return true;
    }
    if (v == Verdict::Corrupt || (v == Verdict::Ok && isCorruption(rc))) {
        // Everything the game holds goes into a fresh file, both tables alike.
        setAside(fault.reason);
        for (const auto& kv : values_) dirty_.insert(kv.first);
        storedEntries_ = 0;
        if (openForWriting(false, fault, hadKv) == Verdict::Ok && writePending(fault, rc)) {
            noteSaved();
            return true;
        }
    }
    // The frames the failed commit wrote into the log are given back to the disk before anything
    // else asks for room; then the next commit opens afresh, once the folder or the disk allows it.
    if (db_) truncateLog();
    closeDb();
    noteFailure(fault);
    return false;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    return static_cast<int>(std::clamp<int64_t>(it->second, INT_MIN, INT_MAX));
}

int64_t KeyValueStore::getInteger64ForKey(const std::string& key, int64_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    return getIntegerForKey(key, defaultValue ? 1 : 0) != 0;
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it == values_.end() || it->second != value || dirty_.count(key)) {
        values_[key] = value;
        dirty_.insert(key);
    }
    if (batchDepth_ == 0) commitPending();
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) { setIntegerForKey(key, value ? 1 : 0); }

void KeyValueStore::addLeaderboardEntry(const std::string& kind, int value, int64_t at, size_t keepBest) {
    entries_.push_back({kind, value, at});
    std::vector<size_t> ofKind;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == kind) ofKind.push_back(i);
    if (ofKind.size() > keepBest) {
        std::stable_sort(ofKind.begin(), ofKind.end(),
                         [this](size_t a, size_t b) { return entries_[a].value > entries_[b].value; });
        std::vector<bool> drop(entries_.size(), false);
        for (size_t k = keepBest; k < ofKind.size(); ++k) drop[ofKind[k]] = true;
        std::vector<LeaderboardEntry> kept;
        size_t keptStored = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (drop[i]) continue;
            if (i < storedEntries_) ++keptStored;
            kept.push_back(std::move(entries_[i]));
        }
        if (keptStored < storedEntries_) {
            // Rows leave the file: the whole list is written again, in the commit that adds this one.
            rewriteBoard_ = true;
            storedEntries_ = 0;
        }
        entries_ = std::move(kept);
    }
    if (batchDepth_ == 0) commitPending();
}

void KeyValueStore::beginBatch() { ++batchDepth_; }

bool KeyValueStore::commitBatch() {
    QE_ASSERT(batchDepth_ > 0, "commitBatch without beginBatch");
    if (--batchDepth_ > 0) return true;
    return commitPending();
}

}  // namespace qe
