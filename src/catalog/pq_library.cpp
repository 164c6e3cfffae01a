#include "catalog/pq_library.h"

#include "catalog/system_library.h"

namespace quorbit::catalog {
namespace {

// The library by its soname, found along the system's library path as the
// linker would find it.
constexpr const char* kPqSoname = "libpq.so.5";

struct Opened {
    PqLibrary library{};
    std::string error; // empty when every function was found
};

Opened Open() {
    Opened o;
    constexpr const char* kWhat = "PostgreSQL's client library";
    void* handle = OpenSystemLibrary(kPqSoname, kWhat, "libpq5", o.error);
    if (!handle)
        return o;
    SymbolBinder bind(handle, kWhat, kPqSoname, o.error);
    PqLibrary& l = o.library;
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
    return o;
}

} // namespace

const PqLibrary* Pq(std::string& error) {
    // Opened by the first caller; the table never changes after.
    static const Opened opened = Open();
    if (!opened.error.empty()) {
        error = opened.error;
        return nullptr;
    }
    return &opened.library;
}

} // namespace quorbit::catalog
