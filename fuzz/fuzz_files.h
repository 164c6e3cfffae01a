// What the fuzz targets that go through real files share: a private folder
// for the process, and whole-file writes into it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace quorbit::fuzzing {

inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/quorbit-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

inline std::string ScratchFile(std::string_view name) {
    return ScratchFolder() + "/" + std::string(name);
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace quorbit::fuzzing
