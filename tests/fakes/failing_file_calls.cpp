#include "fakes/failing_file_calls.h"

#include <cerrno>
#include <vector>

namespace quorbit::testing {

namespace {

struct State {
    std::size_t counts[5] = {};
    bool armed = false;
    FileCall call = FileCall::Open;
    std::size_t at = 0;
    int error = 0;
    std::size_t shortBy = 0;
    bool failNextWrite = false;
    std::vector<FileCall> sequence;
};
State gState;

// Counts the call; true when it is the one to fail.
bool Hit(FileCall call) {
    const std::size_t n = ++gState.counts[static_cast<int>(call)];
    gState.sequence.push_back(call);
    return gState.armed && gState.call == call && gState.at == n;
}

int Open(const char* path, int flags, mode_t mode) {
    if (Hit(FileCall::Open)) {
        errno = gState.error;
        return -1;
    }
    return SystemFileWriteCalls().open(path, flags, mode);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
    if (gState.failNextWrite) {
        ++gState.counts[static_cast<int>(FileCall::Write)];
        gState.sequence.push_back(FileCall::Write);
        gState.failNextWrite = false;
        errno = gState.error;
        return -1;
    }
    if (Hit(FileCall::Write)) {
        if (gState.shortBy > 0 && size > 1) {
            const std::size_t part = size > gState.shortBy ? size - gState.shortBy : 1;
            gState.failNextWrite = true;
            return SystemFileWriteCalls().write(fd, data, part);
        }
        errno = gState.error;
        return -1;
    }
    return SystemFileWriteCalls().write(fd, data, size);
}

int Fsync(int fd) {
    if (Hit(FileCall::Fsync)) {
        errno = gState.error;
        return -1;
    }
    return SystemFileWriteCalls().fsync(fd);
}

int Close(int fd) {
    if (Hit(FileCall::Close)) {
        // The descriptor is gone either way, as after a real failed close.
        SystemFileWriteCalls().close(fd);
        errno = gState.error;
        return -1;
    }
    return SystemFileWriteCalls().close(fd);
}

int Rename(const char* from, const char* to) {
    if (Hit(FileCall::Rename)) {
        errno = gState.error;
        return -1;
    }
    return SystemFileWriteCalls().rename(from, to);
}

constexpr FileWriteCalls kFailing{Open, Write, Fsync, Close, Rename};

} // namespace

FailingFileCalls::FailingFileCalls() {
    gState = State();
    SetFileWriteCalls(&kFailing);
}

FailingFileCalls::~FailingFileCalls() {
    SetFileWriteCalls(nullptr);
    gState = State();
}

void FailingFileCalls::FailAt(FileCall call, std::size_t n, int error, std::size_t shortBy) {
    gState.armed = true;
    gState.call = call;
    gState.at = gState.counts[static_cast<int>(call)] + n;
    gState.error = error;
    gState.shortBy = shortBy;
}

std::size_t FailingFileCalls::Count(FileCall call) const {
    return gState.counts[static_cast<int>(call)];
}

} // namespace quorbit::testing

namespace quorbit::testing {

std::vector<FileCall> FailingFileCalls::Sequence() const {
    return gState.sequence;
}

} // namespace quorbit::testing
