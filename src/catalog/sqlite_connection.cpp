// The catalog over SQLite: one file per machine, in WAL mode so that
// readers never block the writer, with a busy timeout so that two programs
// writing at once wait for each other instead of failing.
#include "catalog/sql_connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "catalog/system_library.h"

namespace quorbit::catalog {
namespace {

// The functions of SQLite the catalog calls, bound when the library is
// opened (at the first catalog opened, on the catalog's thread).
struct SqliteLibrary {
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_errstr) errstr;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_finalize) finalize;
};

void BindSqlite(SymbolBinder& bind, SqliteLibrary& l) {
    bind(l.open_v2, "sqlite3_open_v2");
    bind(l.close_v2, "sqlite3_close_v2");
    bind(l.busy_timeout, "sqlite3_busy_timeout");
    bind(l.errmsg, "sqlite3_errmsg");
    bind(l.errstr, "sqlite3_errstr");
    bind(l.prepare_v2, "sqlite3_prepare_v2");
    bind(l.bind_int64, "sqlite3_bind_int64");
    bind(l.bind_text, "sqlite3_bind_text");
    bind(l.bind_null, "sqlite3_bind_null");
    bind(l.step, "sqlite3_step");
    bind(l.column_count, "sqlite3_column_count");
    bind(l.column_text, "sqlite3_column_text");
    bind(l.column_bytes, "sqlite3_column_bytes");
    bind(l.finalize, "sqlite3_finalize");
}

// The library, opened by the first caller; null, with `error` saying why,
// when it cannot be opened or lacks a function.
const SqliteLibrary* Sqlite(std::string& error) {
    static const BoundLibrary<SqliteLibrary> bound = BindLibrary<SqliteLibrary>(
        "libsqlite3.so.0", "The SQLite library", "libsqlite3-0", BindSqlite);
    return bound.Get(error);
}

class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(const SqliteLibrary& sql, sqlite3* db) : sql_(sql), db_(db) {}
    ~SqliteConnection() override { sql_.close_v2(db_); }

    bool Execute(std::string_view sql, std::span<const SqlValue> params,
                 std::vector<SqlRow>* rows) override {
        sqlite3_stmt* stmt = nullptr;
        if (sql_.prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK)
            return Fail();
        int index = 1;
        for (const SqlValue& v : params) {
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&v))
                rc = sql_.bind_int64(stmt, index, *n);
            else if (const auto* s = std::get_if<std::string>(&v))
                rc = sql_.bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                                    SQLITE_STATIC);
            else
                rc = sql_.bind_null(stmt, index);
            if (rc != SQLITE_OK) {
                sql_.finalize(stmt);
                return Fail();
            }
            ++index;
        }
        for (;;) {
            const int rc = sql_.step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                sql_.finalize(stmt);
                return Fail();
            }
            if (!rows)
                continue;
            SqlRow row;
            const int n = sql_.column_count(stmt);
            for (int c = 0; c < n; ++c) {
                const unsigned char* text = sql_.column_text(stmt, c);
                if (text)
                    row.emplace_back(
                        std::string(reinterpret_cast<const char*>(text),
                                    static_cast<std::size_t>(sql_.column_bytes(stmt, c))));
                else
                    row.emplace_back(std::nullopt);
            }
            rows->push_back(std::move(row));
        }
        sql_.finalize(stmt);
        return true;
    }
    bool BeginWrite() override { return Exec("BEGIN IMMEDIATE", {}); }
    bool LockSchema() override { return true; } // BEGIN IMMEDIATE already serialises
    std::string_view Backend() const override { return "sqlite"; }
    const std::string& error() const override { return error_; }

private:
    bool Fail() {
        error_ = sql_.errmsg(db_);
        return false;
    }
    const SqliteLibrary& sql_;
    sqlite3* db_;
    std::string error_;
};

} // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path, const SqliteOptions& options,
                                          std::string& error) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    const SqliteLibrary* sql = Sqlite(error);
    if (!sql)
        return nullptr;
    sqlite3* db = nullptr;
    const int rc =
        sql->open_v2(path.c_str(), &db,
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": " + (db ? sql->errmsg(db) : sql->errstr(rc));
        sql->close_v2(db);
        return nullptr;
    }
    sql->busy_timeout(db, options.busyTimeoutMs);
    auto connection = std::make_unique<SqliteConnection>(*sql, db);
    // WAL cannot be entered on a file that is read-only; the connection
    // still serves reads, and writes fail (and are queued) one by one.
    std::vector<SqlRow> mode;
    (void)connection->Exec("PRAGMA journal_mode=WAL", {}, &mode);
    (void)connection->Exec("PRAGMA synchronous=NORMAL", {});
    if (options.maxPageCount > 0)
        (void)connection->Exec("PRAGMA max_page_count=" + std::to_string(options.maxPageCount), {});
    // A file that is not a database shows here, not at the first write.
    if (!connection->Exec("SELECT count(*) FROM sqlite_master", {})) {
        error = path + ": " + connection->error();
        return nullptr;
    }
    return connection;
}

} // namespace quorbit::catalog
