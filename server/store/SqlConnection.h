#pragma once
// What the store needs of a database connection: transactions and the prepared statements of
// Sql.h, with parameters and cells as plain values. SqliteConnection and PgConnection implement it;
// SqlStore holds the behaviour, once for both.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/store/Sql.h"

namespace records::sql {

struct Value {
    enum class Kind { Null, Int, Text, Blob } kind = Kind::Null;
    int64_t i = 0;
    std::string s;

    static Value null() { return {}; }
    static Value of(int64_t v) { return {Kind::Int, v, {}}; }
    static Value text(std::string v) { return {Kind::Text, 0, std::move(v)}; }
    static Value blob(std::string v) { return {Kind::Blob, 0, std::move(v)}; }

    bool isNull() const { return kind == Kind::Null; }
    int64_t asInt() const; // a text cell (PostgreSQL answers in text) is parsed
};

using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// Thrown by a connection for a failure worth running the whole transaction again (the database
// busy past its timeout, a deadlock, a connection that came back): SqlStore retries a few times.
struct RetryableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // write: the transaction will write (SQLite takes the write lock at once, so two writers never
    // deadlock on an upgrade).
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual Rows query(Stmt stmt, const std::vector<Value>& params) = 0;
};

// Both throw StoreError when the database cannot be opened or migrated.
std::unique_ptr<SqlConnection> openSqlite(const std::string& path);
std::unique_ptr<SqlConnection> openPostgres(const std::string& url);

} // namespace records::sql
