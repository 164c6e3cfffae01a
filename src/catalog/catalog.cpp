/*
 * Turns records into rows of an SQL catalog and reads them back as list entries, details and file
 * lists. Open makes the connection and brings the schema up to date before handing the catalog
 * out; the other methods rely on those tables. Write sends each record through WriteOne inside one
 * transaction, while List and Show build their SELECTs from shared column lists whose order
 * ToEntry depends on. A statement that makes a method fail ends in Fail, which keeps the message
 * and rolls back.
 */
#include "catalog/catalog.h"

#include <sys/random.h>

#include <array>
#include <charconv>
#include <cstdio>

namespace quorbit::catalog {
namespace {

// Each schema version's statements, applied in order to a catalog that is
// older. The types are those SQLite and PostgreSQL share.
constexpr std::array<const char*, 7> kVersion1{
    "CREATE TABLE IF NOT EXISTS runs ("
    " id TEXT PRIMARY KEY, kind TEXT, status TEXT, started BIGINT, ended BIGINT,"
    " operator TEXT, host TEXT, driver TEXT, boards TEXT, chip TEXT, circuit TEXT,"
    " graph TEXT, comment TEXT, settings TEXT, points BIGINT, curves BIGINT,"
    " failures TEXT, failure_count BIGINT, saved INTEGER NOT NULL DEFAULT 0, path TEXT)",
    "CREATE TABLE IF NOT EXISTS files ("
    " id TEXT PRIMARY KEY, run_id TEXT, path TEXT, size BIGINT, checksum TEXT, mtime BIGINT,"
    " date BIGINT, chip TEXT, circuit TEXT, comment TEXT, designer TEXT, graph TEXT,"
    " curves BIGINT, points BIGINT, info TEXT, first_seen BIGINT)",
    "CREATE TABLE IF NOT EXISTS file_events ("
    " id TEXT PRIMARY KEY, file_id TEXT NOT NULL, event TEXT, at BIGINT, operator TEXT,"
    " host TEXT)",
    "CREATE TABLE IF NOT EXISTS analysis ("
    " run_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT, PRIMARY KEY (run_id, key))",
    "CREATE INDEX IF NOT EXISTS runs_ended ON runs (ended)",
    "CREATE INDEX IF NOT EXISTS files_checksum ON files (checksum)",
    "CREATE INDEX IF NOT EXISTS file_events_file ON file_events (file_id)",
};

// Get returns a reference, so a missing field needs a string that outlives the call.
const std::string kEmpty;

SqlValue Text(const Record& r, const char* name) {
    return r.Get(name);
}

// A count or a time; a field that is missing or not a number is NULL.
SqlValue Number(const Record& r, const char* name) {
    const std::string& s = r.Get(name);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The parse has to end at the last character, so "12" is stored as 12 while "12x", " 12" and a
    // value beyond 64 bits become NULL.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::monostate{};
    return n;
}

// NULL and text without a leading number both read as 0; trailing characters are ignored here,
// unlike in Number.
std::int64_t ToInt(const std::optional<std::string>& s) {
    std::int64_t n = 0;
    if (s)
        std::from_chars(s->data(), s->data() + s->size(), n);
    return n;
}

std::string ToText(const std::optional<std::string>& s) {
    return s ? *s : std::string();
}

// A LIKE pattern that matches the text anywhere, its own % and _ taken
// literally.
std::string Contains(const std::string& text) {
    // "50%_A" becomes "%50\%\_a%". Only A to Z are lowered, to match the lower() around the
    // columns, and the queries name the backslash as their ESCAPE character.
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return out + "%";
}

// Both lists must have the same twelve columns in the same order: List joins them with UNION ALL,
// ToEntry reads them by position, and Show counts its extra columns from index 12.
constexpr const char* kRunColumns =
    "'run', id, kind, status, ended, operator, chip, circuit, comment, path, points, curves";
constexpr const char* kFileColumns =
    "'file', id, graph, 'file', date, designer, chip, circuit, comment, path, points, curves";

Entry ToEntry(const SqlRow& row) {
    Entry e;
    e.type = ToText(row[0]);
    e.id = ToText(row[1]);
    e.kind = ToText(row[2]);
    e.status = ToText(row[3]);
    e.when = ToInt(row[4]);
    e.operatorName = ToText(row[5]);
    e.chip = ToText(row[6]);
    e.circuit = ToText(row[7]);
    e.comment = ToText(row[8]);
    e.path = ToText(row[9]);
    e.points = ToInt(row[10]);
    e.curves = ToInt(row[11]);
    return e;
}

// The WHERE clause of one side of the list, with its parameters.
std::string Where(const Filter& f, const char* when, const char* kind, const char* person,
                  std::vector<SqlValue>& params) {
    // The column names are pasted into the SQL, so callers pass fixed ones; what the user typed
    // goes through params, appended in the order of the question marks.
    std::string sql;
    auto add = [&sql](const std::string& clause) {
        sql += sql.empty() ? " WHERE " : " AND ";
        sql += clause;
    };
    if (!f.text.empty()) {
        const std::string like = Contains(f.text);
        add(std::string("(lower(chip) LIKE ? ESCAPE '\\' OR lower(circuit) LIKE ? ESCAPE '\\'"
                        " OR lower(comment) LIKE ? ESCAPE '\\' OR lower(") +
            person + ") LIKE ? ESCAPE '\\' OR lower(path) LIKE ? ESCAPE '\\')");
        for (int i = 0; i < 5; ++i)
            params.emplace_back(like);
    }
    if (!f.kind.empty()) {
        add(std::string("lower(") + kind + ") LIKE ? ESCAPE '\\'");
        params.emplace_back(Contains(f.kind));
    }
    if (f.since) {
        add(std::string(when) + " >= ?");
        params.emplace_back(*f.since);
    }
    if (f.until) {
        add(std::string(when) + " <= ?");
        params.emplace_back(*f.until);
    }
    return sql;
}

} // namespace

const std::string& Record::Get(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? kEmpty : it->second;
}

std::string NewId(std::string_view prefix) {
    std::array<unsigned char, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may return fewer bytes than asked, or fail when a signal interrupts it; the
        // loop then asks for the rest, so the id is made from all 16 bytes.
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    std::string id(prefix);
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        id += hex;
    }
    return id;
}

