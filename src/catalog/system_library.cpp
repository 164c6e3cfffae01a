#include "catalog/system_library.h"

#include <dlfcn.h>

namespace quorbit::catalog {

void* OpenSystemLibrary(const char* soname, const char* what, const char* package,
                        std::string& error) {
    ::dlerror();
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        error = std::string(what) + " cannot be loaded (" + (why ? why : soname) + "); install " +
                package;
    }
    return handle;
}

void* SymbolBinder::Find(const char* name) {
    void* symbol = ::dlsym(handle_, name);
    if (!symbol && complete_) {
        error_ = std::string(what_) + " " + soname_ + " lacks " + name;
        complete_ = false;
    }
    return symbol;
}

} // namespace quorbit::catalog
