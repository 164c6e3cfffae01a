// The catalog's libraries, opened at their first use: a library that is
// missing or lacks a function is reported by name with what to install,
// and one that is there gives its functions.
#include "catalog/system_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorbit::catalog {
namespace {

TEST(SystemLibrary, AMissingLibraryIsNamedWithItsPackage) {
    std::string error;
    EXPECT_EQ(OpenSystemLibrary("libquorbit-none.so.9", "The test library", "quorbit-none", error),
              nullptr);
    EXPECT_EQ(error.rfind("The test library cannot be loaded (", 0), 0u) << error;
    EXPECT_NE(error.find("libquorbit-none.so.9"), std::string::npos) << error;
    EXPECT_NE(error.find("); install quorbit-none"), std::string::npos) << error;
}

TEST(SystemLibrary, ItsFunctionsAreBoundAndTheFirstMissingOneIsNamed) {
    std::string error;
    void* handle = OpenSystemLibrary("libc.so.6", "The C library", "libc6", error);
    ASSERT_NE(handle, nullptr) << error;
    EXPECT_TRUE(error.empty()) << error;

    decltype(&std::strlen) length = nullptr;
    decltype(&std::strlen) missing = &std::strlen;
    decltype(&std::strlen) alsoMissing = &std::strlen;
    SymbolBinder bind(handle, "The C library", "libc.so.6", error);
    bind(length, "strlen");
    EXPECT_TRUE(bind.Complete());
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("seven c"), 7u);

    bind(missing, "quorbit_no_such_function");
    bind(alsoMissing, "quorbit_nor_this_one");
    EXPECT_FALSE(bind.Complete());
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(alsoMissing, nullptr);
    EXPECT_EQ(error, "The C library libc.so.6 lacks quorbit_no_such_function");
}

} // namespace
} // namespace quorbit::catalog
