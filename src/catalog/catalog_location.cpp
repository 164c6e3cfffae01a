#include "catalog/catalog_location.h"

#include <cstdlib>

#include "catalog/pq_library.h"
#include "settings/ini_file.h"

namespace quorbit::catalog {
namespace {

bool IsLocalHost(const std::string& host) {
    // A socket folder (or Linux's abstract socket name), or the loopback.
    if (host.empty() || host[0] == '/' || host[0] == '@')
        return true;
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Every host of a comma-separated list is local.
bool AllLocal(const std::string& hosts) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = hosts.find(',', start);
        if (!IsLocalHost(hosts.substr(start, comma == std::string::npos ? comma : comma - start)))
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

} // namespace

std::string UserDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/quorbit";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/quorbit";
    return {};
}

bool IsConnectionString(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0 ||
           text.find('=') != std::string::npos;
}

bool ResolveCatalogLocation(const std::string& setting, CatalogLocation& out, std::string& error) {
    out = CatalogLocation{};
    const std::string folder = UserDataFolder();
    out.queuePath = folder.empty() ? std::string() : folder + "/catalog.queue";
    if (!IsConnectionString(setting)) {
        out.backend = CatalogLocation::Backend::Sqlite;
        out.sqlitePath =
            setting.empty() ? (folder.empty() ? "" : folder + "/catalog.sqlite") : setting;
        if (out.sqlitePath.empty()) {
            error = "no folder for the catalog: neither XDG_DATA_HOME nor HOME is set";
            return false;
        }
        out.shown = out.sqlitePath;
        if (!setting.empty())
            out.queuePath = setting + ".queue";
        return true;
    }
    // Only a connection string opens libpq: a catalog in a file never needs
    // it.
    const PqLibrary* pq = Pq(error);
    if (!pq)
        return false;
    char* parseError = nullptr;
    PQconninfoOption* options = pq->conninfoParse(setting.c_str(), &parseError);
    if (!options) {
        // libpq's own words say which keyword it did not take; they quote no
        // value, so no password can show in them.
        error = "the catalog's connection string is not valid";
        if (parseError) {
            error += std::string(": ") + parseError;
            while (!error.empty() && error.back() == '\n')
                error.pop_back();
            pq->freemem(parseError);
        }
        return false;
    }
    bool password = false, sslmode = false;
    std::string host, hostaddr;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const std::string key = o->keyword, value = o->val;
        if (key == "password") {
            password = true;
            continue;
        }
        if (key == "sslmode")
            sslmode = true;
        if (key == "host")
            host = value;
        if (key == "hostaddr")
            hostaddr = value;
        out.postgres.emplace_back(key, value);
    }
    pq->conninfoFree(options);
    if (password) {
        error = "the catalog's connection string holds a password; it is not used. Put the "
                "password into ~/.pgpass or a service file instead";
        out.postgres.clear();
        return false;
    }
    // A host the string does not name comes from a service file or the
    // environment, and may be anywhere: it gets TLS like a remote one (libpq
    // ignores sslmode on a Unix socket).
    const bool local = (!host.empty() || !hostaddr.empty()) && AllLocal(host) && AllLocal(hostaddr);
    if (!sslmode && !local)
        out.postgres.emplace_back("sslmode", "verify-full");
    // A server that does not answer must not hold a measurement up for long.
    bool timeout = false;
    for (const auto& [k, v] : out.postgres)
        timeout = timeout || k == "connect_timeout";
    if (!timeout)
        out.postgres.emplace_back("connect_timeout", "5");
    out.backend = CatalogLocation::Backend::Postgres;
    out.shown = setting;
    return true;
}

std::string CatalogSetting(const std::string& settingsPath) {
    if (const char* env = std::getenv(kCatalogVariable); env && *env)
        return env;
    if (settingsPath.empty())
        return {};
    return ReadProfileString(kCatalogSection, kCatalogKey, "", settingsPath);
}

} // namespace quorbit::catalog
