// The one thing the catalog needs from a database: run a statement with its
// parameters bound, never pasted into the text, and hand back the rows as
// texts. SQLite and PostgreSQL each implement it; the schema and every
// statement are written once, in the SQL both understand, with '?' for each
// parameter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorbit::catalog {

// A parameter: NULL, a whole number or a text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
// A row of a result: each column as text, none for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs one statement; the rows it returns go into `rows` when given.
    // False, with error() saying why, when the statement failed.
    virtual bool Execute(std::string_view sql, std::span<const SqlValue> params,
                         std::vector<SqlRow>* rows) = 0;
    // Starts a transaction that writes (SQLite takes its write lock at once,
    // so two programs never deadlock upgrading a read lock).
    virtual bool BeginWrite() = 0;
    // Serialises the schema's creation between programs that start at once.
    virtual bool LockSchema() = 0;
    virtual std::string_view Backend() const = 0; // "sqlite" or "postgresql"
    virtual const std::string& error() const = 0;

    bool Exec(std::string_view sql, std::span<const SqlValue> params,
              std::vector<SqlRow>* rows = nullptr) {
        return Execute(sql, params, rows);
    }
    bool Exec(std::string_view sql, std::initializer_list<SqlValue> params,
              std::vector<SqlRow>* rows = nullptr) {
        return Execute(sql, std::span<const SqlValue>(params.begin(), params.size()), rows);
    }
};

struct SqliteOptions {
    int busyTimeoutMs = 10000; // how long a writer waits for another's lock
    // A cap on the file's pages (0: none); how a full disk is shown in tests.
    std::int64_t maxPageCount = 0;
};

// Opens (creating it and its folder when missing) the SQLite file in WAL
// mode; null with `error` set when it cannot be opened.
std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, const SqliteOptions& options,
                                          std::string& error);

// Connects with libpq to the options given as keyword and value pairs
// (already checked: see catalog_location.h); null with `error` set.
std::unique_ptr<SqlConnection>
OpenPostgres(const std::vector<std::pair<std::string, std::string>>& options, std::string& error);

} // namespace quorbit::catalog
