// The catalog of runs and files: every measurement that ended (or was
// interrupted and later recovered), every DAT file saved, opened or indexed,
// and the analysis results of a run, in one schema that the program creates
// and migrates itself (table schema_version) on SQLite or PostgreSQL.
//
// What is written is a Record: a kind and its named texts. Records carry
// their own ids, made once when the event happens, and every write is an
// insert that leaves an existing row alone (or an update that gives the
// same row again), so a record sent twice - from the queue after a write
// whose answer was lost, from two programs draining one queue - is stored
// once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/catalog_location.h"
#include "catalog/sql_connection.h"

namespace quorbit::catalog {

inline constexpr int kSchemaVersion = 1;

// The kinds of record and their fields (all texts; times are seconds since
// 1970, counts decimal):
//   "run"       id kind status started ended operator host driver boards
//               chip circuit graph comment settings points curves failures
//               failure_count            (status: ended, interrupted)
//   "run_saved" id path                  (an interrupted run becomes recovered)
//   "file"      id run_id path size checksum mtime date chip circuit comment
//               designer graph curves points info event_id event at operator
//               host                     (event: save, open, index)
//   "analysis"  run_id key value
struct Record {
    std::string kind;
    std::map<std::string, std::string> fields;

    const std::string& Get(const std::string& name) const;
};

// A fresh id: a prefix and 32 hexadecimal digits from the system's random
// source.
std::string NewId(std::string_view prefix);

struct Filter {
    std::string text; // in chip, circuit, comment, operator or path
    std::string kind; // part of the kind (a file's graph name)
    std::optional<std::int64_t> since, until; // seconds, both inclusive
};

// A row of the list: a run, or a file that no run of the catalog made.
struct Entry {
    std::string type; // "run" or "file"
    std::string id, kind, status;
    std::int64_t when = 0; // the run's end, the file's picture date
    std::string operatorName, chip, circuit, comment, path;
    std::int64_t points = 0, curves = 0;
};

struct Detail {
    Entry entry;
    // The other columns, in table order, by name.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string settings; // the settings as the info file holds them
    std::vector<std::pair<std::string, std::string>> analysis;
    std::string checksum;
    std::int64_t size = -1;
};

struct KnownFile {
    std::string id, path, checksum;
    std::int64_t size = 0, mtime = 0;
};

class Catalog {
public:
    explicit Catalog(std::unique_ptr<SqlConnection> connection);

    // Opens the catalog at the location and brings its schema up to date;
    // null with `error` set when it cannot be used.
    static std::unique_ptr<Catalog> Open(const CatalogLocation& where, std::string& error,
                                         const SqliteOptions& sqlite = {});

    // Creates or migrates the schema; a catalog already current needs no
    // right beyond reading schema_version.
    bool EnsureSchema();
    // Writes the records in one transaction: all or none.
    bool Write(std::span<const Record> records);

    bool List(const Filter& filter, std::vector<Entry>& out);
    // A run or a file by its id or an unambiguous beginning of it; false
    // with error() empty when there is none (or more than one).
    bool Show(const std::string& id, Detail& out);
    bool Checksums(std::unordered_set<std::string>& out);
    bool Files(std::vector<KnownFile>& out);

    SqlConnection& connection() { return *db_; }
    const std::string& error() const { return error_; }

private:
    bool Fail();
    bool WriteOne(const Record& r);

    std::unique_ptr<SqlConnection> db_;
    std::string error_;
};

} // namespace quorbit::catalog
