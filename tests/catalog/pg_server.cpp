#include "catalog/pg_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quorbit::testing {
namespace {

std::string FindServerPrograms() {
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb") &&
            std::filesystem::exists(entry.path() / "bin" / "pg_ctl"))
            found.push_back((entry.path() / "bin").string());
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.back();
}

} // namespace

PgServer::PgServer() {
    bin_ = FindServerPrograms();
    if (bin_.empty()) {
        missing_ = "PostgreSQL's initdb and pg_ctl are not installed (Debian package postgresql)";
        return;
    }
    char pattern[] = "/tmp/quorbit-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
        missing_ = "no temporary folder for the server";
        return;
    }
    dir_ = pattern;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            missing_ = "running as root without a user nobody to run the server as";
            return;
        }
        asNobody_ = true;
    }
    if (!Run("'" + bin_ + "/initdb' -D '" + dir_ + "/data' -U quorbit -A trust --no-sync -E UTF8"
             " >'" + dir_ + "/initdb.log' 2>&1")) {
        missing_ = "initdb failed: see " + dir_ + "/initdb.log";
        return;
    }
    if (!Start())
        missing_ = "the server did not start: see " + dir_ + "/server.log";
}

PgServer::~PgServer() {
    if (dir_.empty())
        return;
    if (missing_.empty())
        Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool PgServer::Run(const std::string& command) {
    const std::string line =
        asNobody_ ? "runuser -u nobody -- sh -c \"cd /tmp && " + command + "\"" : command;
    return std::system(line.c_str()) == 0;
}

bool PgServer::Start() {
    return Run("'" + bin_ + "/pg_ctl' -D '" + dir_ + "/data' -l '" + dir_ +
               "/server.log' -w -s -o '-k " + dir_ +
               " -c listen_addresses= -c fsync=off -c max_connections=60' start");
}

bool PgServer::Stop() {
    return Run("'" + bin_ + "/pg_ctl' -D '" + dir_ + "/data' -w -s -m fast stop");
}

std::string PgServer::Connection() const {
    return "host=" + dir_ + " dbname=postgres user=quorbit";
}

} // namespace quorbit::testing
