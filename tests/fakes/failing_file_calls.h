// A seam on the write calls of the atomic file writer: counts every call
// and makes a chosen one fail with a chosen errno (or, for writes, write
// only part of what it was given), so tests can break a save at any step.
#pragma once

#include <cstddef>
#include <vector>

#include "shell/atomic_file.h"

namespace quorbit::testing {

enum class FileCall { Open, Write, Fsync, Close, Rename };

class FailingFileCalls {
public:
    FailingFileCalls();
    ~FailingFileCalls();
    FailingFileCalls(const FailingFileCalls&) = delete;
    FailingFileCalls& operator=(const FailingFileCalls&) = delete;

    // The n-th call (counted from 1) of that kind fails with `error`; with
    // `shortBy` > 0 a write instead writes that many bytes fewer (at least
    // one) and succeeds, and the next write fails with `error`.
    void FailAt(FileCall call, std::size_t n, int error, std::size_t shortBy = 0);
    std::size_t Count(FileCall call) const;
    // Files opened for writing whose rename went through: the files written.
    std::size_t Renames() const { return Count(FileCall::Rename); }
    // Every call so far, in order (a folder's flush after a rename is an
    // Fsync too).
    std::vector<FileCall> Sequence() const;
};

} // namespace quorbit::testing
