// Where the catalog lives. By default a SQLite file in the user's data
// folder ($XDG_DATA_HOME/quorbit/catalog.sqlite, ~/.local/share when the
// variable is unset). A lab's shared catalog is a PostgreSQL server, named
// by a libpq connection string ("service=lab", "host=db.lab dbname=runs",
// "postgresql://db.lab/runs") in the environment variable QUORBIT_CATALOG
// or in the settings file's [Catalog] Connection; the environment wins. A
// value that is neither a connection string nor empty is the path of a
// SQLite file.
//
// A password never passes through the program: a connection string that
// holds one is refused, and libpq takes it from its password file
// (~/.pgpass) or service file. A server on another machine is reached with
// TLS and its certificate checked against its name (sslmode=verify-full)
// unless the connection string names an sslmode itself; Unix sockets and
// the loopback need no TLS.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorbit::catalog {

inline constexpr const char* kCatalogVariable = "QUORBIT_CATALOG";
inline constexpr const char* kCatalogSection = "Catalog";
inline constexpr const char* kCatalogKey = "Connection";

struct CatalogLocation {
    enum class Backend { Sqlite, Postgres };
    Backend backend = Backend::Sqlite;
    std::string sqlitePath;
    // The connection's keywords and values, checked and completed.
    std::vector<std::pair<std::string, std::string>> postgres;
    // What messages call it: the file's path, or the connection string
    // (which holds no password).
    std::string shown;
    // Where records wait while the catalog cannot be written.
    std::string queuePath;
};

// $XDG_DATA_HOME/quorbit (or $HOME/.local/share/quorbit); empty when
// neither variable is set.
std::string UserDataFolder();

// Whether the text is a libpq connection string rather than a file path.
bool IsConnectionString(const std::string& text);

// Resolves the setting (the environment variable's value when set, else the
// settings file's) into a location. False, with `error` saying why, when
// the connection string is malformed or holds a password.
bool ResolveCatalogLocation(const std::string& setting, CatalogLocation& out, std::string& error);

// The setting in force: QUORBIT_CATALOG when set, else the settings file's
// [Catalog] Connection (empty when missing).
std::string CatalogSetting(const std::string& settingsPath);

} // namespace quorbit::catalog