Catalog::Catalog(std::unique_ptr<SqlConnection> connection) : db_(std::move(connection)) {}

std::unique_ptr<Catalog> Catalog::Open(const CatalogLocation& where, std::string& error,
                                       const SqliteOptions& sqlite) {
    std::unique_ptr<SqlConnection> connection =
        where.backend == CatalogLocation::Backend::Sqlite ? OpenSqlite(where.sqlitePath, sqlite, error)
                                                          : OpenPostgres(where.postgres, error);
    if (!connection)
        return nullptr;
    auto catalog = std::make_unique<Catalog>(std::move(connection));
    if (!catalog->EnsureSchema()) {
        error = where.shown + ": " + catalog->error();
        return nullptr;
    }
    return catalog;
}

bool Catalog::Fail() {
    // Copied before the ROLLBACK, which runs on the same connection and may replace its error.
    // Reads come here without a transaction of their own, so the result of the ROLLBACK is
    // ignored.
    error_ = db_->error();
    (void)db_->Exec("ROLLBACK", {});
    return false;
}

bool Catalog::EnsureSchema() {
    auto version = [this](int& v) {
        std::vector<SqlRow> rows;
        // On a new catalog the table is missing and this fails; on an empty table max() gives one
        // row holding NULL, which ToInt turns into version 0.
        if (!db_->Exec("SELECT max(version) FROM schema_version", {}, &rows))
            return false;
        v = rows.empty() ? 0 : static_cast<int>(ToInt(rows[0][0]));
        return true;
    };
    int current = 0;
    // First look without a lock, so a current catalog is not written to. A failed read is no error
    // yet but leads to the creation below. A version above kSchemaVersion is accepted.
    if (version(current) && current >= kSchemaVersion)
        return true;
    if (!db_->BeginWrite())
        return Fail();
    // The version is read again under the lock, because another program may have created the
    // schema since the first look; this one then reads 1 and skips the statements below.
    if (!db_->LockSchema() ||
        !db_->Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", {}) ||
        !version(current))
        return Fail();
    if (current < 1) {
        for (const char* statement : kVersion1)
            if (!db_->Exec(statement, {}))
                return Fail();
        if (!db_->Exec("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{1}}))
            return Fail();
    }
    if (!db_->Exec("COMMIT", {}))
        return Fail();
    return true;
}

bool Catalog::WriteOne(const Record& r) {
    if (r.kind == "run") {
        return db_->Exec(
            "INSERT INTO runs (id, kind, status, started, ended, operator, host, driver, boards,"
            " chip, circuit, graph, comment, settings, points, curves, failures, failure_count)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
            " ON CONFLICT (id) DO NOTHING",
            {Text(r, "id"), Text(r, "kind"), Text(r, "status"), Number(r, "started"),
             Number(r, "ended"), Text(r, "operator"), Text(r, "host"), Text(r, "driver"),
             Text(r, "boards"), Text(r, "chip"), Text(r, "circuit"), Text(r, "graph"),
             Text(r, "comment"), Text(r, "settings"), Number(r, "points"), Number(r, "curves"),
             Text(r, "failures"), Number(r, "failure_count")});
    }
    // An interrupted run turns recovered and an ended one keeps its status. An unknown id updates
    // no row and still succeeds, so the run's own record has to be written first.
    if (r.kind == "run_saved") {
        return db_->Exec("UPDATE runs SET saved = 1, path = ?, status = CASE WHEN status ="
                         " 'interrupted' THEN 'recovered' ELSE status END WHERE id = ?",
                         {Text(r, "path"), Text(r, "id")});
    }
    if (r.kind == "file") {
        // The file row is the path with its contents; a file saved again
        // after a change is a new row, an Open of the same bytes is not.
        const std::string& runId = r.Get("run_id");
        // Inserts the row if it is new, gives a known row its run if it had none, then logs the
        // event; a second record with the same id thus mostly adds an event. An empty run_id goes
        // in as NULL, because the update here and List both test for NULL.
        return db_->Exec(
                   "INSERT INTO files (id, run_id, path, size, checksum, mtime, date, chip,"
                   " circuit, comment, designer, graph, curves, points, info, first_seen)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT (id) DO NOTHING",
                   {Text(r, "id"), runId.empty() ? SqlValue{} : SqlValue{runId}, Text(r, "path"),
                    Number(r, "size"), Text(r, "checksum"), Number(r, "mtime"), Number(r, "date"),
                    Text(r, "chip"), Text(r, "circuit"), Text(r, "comment"), Text(r, "designer"),
                    Text(r, "graph"), Number(r, "curves"), Number(r, "points"), Text(r, "info"),
                    Number(r, "at")}) &&
               (runId.empty() ||
                db_->Exec("UPDATE files SET run_id = ? WHERE id = ? AND run_id IS NULL",
                          {runId, Text(r, "id")})) &&
               db_->Exec("INSERT INTO file_events (id, file_id, event, at, operator, host)"
                         " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING",
                         {Text(r, "event_id"), Text(r, "id"), Text(r, "event"), Number(r, "at"),
                          Text(r, "operator"), Text(r, "host")});
    }
    if (r.kind == "analysis") {
        // The one insert that overwrites: analysing a run again replaces the value under the same
        // key instead of adding a row.
        return db_->Exec("INSERT INTO analysis (run_id, key, value) VALUES (?, ?, ?)"
                         " ON CONFLICT (run_id, key) DO UPDATE SET value = excluded.value",
                         {Text(r, "run_id"), Text(r, "key"), Text(r, "value")});
    }
    // A kind this program does not know (a queue from a newer one): kept
    // out, never guessed at.
    return true;
}

bool Catalog::Write(std::span<const Record> records) {
    if (records.empty())
        return true;
    if (!db_->BeginWrite())
        return Fail();
    for (const Record& r : records)
        if (!WriteOne(r))
            return Fail();
    if (!db_->Exec("COMMIT", {}))
        return Fail();
    return true;
}

bool Catalog::List(const Filter& filter, std::vector<Entry>& out) {
    std::vector<SqlValue> params;
    std::string sql = std::string("SELECT ") + kRunColumns + " FROM runs" +
                      Where(filter, "ended", "kind", "operator", params);
    // Appends to the same params after the runs' values, so the runs clause has to come first in
    // the SQL text as well.
    std::string files = Where(filter, "date", "graph", "designer", params);
    files += files.empty() ? " WHERE " : " AND ";
    // A file made by a run of the catalog is shown through that run only. NULL needs its own test,
    // since NULL NOT IN a non-empty list is not true.
    files += "(run_id IS NULL OR run_id NOT IN (SELECT id FROM runs))";
    // ORDER BY counts columns: 5 is the run's end or the picture date, 2 the id, which settles
    // equal times.
    sql += std::string(" UNION ALL SELECT ") + kFileColumns + " FROM files" + files +
           " ORDER BY 5 DESC, 2";
    std::vector<SqlRow> rows;
    if (!db_->Exec(sql, params, &rows))
        return Fail();
    // Cleared only after the query succeeded; on failure the caller's rows stay as they were.
    out.clear();
    for (const SqlRow& row : rows)
        out.push_back(ToEntry(row));
    return true;
}

bool Catalog::Show(const std::string& id, Detail& out) {
    // A false result with an empty error_ tells the caller that no row, or more than one, matched,
    // so an earlier message must not linger.
    error_.clear();
    std::vector<SqlValue> params{Contains(id).substr(1)};
    // The beginning of an id: the pattern without its leading %.
    std::vector<SqlRow> rows;
    if (!db_->Exec(std::string("SELECT ") + kRunColumns +
                       ", started, host, driver, boards, graph, failures, failure_count, saved,"
                       " settings FROM runs WHERE lower(id) LIKE ? ESCAPE '\\'",
                   params, &rows))
        return Fail();
    if (rows.size() == 1) {
        const SqlRow& row = rows[0];
        out = Detail{};
        out.entry = ToEntry(row);
        // Must follow the order of the columns added after kRunColumns: started is at index 12,
        // saved at 19, and settings at 20 is read on its own.
        const char* names[] = {"started", "host", "driver", "boards", "graph", "failures",
                               "failure_count", "saved"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            out.fields.emplace_back(names[i], ToText(row[12 + i]));
        out.settings = ToText(row[20]);
        std::vector<SqlRow> analysis;
        if (!db_->Exec("SELECT key, value FROM analysis WHERE run_id = ? ORDER BY key",
                       {out.entry.id}, &analysis))
            return Fail();
        for (const SqlRow& a : analysis)
            out.analysis.emplace_back(ToText(a[0]), ToText(a[1]));
        std::vector<SqlRow> file;
        // A run's path can have several file rows if it was saved again with other contents; the
        // newest gives the checksum. Without one, checksum stays empty and size -1.
        if (!db_->Exec("SELECT checksum, size FROM files WHERE run_id = ? AND path = ?"
                       " ORDER BY first_seen DESC",
                       {out.entry.id, out.entry.path}, &file))
            return Fail();
        if (!file.empty()) {
            out.checksum = ToText(file[0][0]);
            out.size = ToInt(file[0][1]);
        }
        return true;
    }
    // Several runs share this beginning, so it is ambiguous and the files are not searched; a
    // single matching run likewise wins over any file.
    if (!rows.empty())
        return false;
    if (!db_->Exec(std::string("SELECT ") + kFileColumns +
                       ", checksum, size, mtime, run_id, info FROM files"
                       " WHERE lower(id) LIKE ? ESCAPE '\\'",
                   params, &rows))
        return Fail();
    if (rows.size() != 1)
        return false;
    const SqlRow& row = rows[0];
    out = Detail{};
    out.entry = ToEntry(row);
    out.checksum = ToText(row[12]);
    out.size = ToInt(row[13]);
    out.fields.emplace_back("checksum", out.checksum);
    out.fields.emplace_back("size", ToText(row[13]));
    out.fields.emplace_back("mtime", ToText(row[14]));
    out.fields.emplace_back("run", ToText(row[15]));
    out.settings = ToText(row[16]);
    return true;
}

bool Catalog::Checksums(std::unordered_set<std::string>& out) {
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT DISTINCT checksum FROM files", {}, &rows))
        return Fail();
    // Adds to what the set already holds; a NULL checksum goes in as an empty string.
    for (const SqlRow& row : rows)
        out.insert(ToText(row[0]));
    return true;
}

bool Catalog::Files(std::vector<KnownFile>& out) {
    std::vector<SqlRow> rows;
    if (!db_->Exec("SELECT id, path, checksum, size, mtime FROM files ORDER BY path", {}, &rows))
        return Fail();
    out.clear();
    for (const SqlRow& row : rows)
        out.push_back({ToText(row[0]), ToText(row[1]), ToText(row[2]), ToInt(row[3]),
                       ToInt(row[4])});
    return true;
}

} // namespace quorbit::catalog
