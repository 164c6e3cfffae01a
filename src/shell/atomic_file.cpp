#include "shell/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorbit {

namespace {

int SystemOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t SystemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int SystemFsync(int fd) {
    return ::fsync(fd);
}
int SystemClose(int fd) {
    return ::close(fd);
}
int SystemRename(const char* from, const char* to) {
    return ::rename(from, to);
}

constexpr FileWriteCalls kSystemCalls{SystemOpen, SystemWrite, SystemFsync, SystemClose,
                                      SystemRename};
std::atomic<const FileWriteCalls*> gCalls{&kSystemCalls};

const FileWriteCalls& Calls() {
    return *gCalls.load();
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names: a symbolic link is followed, so the link keeps
// pointing at the replaced file.
std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path; // a dangling link is replaced itself
    return resolved;
}

// Makes a new temporary file beside the target with a name nobody else uses.
int CreateTemporary(const std::string& target, std::string& temp, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned n = counter.fetch_add(1) ^ (static_cast<unsigned>(std::rand()) << 8);
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
        const int fd = Calls().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// After a rename the folder's entry is what makes it last: flush it too.
// Failing here changes nothing the user can act on, so it is not reported.
void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SetFileWriteCalls(const FileWriteCalls* calls) {
    gCalls.store(calls != nullptr ? calls : &kSystemCalls);
}

const FileWriteCalls& SystemFileWriteCalls() {
    return kSystemCalls;
}

std::string FileErrorText(const std::string& path, int code) {
    return path + ": " + std::strerror(code);
}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

bool AtomicFileWriter::Fail(const std::string& path, int code) {
    if (error_.empty()) {
        error_ = FileErrorText(path, code);
        errorCode_ = code;
    }
    return false;
}

bool AtomicFileWriter::Begin(const std::string& path) {
    Abandon();
    error_.clear();
    errorCode_ = 0;
    finished_ = false;
    replaced_ = false;
    havePermissions_ = false;
    target_ = ResolvedTarget(path);
    if (target_.empty())
        return Fail(path, ENOENT);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(target_, EISDIR);
        if (!S_ISREG(st.st_mode))
            return Fail(target_, EINVAL); // a device or a pipe is not replaced by a file
        // A file without write permission was protected by its owner; the
        // folder's permission would let a rename replace it anyway.
        if ((st.st_mode & S_IWUSR) == 0 || ::access(target_.c_str(), W_OK) != 0)
            return Fail(target_, EACCES);
        permissions_ = st.st_mode & 07777;
        havePermissions_ = true;
    } else if (errno != ENOENT) {
        return Fail(target_, errno);
    }
    int error = 0;
    fd_ = CreateTemporary(target_, temp_, error);
    if (fd_ < 0) {
        temp_.clear();
        return Fail(target_, error);
    }
    if (havePermissions_)
        ::fchmod(fd_, permissions_);
    return true;
}

bool AtomicFileWriter::Write(std::string_view data) {
    if (fd_ < 0 || failed())
        return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = Calls().write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(target_, errno);
        if (n == 0)
            return Fail(target_, ENOSPC); // a write that makes no progress: the disk is full
        done += static_cast<std::size_t>(n);
    }
    StartWriteback(data.size());
    return true;
}

void AtomicFileWriter::StartWriteback(std::size_t justWritten) {
#if defined(__linux__)
    // A large file is sent on to the disk while the rest of it is still
    // being made, so the flush in Finish() has little left to wait for. Only
    // a hint: a failure changes nothing, the flush decides.
    constexpr std::uint64_t kWritebackChunk = std::uint64_t{4} << 20;
    written_ += justWritten;
    if (written_ - sentOn_ >= kWritebackChunk) {
        ::sync_file_range(fd_, static_cast<off_t>(sentOn_), static_cast<off_t>(written_ - sentOn_),
                          SYNC_FILE_RANGE_WRITE);
        sentOn_ = written_;
    }
#else
    (void)justWritten;
#endif
}

bool AtomicFileWriter::Finish() {
    if (finished_)
        return !failed();
    if (fd_ < 0 || failed())
        return false;
    bool ok = true;
    if (Calls().fsync(fd_) != 0)
        ok = Fail(target_, errno);
    // Close even after a failed flush; a close error (a delayed write error
    // of a network file system) also counts.
    if (Calls().close(fd_) != 0 && ok)
        ok = Fail(target_, errno);
    fd_ = -1;
    finished_ = ok;
    return ok;
}

bool AtomicFileWriter::Replace() {
    if (!finished_ || failed() || replaced_)
        return replaced_;
    if (Calls().rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(target_, errno);
    replaced_ = true;
    temp_.clear();
    SyncFolder(target_);
    return true;
}

bool AtomicFileWriter::Commit() {
    return Finish() && Replace();
}

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !replaced_)
        ::unlink(temp_.c_str());
    temp_.clear();
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
    AtomicFileWriter w;
    const bool ok = w.Begin(path) && w.Write(data) && w.Commit();
    if (!ok && error != nullptr)
        *error = w.error();
    return ok;
}

std::string TemporaryPathBeside(const std::string& path) {
    const std::string target = ResolvedTarget(path);
    static std::atomic<unsigned> counter{0};
    return FolderOf(target) + "/." + NameOf(target) + "." + std::to_string(::getpid()) + "-x" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

bool ReplaceWithWrittenFile(const std::string& temporaryPath, const std::string& path,
                            std::string* error) {
    const std::string target = ResolvedTarget(path);
    auto fail = [&](const std::string& where, int code) {
        if (error != nullptr)
            *error = FileErrorText(where, code);
        ::unlink(temporaryPath.c_str());
        return false;
    };
    struct stat st {};
    mode_t permissions = 0;
    bool keep = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(target, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0)
            return fail(target, EACCES);
        permissions = st.st_mode & 07777;
        keep = true;
    }
    const int fd = Calls().open(temporaryPath.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return fail(target, errno);
    if (keep)
        ::fchmod(fd, permissions);
    if (Calls().fsync(fd) != 0) {
        const int code = errno;
        Calls().close(fd);
        return fail(target, code);
    }
    if (Calls().close(fd) != 0)
        return fail(target, errno);
    if (Calls().rename(temporaryPath.c_str(), target.c_str()) != 0)
        return fail(target, errno);
    SyncFolder(target);
    return true;
}

void DiscardTemporaryFile(const std::string& temporaryPath) {
    ::unlink(temporaryPath.c_str());
}

} // namespace quorbit
