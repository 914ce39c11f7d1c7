// The embedded backend: one SQLite file in WAL mode, so readers never wait for the writer, with a
// busy timeout so the service's threads (each with its own connection) queue for the write lock.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <thread>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

namespace records::sql {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kWalRetryMs = 10;

// Writers of one file in this process take turns on a mutex: SQLite's own busy handler sleeps in
// growing steps (up to 100 ms) and would leave the write lock idle while writers doze. Other
// processes on the same file still meet the busy timeout.
std::mutex& writerTurn(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> turns;
    std::error_code ignored;
    const std::string key = std::filesystem::weakly_canonical(path, ignored).string();
    std::lock_guard<std::mutex> lock(guard);
    auto& turn = turns[key.empty() ? path : key];
    if (!turn) turn = std::make_unique<std::mutex>();
    return *turn;
}

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) : path_(path) {
        try {
            open();
        } catch (...) {
            close();
            throw;
        }
    }

    ~SqliteConnection() override { close(); }

    void open() {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK)
            fail("cannot open");
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        exec("PRAGMA foreign_keys = ON");
        if (path_ != ":memory:") {
            turn_ = &writerTurn(path_);
            walMode();
            // NORMAL: a commit is in the WAL before the answer, so a killed service loses nothing;
            // only a power cut or a crash of the machine may take back the last commits (the file
            // stays whole). FULL would wait for the disk on every submission: ten times slower here.
            exec("PRAGMA synchronous = NORMAL");
        }
        migrate();
        for (size_t i = 0; i < statements_.size(); ++i) {
            const std::string text = sqlText(Stmt(i), Dialect::Sqlite);
            if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statements_[i], nullptr) != SQLITE_OK)
                fail(std::string("cannot prepare ") + stmtName(Stmt(i)));
        }
    }

    // Turning a new file to WAL needs it alone for a moment, and SQLite answers "locked" at once,
    // without waiting, while another service is opening the same new file: try again a while.
    void walMode() {
        for (int waitedMs = 0;; waitedMs += kWalRetryMs) {
            try {
                exec("PRAGMA journal_mode = WAL");
                return;
            } catch (const RetryableError&) {
                if (waitedMs >= kBusyTimeoutMs) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(kWalRetryMs));
            }
        }
    }

    void close() noexcept {
        for (sqlite3_stmt*& s : statements_) {
            sqlite3_finalize(s);
            s = nullptr;
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    void begin(bool write) override {
        if (write && turn_) turnHeld_ = std::unique_lock<std::mutex>(*turn_);
        exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void commit() override {
        exec("COMMIT");
        if (turnHeld_.owns_lock()) turnHeld_.unlock();
    }
    void rollback() noexcept override {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        if (turnHeld_.owns_lock()) turnHeld_.unlock();
    }

    Rows query(Stmt stmt, const std::vector<Value>& params) override {
        sqlite3_stmt* s = statements_[size_t(stmt)];
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (size_t i = 0; i < params.size(); ++i) bind(s, "$" + std::to_string(i + 1), params[i]);
        Rows rows;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) rows.push_back(rowOf(s));
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) fail(std::string("cannot run ") + stmtName(stmt), rc);
        return rows;
    }

private:
    void bind(sqlite3_stmt* s, const std::string& name, const Value& v) {
        const int index = sqlite3_bind_parameter_index(s, name.c_str());
        if (index == 0) return; // a statement need not use every value it is given
        switch (v.kind) {
        case Value::Kind::Null: sqlite3_bind_null(s, index); break;
        case Value::Kind::Int: sqlite3_bind_int64(s, index, v.i); break;
        case Value::Kind::Text: sqlite3_bind_text64(s, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8); break;
        case Value::Kind::Blob: sqlite3_bind_blob64(s, index, v.s.data(), v.s.size(), SQLITE_TRANSIENT); break;
        }
    }

    static Row rowOf(sqlite3_stmt* s) {
        Row row(size_t(sqlite3_column_count(s)));
        for (int c = 0; c < int(row.size()); ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: row[c] = Value::of(sqlite3_column_int64(s, c)); break;
            default: {
                const void* p = sqlite3_column_blob(s, c);
                const int n = sqlite3_column_bytes(s, c);
                row[c] = Value::blob(p ? std::string(static_cast<const char*>(p), size_t(n)) : std::string());
            }
            }
        }
        return row;
    }

    void exec(const char* text) {
        const int rc = sqlite3_exec(db_, text, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(text, rc);
    }

    // A busy database past its timeout is worth another try; anything else is the store's failure.
    [[noreturn]] void fail(const std::string& what, int rc = SQLITE_ERROR) {
        const std::string message = "records store: SQLite " + path_ + ": " + what + ": " +
                                    (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw RetryableError(message);
        throw StoreError(message);
    }

    int64_t currentVersion() {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version", -1, &s, nullptr) != SQLITE_OK)
            fail("cannot read the schema version");
        int64_t version = 0;
        if (sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return version;
    }

    // Each version in its own transaction, under the write lock, so two services opening one new
    // file migrate it once.
    void migrate() {
        const auto& all = migrations(Dialect::Sqlite);
        exec("BEGIN IMMEDIATE");
        try {
            exec(schemaVersionTable().c_str());
            const int64_t version = currentVersion();
            if (version > int64_t(all.size()))
                throw StoreError("records store: SQLite " + path_ + " has schema version " + std::to_string(version) +
                                 ", newer than this service's " + std::to_string(all.size()));
            for (int64_t v = version; v < int64_t(all.size()); ++v) {
                for (const auto& statement : all[size_t(v)]) exec(statement.c_str());
                const std::string mark = "INSERT INTO schema_version (version, applied_at) VALUES (" +
                                         std::to_string(v + 1) + ", " + std::to_string(std::time(nullptr)) + ")";
                exec(mark.c_str());
            }
            exec("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    std::string path_;
    std::mutex* turn_ = nullptr;
    std::unique_lock<std::mutex> turnHeld_;
    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, size_t(Stmt::Count_)> statements_{};
};

} // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path) {
    // SQLite's count of the memory it holds takes one process-wide mutex on every allocation, which
    // the service's threads queued on; nothing here reads it. (Too late once SQLite is in use: then
    // the call is refused and changes nothing.)
    static const int quiet = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)quiet;
    try {
        return std::make_unique<SqliteConnection>(path);
    } catch (const RetryableError& e) {
        throw StoreError(e.what());
    }
}

} // namespace records::sql
