// A PostgreSQL server of the tests' own: initdb and pg_ctl from Debian's
// postgresql package, a cluster in a temporary folder, listening only on a
// Unix socket there. The server refuses to run as root, so under root it
// runs as the unprivileged user "nobody".
#pragma once

#include <string>

namespace quorbit::testing {

class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs; else why it does not (for the skip line).
    const std::string& missing() const { return missing_; }
    // The libpq connection string of its database.
    std::string Connection() const;
    bool Stop();
    bool Start();

private:
    bool Run(const std::string& command);

    std::string bin_, dir_, missing_;
    bool asNobody_ = false;
};

} // namespace quorbit::testing
