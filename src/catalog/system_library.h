// A system library opened at its first use rather than linked in: every
// library a program links is mapped, relocated and initialised at every
// start, whether or not that run ever calls it. The catalog's libraries
// (SQLite for the catalog file, libcrypto for the files' checksums, libpq
// for a server) are wanted only once a catalog is opened or a file is
// recorded, which the program does on the catalog's own thread after its
// window is up. Each is opened once for the life of the process and never
// closed: connections and tables may outlive any one caller.
#pragma once

#include <string>
#include <type_traits>

namespace quorbit::catalog {

// Opens `soname` along the system's library path, as the linker would find
// it; null, with `error` naming `what` and the Debian `package` to install,
// when it cannot be opened.
void* OpenSystemLibrary(const char* soname, const char* what, const char* package,
                        std::string& error);

// Binds the functions of a library opened by OpenSystemLibrary, each by its
// name; the first one missing sets `error`, and Complete() says whether
// every one was found.
class SymbolBinder {
public:
    SymbolBinder(void* handle, const char* what, const char* soname, std::string& error)
        : handle_(handle), what_(what), soname_(soname), error_(error) {}

    template <typename Function> void operator()(Function& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<Function>>(Find(name));
    }
    bool Complete() const { return complete_; }

private:
    void* Find(const char* name);

    void* handle_;
    const char* what_;
    const char* soname_;
    std::string& error_;
    bool complete_ = true;
};

// A library's table of functions, bound once for the life of the process.
template <typename Table> struct BoundLibrary {
    Table library{};
    std::string error; // empty when every function was found

    // The table, or null with `why` saying why not.
    const Table* Get(std::string& why) const {
        if (!error.empty()) {
            why = error;
            return nullptr;
        }
        return &library;
    }
};

// Opens `soname` and binds the table's functions, each named by
// `bindEach(SymbolBinder&, Table&)`.
template <typename Table, typename BindEach>
BoundLibrary<Table> BindLibrary(const char* soname, const char* what, const char* package,
                                BindEach bindEach) {
    BoundLibrary<Table> bound;
    if (void* handle = OpenSystemLibrary(soname, what, package, bound.error)) {
        SymbolBinder bind(handle, what, soname, bound.error);
        bindEach(bind, bound.library);
    }
    return bound;
}

} // namespace quorbit::catalog
