// quorbit-catalog: the catalog of runs and files on the command line. It
// reads the catalog the program writes (the environment's QUORBIT_CATALOG,
// else the settings file's [Catalog] Connection, else the SQLite file in
// the user's data folder), adds the DAT files found under a folder, and
// reports files that moved or changed. Exit status: 0 done, 1 refused (bad
// arguments, no such run, a connection string that holds a password), 2 the
// catalog cannot be used or the output cannot be written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/catalog_location.h"
#include "catalog/catalog_text.h"
#include "catalog/file_index.h"

namespace {

using namespace quorbit::catalog;

constexpr const char* kUsage =
    "usage: quorbit-catalog [--catalog WHERE] [--settings FILE] COMMAND\n"
    "  list [TEXT] [--kind KIND] [--since DATE] [--until DATE] [--format table|csv|json]\n"
    "                 runs and files, newest first; TEXT matches chip, circuit,\n"
    "                 comment, operator and file name; DATE is YYYY-MM-DD\n"
    "  show RUN       one run or file (its id or the beginning of it)\n"
    "  index FOLDER   add the DAT files under FOLDER not yet in the catalog\n"
    "  check          report the catalog's files that moved or changed\n"
    "WHERE is a SQLite file or a PostgreSQL connection string (no password:\n"
    "libpq reads it from ~/.pgpass or the service file).\n";

int Refuse(const std::string& why) {
    std::fprintf(stderr, "quorbit-catalog: %s\n", why.c_str());
    return 1;
}

int Unusable(const std::string& why) {
    std::fprintf(stderr, "quorbit-catalog: the catalog cannot be used: %s\n", why.c_str());
    return 2;
}

std::string Csv(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

constexpr Column kListed[] = {Column::Date, Column::Kind,  Column::Status, Column::Operator,
                              Column::Chip, Column::Circuit, Column::Points, Column::Curves,
                              Column::Path, Column::Comment};

void PrintList(const std::vector<Entry>& entries, const std::string& format) {
    if (format == "csv") {
        std::printf("type,id");
        for (Column c : kListed)
            std::printf(",%s", ColumnTitle(c));
        std::printf("\n");
        for (const Entry& e : entries) {
            std::printf("%s,%s", e.type.c_str(), Csv(e.id).c_str());
            for (Column c : kListed)
                std::printf(",%s", Csv(ColumnText(e, c)).c_str());
            std::printf("\n");
        }
        return;
    }
    if (format == "json") {
        std::printf("[");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            std::printf("%s\n  {\"type\": %s, \"id\": %s, \"time\": %lld", i ? "," : "",
                        Json(e.type).c_str(), Json(e.id).c_str(),
                        static_cast<long long>(e.when));
            for (Column c : kListed) {
                std::string name = c == Column::Path ? "path" : ColumnTitle(c);
                for (char& ch : name)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (c == Column::Points || c == Column::Curves)
                    std::printf(", \"%s\": %s", name.c_str(), ColumnText(e, c).c_str());
                else
                    std::printf(", \"%s\": %s", name.c_str(), Json(ColumnText(e, c)).c_str());
            }
            std::printf("}");
        }
        std::printf("%s]\n", entries.empty() ? "" : "\n");
        return;
    }
    // A table for people: the id's first twelve characters are enough to
    // name a run to show.
    std::printf("%-12s  %-16s  %-20s  %-11s  %-12s  %-12s  %-12s  %7s  %s\n", "ID", "DATE", "KIND",
                "STATUS", "OPERATOR", "CHIP", "CIRCUIT", "POINTS", "FILE");
    for (const Entry& e : entries)
        std::printf("%-12.12s  %-16s  %-20.20s  %-11.11s  %-12.12s  %-12.12s  %-12.12s  %7lld  %s\n",
                    e.id.c_str(), FormatTime(e.when).c_str(), e.kind.c_str(), e.status.c_str(),
                    e.operatorName.c_str(), e.chip.c_str(), e.circuit.c_str(),
                    static_cast<long long>(e.points), e.path.c_str());
}

std::string DefaultSettingsPath() {
    // The program's default: kyn.ini beside it.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : (self.parent_path() / "kyn.ini").string();
}

int Run(int argc, char** argv);

} // namespace

// What was printed must also have reached its file or pipe: a list cut short
// by a full disk is no success.
int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        std::fprintf(stderr, "quorbit-catalog: the standard output cannot be written: %s\n",
                     std::strerror(errno));
        return 2;
    }
    return status;
}

