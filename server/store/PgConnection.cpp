// The shared backend: PostgreSQL, for several services and verifiers on several machines. Claims
// lock the claimed row and skip rows other verifiers hold, so two verifiers never wait on each other
// nor take the same run.
#include <pqxx/pqxx>

#include <ctime>

#include "server/store/SqlConnection.h"
#include "server/store/Store.h"

namespace records::sql {
namespace {

// The number only has to be the same in each service: one using another key would not wait for the
// rest.
constexpr long kMigrationLock = 0x71756d72; // any services opening one database migrate it one at a time
constexpr pqxx::oid kByteaOid = 17;

// Writes bytes in PostgreSQL's hex input form, so 00 ff becomes \x00ff. Parameters travel as C
// strings, and a raw zero byte would end one early.
std::string hexBytea(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    // unsigned matters: where char is signed, 0xff >> 4 would be -1 and index before the table.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// One connection with at most one transaction. query() and commit() use work_ directly, so begin()
// must have succeeded first.
class PgConnection final : public SqlConnection {
public:
    explicit PgConnection(std::string url) : url_(std::move(url)) {
        guard("cannot open", [&] {
            connect();
            migrate();
        });
    }

    void begin(bool) override {
        guard("cannot begin", [&] {
            // guard() drops a broken connection, and it is made again here, where no transaction
            // is under way that could lose statements.
            if (!conn_ || !conn_->is_open()) connect();
            // libpqxx allows one such transaction per connection, so the previous one must have
            // ended in commit() or rollback().
            work_ = std::make_unique<pqxx::work>(*conn_);
        });
    }

    void commit() override {
        // A connection lost in the middle of COMMIT leaves the outcome unknown: never retried.
        try {
            // Not run through guard(), which would report a lost connection as a RetryableError
            // and invite a second run of work that may have been committed.
            work_->commit();
            work_.reset();
        } catch (const std::exception& e) {
            work_.reset();
            throw StoreError(std::string("records store: PostgreSQL: cannot commit: ") + e.what());
        }
    }

    void rollback() noexcept override {
        try {
            // Does nothing without a transaction. abort() may throw on a dead connection, and the
            // function is noexcept, so the error is swallowed.
            if (work_) work_->abort();
        } catch (...) {
        }
        work_.reset();
    }

    Rows query(Stmt stmt, const std::vector<Value>& params) override {
        return guard(stmtName(stmt), [&] {
            // Sized in full beforehand: growing the vector would move the strings and leave the
            // stored c_str() pointers dangling.
            std::vector<std::string> texts(params.size());
            std::vector<const char*> pointers(params.size(), nullptr);
            for (size_t i = 0; i < params.size(); ++i) {
                const Value& v = params[i];
                // The pointer stays nullptr, which is sent as SQL NULL; an empty string is a
                // different value.
                if (v.isNull()) continue;
                texts[i] = v.kind == Value::Kind::Int ? std::to_string(v.i)
                         : v.kind == Value::Kind::Blob ? hexBytea(v.s)
                                                       : v.s;
                pointers[i] = texts[i].c_str();
            }
            const pqxx::result result =
                work_->exec_prepared(stmtName(stmt), pqxx::prepare::make_dynamic_params(pointers));
            return rowsOf(result);
        });
    }

private:
    static Rows rowsOf(const pqxx::result& result) {
        Rows rows;
        rows.reserve(result.size());
        const auto columns = result.columns();
        for (const auto& r : result) {
            Row row(columns);
            for (pqxx::row::size_type c = 0; c < columns; ++c) {
                if (r[c].is_null()) continue;
                // Only bytea is decoded. Other types keep the server's text, so a BIGINT 42
                // arrives as the text "42".
                if (result.column_type(c) == kByteaOid)
                    row[c] = Value::blob(pqxx::binarystring(r[c]).str());
                else
                    row[c] = Value::text(r[c].c_str());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void connect() {
        // The transaction refers to the connection, so it has to be destroyed first.
        work_.reset();
        conn_.reset();
        conn_ = std::make_unique<pqxx::connection>(url_);
        // Prepared statements belong to a session, so each new connection prepares the full set
        // under the names query() uses.
        for (size_t i = 0; i < size_t(Stmt::Count_); ++i)
            conn_->prepare(stmtName(Stmt(i)), sqlText(Stmt(i), Dialect::Postgres));
    }

    void migrate() {
        const auto& all = migrations(Dialect::Postgres);
        // One transaction holds the lock, the schema changes and the version rows: a failure
        // undoes them together, and the lock is released when it ends.
        pqxx::work w(*conn_);
        w.exec("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")");
        w.exec(schemaVersionTable());
        // Read only after the lock is held, so a service that waited sees what the other one
        // applied. A new table gives 0.
        const auto version = w.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version")[0][0].as<long>();
        if (version > long(all.size()))
            throw StoreError("records store: PostgreSQL database has schema version " + std::to_string(version) +
                             ", newer than this service's " + std::to_string(all.size()));
        // version is also the index of the next migration: at version 1 of 3, all[1] and all[2]
        // run and are recorded as 2 and 3.
        for (long v = version; v < long(all.size()); ++v) {
            for (const auto& statement : all[size_t(v)]) w.exec(statement);
            w.exec_params("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)", v + 1,
                          long(std::time(nullptr)));
        }
        w.commit();
    }

    // Lost connections and deadlocks are worth another try (the connection is made again at the next
    // begin); the rest is the store's failure. The URL never goes into a message: it may hold a password.
    template <typename F>
    auto guard(const char* what, F&& body) -> decltype(body()) {
        try {
            return body();
        } catch (const StoreError&) {
            // Passed on unchanged, so the schema version message from migrate() isn't wrapped a
            // second time.
            throw;
        } catch (const pqxx::broken_connection&) {
            work_.reset();
            conn_.reset();
            throw RetryableError(std::string("records store: PostgreSQL: connection lost: ") + what);
        } catch (const pqxx::transaction_rollback& e) {
            // The connection is kept in this case; work_ stays set until the caller's rollback().
            throw RetryableError(std::string("records store: PostgreSQL: ") + what + ": " + e.what());
        } catch (const std::exception& e) {
            throw StoreError(std::string("records store: PostgreSQL: ") + what + ": " + e.what());
        }
    }

    std::string url_;
    std::unique_ptr<pqxx::connection> conn_;
    // Declared after conn_ so that it is destroyed before it.
    std::unique_ptr<pqxx::work> work_;
};

} // namespace

std::unique_ptr<SqlConnection> openPostgres(const std::string& url) {
    try {
        return std::make_unique<PgConnection>(url);
    } catch (const RetryableError& e) {
        // A connection lost while opening is final for the caller, so the retryable kind is turned
        // into a plain StoreError.
        throw StoreError(e.what());
    }
}

} // namespace records::sql
