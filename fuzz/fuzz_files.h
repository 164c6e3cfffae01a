// What the fuzz targets that go through real files share: a private folder
// for the process, whole-file writes into it, and the comparison of what
// the disk and the memory readers made of the same bytes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "curves/curve_store.h"
#include "shell/atomic_file.h"

namespace quorbit::fuzzing {

// In memory (/dev/shm) where the system has it: the files are written and
// read again on every run, and a disk's file system costs more than the
// code under test.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/quorbit-fuzz-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr)
                return pattern;
        }
        std::abort();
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

// Flushing to the disk proves nothing in a fuzz run and costs most of one:
// the atomic writer's flushes succeed without reaching the disk.
inline void SkipFlushes() {
    static const FileWriteCalls calls = [] {
        FileWriteCalls c = SystemFileWriteCalls();
        c.fsync = [](int) { return 0; };
        return c;
    }();
    SetFileWriteCalls(&calls);
}

// The same curves: count, names and every point's bits.
inline bool SameCurves(const CurveSet& a, const CurveSet& b) {
    if (a.count != b.count)
        return false;
    for (std::uint16_t c = 0; c < a.count; ++c) {
        const Curve& x = a.curves[c];
        const Curve& y = b.curves[c];
        if (x.count != y.count || x.name.view() != y.name.view())
            return false;
        if (x.count > 0 && std::memcmp(x.points, y.points, sizeof(CurvePoint) * x.count) != 0)
            return false;
    }
    return true;
}

inline void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace quorbit::fuzzing
