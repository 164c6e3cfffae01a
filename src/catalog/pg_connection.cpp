// The catalog over PostgreSQL, through libpq: a lab's shared server. Each
// statement goes with PQexecParams, its parameters as separate texts, so
// nothing a user typed can change what a statement does.
#include "catalog/sql_connection.h"

#include "catalog/pq_library.h"

namespace quorbit::catalog {
namespace {

// '?' placeholders become PostgreSQL's $1, $2, ... The catalog's own
// statements hold no '?' inside quoted text.
std::string Numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PgConnection : public SqlConnection {
public:
    PgConnection(const PqLibrary& pq, PGconn* conn) : pq_(pq), conn_(conn) {}
    ~PgConnection() override { pq_.finish(conn_); }

    bool Execute(std::string_view sql, std::span<const SqlValue> params,
                 std::vector<SqlRow>* rows) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                values[i] = texts[i].c_str();
            } else if (const auto* s = std::get_if<std::string>(&params[i])) {
                values[i] = s->c_str();
            }
        }
        const std::string text = Numbered(sql);
        PGresult* res = pq_.execParams(conn_, text.c_str(), static_cast<int>(values.size()),
                                       nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = pq_.resultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            error_ = pq_.errorMessage(conn_);
            while (!error_.empty() && (error_.back() == '\n' || error_.back() == ' '))
                error_.pop_back();
            pq_.clear(res);
            return false;
        }
        if (rows && status == PGRES_TUPLES_OK) {
            const int n = pq_.ntuples(res), m = pq_.nfields(res);
            for (int r = 0; r < n; ++r) {
                SqlRow row;
                for (int c = 0; c < m; ++c) {
                    if (pq_.getisnull(res, r, c))
                        row.emplace_back(std::nullopt);
                    else
                        row.emplace_back(
                            std::string(pq_.getvalue(res, r, c),
                                        static_cast<std::size_t>(pq_.getlength(res, r, c))));
                }
                rows->push_back(std::move(row));
            }
        }
        pq_.clear(res);
        return true;
    }
    bool BeginWrite() override { return Exec("BEGIN", {}); }
    bool LockSchema() override {
        // One lock number for the catalog's schema, held to the commit.
        return Exec("SELECT pg_advisory_xact_lock(7130313)", {});
    }
    std::string_view Backend() const override { return "postgresql"; }
    const std::string& error() const override { return error_; }

private:
    const PqLibrary& pq_;
    PGconn* conn_;
    std::string error_;
};

// libpq's notices (a table that already exists, ...) are not the user's
// concern; they would land on the standard error stream.
void IgnoreNotice(void*, const char*) {}

} // namespace

std::unique_ptr<SqlConnection>
OpenPostgres(const std::vector<std::pair<std::string, std::string>>& options, std::string& error) {
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : options) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    const PqLibrary* pq = Pq(error);
    if (!pq)
        return nullptr;
    PGconn* conn = pq->connectdbParams(keys.data(), values.data(), 0);
    if (!conn) {
        error = "out of memory";
        return nullptr;
    }
    if (pq->status(conn) != CONNECTION_OK) {
        error = pq->errorMessage(conn);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        pq->finish(conn);
        return nullptr;
    }
    pq->setNoticeProcessor(conn, IgnoreNotice, nullptr);
    return std::make_unique<PgConnection>(*pq, conn);
}

} // namespace quorbit::catalog
