#include "catalog/pq_library.h"

#include "catalog/system_library.h"

namespace quorbit::catalog {
namespace {

void BindPq(SymbolBinder& bind, PqLibrary& l) {
    bind(l.connectdbParams, "PQconnectdbParams");
    bind(l.status, "PQstatus");
    bind(l.errorMessage, "PQerrorMessage");
    bind(l.finish, "PQfinish");
    bind(l.setNoticeProcessor, "PQsetNoticeProcessor");
    bind(l.execParams, "PQexecParams");
    bind(l.resultStatus, "PQresultStatus");
    bind(l.ntuples, "PQntuples");
    bind(l.nfields, "PQnfields");
    bind(l.getisnull, "PQgetisnull");
    bind(l.getvalue, "PQgetvalue");
    bind(l.getlength, "PQgetlength");
    bind(l.clear, "PQclear");
    bind(l.conninfoParse, "PQconninfoParse");
    bind(l.conninfoFree, "PQconninfoFree");
    bind(l.freemem, "PQfreemem");
}

} // namespace

const PqLibrary* Pq(std::string& error) {
    // Opened by the first caller, by its soname, found along the system's
    // library path as the linker would find it; the table never changes
    // after.
    static const BoundLibrary<PqLibrary> bound =
        BindLibrary<PqLibrary>("libpq.so.5", "PostgreSQL's client library", "libpq5", BindPq);
    return bound.Get(error);
}

} // namespace quorbit::catalog
