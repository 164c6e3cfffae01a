/*
 * Checks that replacing a file either succeeds completely or leaves the old file as it was, with
 * no temporary file beside it. The parameterised test makes one file call fail at a time and looks
 * at the old bytes, the permissions and the error text. The other tests cover permissions, links,
 * refused targets, a writer dropped before its rename, and a temporary file filled by someone
 * else. AtomicFileWriter is used in the order Begin, Write, Finish.
 */
#include "shell/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fakes/failing_file_calls.h"
#include "settings/temp_dir.h"

namespace quorbit {
namespace {

using testing::FailingFileCalls;
using testing::FileCall;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Files in the folder besides the target: a temporary file left behind.
std::size_t OtherFiles(const TempDir& dir, const std::string& target) {
    // Entries are compared with target as text, so target has to be built from the same dir, as
    // File does.
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().string() != target)
            ++n;
    return n;
}

mode_t Permissions(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    return st.st_mode & 07777;
}

// One injected failure: the call to break, which occurrence of it, the errno to report, and the
// shortBy value handed on to FailAt.
struct FailureCase {
    const char* name;
    FileCall call;
    std::size_t at;
    int error;
    std::size_t shortBy;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AtomicFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AtomicFileFailure, LeavesTheOldFileAndSaysWhy) {
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::string target = dir.File("data.dat");
    WriteBytes(target, "old bytes\r\n");
    ::chmod(target.c_str(), 0640);
    // Large enough for several write calls.
    const std::string data(3 << 20, 'n');

    // Created once the old file and its mode are in place, so the setup is finished before a
    // failure is armed.
    FailingFileCalls calls;
    calls.FailAt(c.call, c.at, c.error, c.shortBy);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, data, &error));
    EXPECT_EQ(ReadBytes(target), "old bytes\r\n");
    EXPECT_EQ(Permissions(target), 0640u);
    EXPECT_NE(error.find(target), std::string::npos) << error;
    // The message has to carry both the target path and the system's text for the injected errno,
    // so a user learns which file failed and why.
    EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
    EXPECT_EQ(OtherFiles(dir, target), 0u) << "a temporary file was left behind";
}

// The list follows a write from start to end: open, write, fsync, close, rename. The lambda turns
// each name into part of the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, AtomicFileFailure,
    ::testing::Values(FailureCase{"OpenDenied", FileCall::Open, 1, EACCES, 0},
                      FailureCase{"DiskFullAtOnce", FileCall::Write, 1, ENOSPC, 0},
                      FailureCase{"ShortWriteThenFull", FileCall::Write, 1, ENOSPC, 1000},
                      FailureCase{"InputOutputError", FileCall::Write, 1, EIO, 0},
                      FailureCase{"FlushFails", FileCall::Fsync, 1, EIO, 0},
                      FailureCase{"QuotaAtClose", FileCall::Close, 1, EDQUOT, 0},
                      FailureCase{"RenameFails", FileCall::Rename, 1, EXDEV, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(AtomicFile, ReplacesTheFileKeepingItsPermissions) {
    TempDir dir;
    const std::string target = dir.File("kyn.ini");
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0604);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, "new bytes", &error)) << error;
    EXPECT_EQ(ReadBytes(target), "new bytes");
    // 0604 differs from the 0644 that a new file gets under a umask of 022, so a mode that was not
    // carried over would show up here.
    EXPECT_EQ(Permissions(target), 0604u);
    EXPECT_EQ(OtherFiles(dir, target), 0u);
}

TEST(AtomicFile, NewFileGetsTheUsualPermissions) {
    TempDir dir;
    const std::string target = dir.File("new.dat");
    // The umask belongs to the whole process. It is fixed here to make the result predictable,
    // 0666 without 022 being 0644, and put back before ASSERT_TRUE, which could leave the test
    // early.
    const mode_t mask = ::umask(022);
    std::string error;
    const bool ok = WriteFileAtomically(target, "x", &error);
    ::umask(mask);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(Permissions(target), 0644u);
}

TEST(AtomicFile, FollowsASymbolicLink) {
    TempDir dir;
    const std::string real = dir.File("real.ini");
    const std::string link = dir.File("link.ini");
    WriteBytes(real, "old");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    // The error pointer is optional; null is accepted.
    ASSERT_TRUE(WriteFileAtomically(link, "new", nullptr));
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat st {};
    // lstat describes the link itself, where stat would follow it and could not tell whether the
    // link had been replaced by a plain file.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, RefusesReadOnlyFilesFoldersAndPipes) {
    TempDir dir;
    const std::string readOnly = dir.File("ro.dat");
    WriteBytes(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = dir.File("sub");
    std::filesystem::create_directory(folder);

    struct Case {
        std::string path;
        int error;
    };
    // Renaming over a file needs write permission on the folder, not on the file, so the 0444
    // target has to be refused explicitly. Each kind of target has its own errno, and the last one
    // fails because its folder does not exist.
    for (const Case& c : {Case{readOnly, EACCES}, Case{fifo, EINVAL}, Case{folder, EISDIR},
                          Case{dir.File("missing/x.dat"), ENOENT}}) {
        AtomicFileWriter w;
        EXPECT_FALSE(w.Begin(c.path)) << c.path;
        EXPECT_EQ(w.errorCode(), c.error) << c.path;
        EXPECT_NE(w.error().find(std::strerror(c.error)), std::string::npos) << w.error();
    }
    EXPECT_EQ(ReadBytes(readOnly), "keep");
    // A default-constructed directory_iterator is the end iterator, so equality means the folder
    // is still empty.
    EXPECT_EQ(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(AtomicFile, AbandonedWriterChangesNothing) {
    TempDir dir;
    const std::string target = dir.File("a.dat");
    WriteBytes(target, "old");
    {
        // The inner block destroys the writer before the final checks, which shows that its
        // destructor removes the temporary file.
        AtomicFileWriter w;
        ASSERT_TRUE(w.Begin(target));
        ASSERT_TRUE(w.Write("half of it"));
        ASSERT_TRUE(w.Finish());
        // Finished but not renamed: the target is untouched.
        EXPECT_EQ(ReadBytes(target), "old");
    }
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(OtherFiles(dir, target), 0u);
}

TEST(AtomicFile, FileWrittenByAnotherLibraryReplacesTheTarget) {
    TempDir dir;
    const std::string target = dir.File("plot.png");
    WriteBytes(target, "old");
    ::chmod(target.c_str(), 0600);
    // The temporary path must lie in the target's own folder, because rename cannot move a file to
    // another file system.
    const std::string temp = TemporaryPathBeside(target);
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(dir.Path()));
    WriteBytes(temp, "picture");
    std::string error;
    ASSERT_TRUE(ReplaceWithWrittenFile(temp, target, &error)) << error;
    EXPECT_EQ(ReadBytes(target), "picture");
    EXPECT_EQ(Permissions(target), 0600u);

    const std::string temp2 = TemporaryPathBeside(target);
    WriteBytes(temp2, "second");
    FailingFileCalls calls;
    // The second round fails at the flush: the picture from the first round must stay, and temp2
    // must be removed even though the caller created it.
    calls.FailAt(FileCall::Fsync, 1, EIO);
    EXPECT_FALSE(ReplaceWithWrittenFile(temp2, target, &error));
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos);
    EXPECT_EQ(ReadBytes(target), "picture");
    EXPECT_EQ(OtherFiles(dir, target), 0u);
}

} // namespace
} // namespace quorbit