namespace {

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string where, settings, command;
    bool whereGiven = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "--catalog" || a == "--settings") && i + 1 < args.size()) {
            (a == "--catalog" ? where : settings) = args[++i];
            whereGiven = whereGiven || a == "--catalog";
        } else if (command.empty() && !a.empty() && a[0] != '-') {
            command = a;
        } else {
            rest.push_back(a);
        }
    }
    if (command.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    // The command's own arguments, checked before the catalog is opened.
    Filter filter;
    std::string format = "table", target;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        const bool hasValue = i + 1 < rest.size();
        if (command == "list" && a == "--kind" && hasValue) {
            filter.kind = rest[++i];
        } else if (command == "list" && (a == "--since" || a == "--until") && hasValue) {
            const auto t = ParseDate(rest[++i], a == "--until");
            if (!t)
                return Refuse("not a date (YYYY-MM-DD): " + rest[i]);
            (a == "--since" ? filter.since : filter.until) = *t;
        } else if (command == "list" && a == "--format" && hasValue) {
            format = rest[++i];
            if (format != "table" && format != "csv" && format != "json")
                return Refuse("unknown format: " + format + " (table, csv or json)");
        } else if (!a.empty() && a[0] == '-') {
            return Refuse("unknown option for " + command + ": " + a);
        } else if (target.empty() && command != "check") {
            target = a;
        } else {
            return Refuse("too many arguments for " + command);
        }
    }
    if (command == "list")
        filter.text = target;
    else if ((command == "show" || command == "index") && target.empty())
        return Refuse(command + " needs " + (command == "show" ? "a run" : "a folder"));
    else if (command != "show" && command != "index" && command != "check")
        return Refuse("unknown command: " + command);

    if (!whereGiven)
        where = CatalogSetting(settings.empty() ? DefaultSettingsPath() : settings);
    CatalogLocation location;
    std::string error;
    if (!ResolveCatalogLocation(where, location, error))
        return Refuse(error);
    std::unique_ptr<Catalog> catalog = Catalog::Open(location, error);
    if (!catalog)
        return Unusable(error);

    if (command == "list") {
        std::vector<Entry> entries;
        if (!catalog->List(filter, entries))
            return Unusable(catalog->error());
        PrintList(entries, format);
        return 0;
    }
    if (command == "show") {
        Detail d;
        if (!catalog->Show(target, d))
            return catalog->error().empty() ? Refuse("no single run or file " + target)
                                            : Unusable(catalog->error());
        const Entry& e = d.entry;
        std::printf("%s %s\n", e.type.c_str(), e.id.c_str());
        for (Column c : kListed)
            std::printf("%-10s %s\n", ColumnTitle(c), ColumnText(e, c).c_str());
        for (const auto& [k, v] : d.fields)
            std::printf("%-10s %s\n", k.c_str(), v.c_str());
        for (const auto& [k, v] : d.analysis)
            std::printf("analysis   %s = %s\n", k.c_str(), v.c_str());
        std::printf("\n%s", d.settings.c_str());
        if (!d.settings.empty() && d.settings.back() != '\n')
            std::printf("\n");
        return 0;
    }
    if (command == "index") {
        std::error_code ec;
        if (!std::filesystem::is_directory(target, ec))
            return Refuse("not a folder: " + target);
        IndexResult result;
        const char* user = std::getenv("USER");
        if (!IndexFolder(*catalog, target, user ? user : "", result, error))
            return Unusable(error);
        std::printf("%zu DAT files found, %zu added, %zu already in the catalog, %zu unreadable\n",
                    result.found, result.added, result.skipped, result.unreadable);
        return 0;
    }
    std::vector<FileState> states;
    if (!CheckFiles(*catalog, states, error))
        return Unusable(error);
    std::size_t moved = 0, changed = 0;
    for (const FileState& s : states) {
        if (s.state == FileState::State::Moved) {
            ++moved;
            std::printf("moved    %s\n", s.file.path.c_str());
        } else if (s.state == FileState::State::Changed) {
            ++changed;
            std::printf("changed  %s\n", s.file.path.c_str());
        }
    }
    std::printf("%zu files checked, %zu moved, %zu changed\n", states.size(), moved, changed);
    return 0;
}

} // namespace
