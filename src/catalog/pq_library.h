// libpq, opened at its first use. Most programs keep their catalog in
// SQLite and never talk to a server; linked in, libpq and the two dozen
// libraries it pulls in (Kerberos, LDAP, GnuTLS, SASL) would be loaded and
// relocated at every start of every program and tool. Only a connection
// string that names a server opens it.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace quorbit::catalog {

// The functions of libpq the catalog calls, bound when the library is
// opened.
struct PqLibrary {
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQclear) clear;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQfreemem) freemem;
};

// The library, opened once for the life of the process (it is never
// closed: connections may outlive any one caller); null, with `error`
// saying why, when it cannot be opened or lacks a function.
const PqLibrary* Pq(std::string& error);

} // namespace quorbit::catalog
