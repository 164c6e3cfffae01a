#include "shell/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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

// Temporary files are named after their target so that a user who finds
// one knows what it was for, and a later save of the target can recognise
// the ones a killed save left: ".NAME.HASH.PID-N.tmp". NAME is cut to at
// most 200 bytes (at a character boundary) and HASH, of the whole name,
// keeps the names of different long targets apart, so the temporary name
// stays within the 255-byte limit of a file name even for the longest
// target name.
constexpr std::size_t kNameBytesInTemporary = 200;

std::string TemporaryStem(const std::string& target) {
    const std::string name = NameOf(target);
    std::size_t keep = std::min(name.size(), kNameBytesInTemporary);
    // A UTF-8 character is not cut in the middle.
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return FolderOf(target) + "/." + name.substr(0, keep) + "." + hex + ".";
}

constexpr std::string_view kTemporarySuffix = ".tmp";

// The process that made a temporary file, read from its name's tail after
// the stem ("PID-N.tmp" or "PID-xN.tmp"); 0 when the name is not one of ours.
pid_t TemporaryOwner(std::string_view tail) {
    if (tail.size() <= kTemporarySuffix.size() ||
        tail.substr(tail.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return 0;
    tail.remove_suffix(kTemporarySuffix.size());
    const std::size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (tail[i] < '0' || tail[i] > '9')
            return 0;
        pid = pid * 10 + (tail[i] - '0');
    }
    std::string_view counter = tail.substr(dash + 1);
    if (!counter.empty() && counter.front() == 'x')
        counter.remove_prefix(1);
    if (counter.empty() || counter.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return pid;
}

// A temporary file is stale when the process that made it is gone and
// nobody holds the lock a writer keeps on its file while writing it (a
// save from another machine on a shared folder).
bool IsStaleTemporary(const std::string& path, pid_t owner) {
    if (owner == ::getpid())
        return false;
    if (::kill(owner, 0) == 0 || errno == EPERM)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool stale =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return stale;
}

// Makes a new temporary file beside the target with a name nobody else uses.
int CreateTemporary(const std::string& target, std::string& temp, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = TemporaryStem(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned n = counter.fetch_add(1) ^ (static_cast<unsigned>(std::rand()) << 8);
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(n) +
               std::string(kTemporarySuffix);
        const int fd = Calls().open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held while the file is written: a later save finds it in use.
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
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
// The flush goes through the call seam (tests see when it happens); the
// folder's open and close do not, they write nothing.
void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        Calls().fsync(fd);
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
        // folder's permission would let a rename replace it anyway. On a
        // read-only file system the system's own reason is given.
        if ((st.st_mode & S_IWUSR) == 0)
            return Fail(target_, EACCES);
        if (::access(target_.c_str(), W_OK) != 0)
            return Fail(target_, errno);
        permissions_ = st.st_mode & 07777;
        havePermissions_ = true;
    } else if (errno != ENOENT) {
        return Fail(target_, errno);
    }
    RemoveStaleTemporaryFiles(target_);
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

bool AtomicFileWriter::Rename() {
    if (!finished_ || failed() || replaced_)
        return false;
    if (Calls().rename(temp_.c_str(), target_.c_str()) != 0)
        return Fail(target_, errno);
    replaced_ = true;
    temp_.clear();
    return true;
}

bool AtomicFileWriter::Replace() {
    if (replaced_)
        return true;
    if (!Rename())
        return false;
    SyncFolder(target_);
    return true;
}

bool ReplaceBoth(AtomicFileWriter& first, AtomicFileWriter& second) {
    if (!first.Rename())
        return false;
    const bool ok = second.Rename();
    SyncFolder(first.target());
    if (ok && FolderOf(second.target()) != FolderOf(first.target()))
        SyncFolder(second.target());
    return ok;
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

void RemoveStaleTemporaryFiles(const std::string& path) {
    const std::string target = ResolvedTarget(path);
    const std::string stem = TemporaryStem(target);
    const std::string folder = FolderOf(target);
    const std::string prefix = stem.substr(folder.size() + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const pid_t owner = TemporaryOwner(name.substr(prefix.size()));
        const std::string file = folder + "/" + std::string(name);
        if (owner > 0 && IsStaleTemporary(file, owner))
            stale.push_back(file);
    }
    ::closedir(dir);
    for (const std::string& file : stale)
        ::unlink(file.c_str());
}

std::string TemporaryPathBeside(const std::string& path) {
    const std::string target = ResolvedTarget(path);
    RemoveStaleTemporaryFiles(target);
    static std::atomic<unsigned> counter{0};
    return TemporaryStem(target) + std::to_string(::getpid()) + "-x" +
           std::to_string(counter.fetch_add(1)) + std::string(kTemporarySuffix);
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
        if ((st.st_mode & S_IWUSR) == 0)
            return fail(target, EACCES);
        if (::access(target.c_str(), W_OK) != 0)
            return fail(target, errno);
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
