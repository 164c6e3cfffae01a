// A print module left over from an older build: it has the entry, but
// answers with an interface version the program does not speak. Built as
// a library of its own for the loader's tests.
#include "qt/print_module.h"

extern "C" __attribute__((visibility("default"))) quorbit::qt::PrintModule*
quorbit_print_module(int wanted, int* offered) {
    if (offered)
        *offered = quorbit::qt::kPrintModuleInterface - 1;
    return nullptr;
}
