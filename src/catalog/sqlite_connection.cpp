// The catalog over SQLite: one file per machine, in WAL mode so that
// readers never block the writer, with a busy timeout so that two programs
// writing at once wait for each other instead of failing.
#include "catalog/sql_connection.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace quorbit::catalog {
namespace {

class SqliteConnection : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    bool Execute(std::string_view sql, std::span<const SqlValue> params,
                 std::vector<SqlRow>* rows) override {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK)
            return Fail();
        int index = 1;
        for (const SqlValue& v : params) {
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&v))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else if (const auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()),
                                       SQLITE_STATIC);
            else
                rc = sqlite3_bind_null(stmt, index);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                return Fail();
            }
            ++index;
        }
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                sqlite3_finalize(stmt);
                return Fail();
            }
            if (!rows)
                continue;
            SqlRow row;
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                if (text)
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                else
                    row.emplace_back(std::nullopt);
            }
            rows->push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return true;
    }
    bool BeginWrite() override { return Exec("BEGIN IMMEDIATE", {}); }
    bool LockSchema() override { return true; } // BEGIN IMMEDIATE already serialises
    std::string_view Backend() const override { return "sqlite"; }
    const std::string& error() const override { return error_; }

private:
    bool Fail() {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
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
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        error = path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    auto connection = std::make_unique<SqliteConnection>(db);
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
