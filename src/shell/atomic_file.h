// Replacing a file so that it is never seen half written: the new bytes go
// into a temporary file in the target's folder, are flushed to the disk and
// the temporary file is then renamed over the target. A rename within one
// file system is atomic, so whoever opens the target - this program after a
// crash, a power cut or a full disk included - finds either the old bytes
// or the new ones. Every failure leaves the old file as it was and is
// described with the path and the system's reason.
//
// Every file the program writes (DAT files, their info files, the settings
// file, exports and protocols) goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace quorbit {

// The system calls a write goes through, so tests can make any of them fail.
struct FileWriteCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The calls in use; null puts the system's own back.
void SetFileWriteCalls(const FileWriteCalls* calls);
const FileWriteCalls& SystemFileWriteCalls();

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // A writer that was not committed removes its temporary file.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks that the target may be replaced (an existing target must be a
    // writable regular file: one the user made read-only stays as it is)
    // and creates the temporary file beside it. A symbolic link is followed:
    // the file it names is replaced and the link stays.
    bool Begin(const std::string& path);
    // Appends bytes; a short write is retried, a failed one is final.
    bool Write(std::string_view data);
    // Flushes and closes the temporary file; the target is still untouched.
    bool Finish();
    // Renames the finished file over the target (with the old file's
    // permission bits, or those a new file gets) and flushes the folder.
    bool Replace();
    // Finish, then Replace.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

    bool failed() const { return !error_.empty(); }
    // The rename went through: the target holds the new bytes.
    bool replaced() const { return replaced_; }
    // "<path>: <reason>" of the first failure; empty while none occurred.
    const std::string& error() const { return error_; }
    // The errno of the first failure.
    int errorCode() const { return errorCode_; }
    // The file that will be (or was) replaced.
    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temp_; }

private:
    friend bool ReplaceBoth(AtomicFileWriter& first, AtomicFileWriter& second);
    // The rename alone, without the folder's flush.
    bool Rename();
    bool Fail(const std::string& path, int code);
    void StartWriteback(std::size_t justWritten);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool finished_ = false;
    bool replaced_ = false;
    bool havePermissions_ = false;
    mode_t permissions_ = 0;
    std::string error_;
    int errorCode_ = 0;
    std::uint64_t written_ = 0; // bytes written so far
    std::uint64_t sentOn_ = 0;  // of those, the ones whose writeback was started
};

// Two files that belong together (a DAT file and its info file): both
// finished files are renamed over their targets right after each other,
// then their folder is flushed once, so that the time in which one is new
// and the other old is as short as a rename. False when a rename failed;
// `first.replaced()` then tells whether the first one went through.
bool ReplaceBoth(AtomicFileWriter& first, AtomicFileWriter& second);

// Removes the temporary files that saves of this target left behind when
// their process was killed (those of a save still under way stay). Begin
// and TemporaryPathBeside do this before they make a new one.
void RemoveStaleTemporaryFiles(const std::string& path);

// Replaces the file with the bytes. False, with `error` set to "<path>:
// <reason>", when that failed; the old file is then unchanged.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error);

// For files that another library writes by name (the plot exports): a name
// for that library to write to, in the target's folder, and the step that
// flushes it and renames it over the target. ReplaceWithWrittenFile removes
// the temporary file on failure; DiscardTemporaryFile removes it after the
// library failed.
std::string TemporaryPathBeside(const std::string& path);
bool ReplaceWithWrittenFile(const std::string& temporaryPath, const std::string& path,
                            std::string* error);
void DiscardTemporaryFile(const std::string& temporaryPath);

// "<path>: <strerror(code)>".
std::string FileErrorText(const std::string& path, int code);

} // namespace quorbit
