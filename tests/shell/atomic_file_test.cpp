/*
 * Checks on real files that a save either replaces the whole target or leaves it as it was.
 * WriteFileAtomically does a save in one call, AtomicFileWriter does it in the steps Begin, Write
 * and Finish, and ReplaceWithWrittenFile takes over a file that other code has written.
 * FailingFileCalls makes a chosen system call fail, and child processes play saves that were
 * killed or are still running. Several tests end by listing the folder, since the new bytes first
 * go to a temporary file beside the target that must not be left behind.
 */
#include "shell/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    // Paths are compared as text, so target must be spelled as dir.File gives it; another spelling
    // of the same path would be counted as an extra file.
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().string() != target)
            ++n;
    return n;
}

mode_t Permissions(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // st_mode also holds the file type. The mask keeps the permission bits, so a regular file with
    // mode 0100640 gives 0640.
    return st.st_mode & 07777;
}

// The last four members go straight to FailAt. Only ShortWriteThenFull has a shortBy other than 0.
struct FailureCase {
    const char* name;
    FileCall call;
    std::size_t at;
    int error;
    std::size_t shortBy;
};

// GoogleTest finds this function through the namespace of FailureCase, so it has to stay beside
// the type. Without it a failing case would be printed as raw bytes.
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

    // Made after the old file is in place, so that the setup runs before any failure is armed.
    FailingFileCalls calls;
    calls.FailAt(c.call, c.at, c.error, c.shortBy);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, data, &error));
    EXPECT_EQ(ReadBytes(target), "old bytes\r\n");
    EXPECT_EQ(Permissions(target), 0640u);
    // The user sees this text, so it must name the file and give the system's own wording for the
    // error that was forced.
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
    EXPECT_EQ(OtherFiles(dir, target), 0u) << "a temporary file was left behind";
}

// The cases follow a save from open through write, flush and close to rename. Each name becomes
// part of a test name, so it must be unique and hold only letters, digits and underscores.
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
    // A new file would get 0644 under the common mask 022, so seeing 0604 shows that the mode was
    // carried over from the old file.
    EXPECT_EQ(Permissions(target), 0604u);
    EXPECT_EQ(OtherFiles(dir, target), 0u);
}

TEST(AtomicFile, NewFileGetsTheUsualPermissions) {
    TempDir dir;
    const std::string target = dir.File("new.dat");
    // The mask belongs to the whole process, so it is put back before the ASSERT, which would
    // leave the function early. The expected mode is 0666 without the bits of 022, which is 0644.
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
    ASSERT_TRUE(WriteFileAtomically(link, "new", nullptr));
    EXPECT_EQ(ReadBytes(real), "new");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it. A rename onto the link's own
    // path would have turned it into a regular file and left real.ini with the old bytes.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, RefusesReadOnlyFilesFoldersAndPipes) {
    TempDir dir;
    // A rename needs write permission for the folder, not for the file it replaces. A read-only
    // target is therefore protected only if the writer checks for it.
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
    // Each refusal must come from Begin, before any data is handed over. The last case names a
    // folder that does not exist.
    for (const Case& c : {Case{readOnly, EACCES}, Case{fifo, EINVAL}, Case{folder, EISDIR},
                          Case{dir.File("missing/x.dat"), ENOENT}}) {
        AtomicFileWriter w;
        EXPECT_FALSE(w.Begin(c.path)) << c.path;
        EXPECT_EQ(w.errorCode(), c.error) << c.path;
        EXPECT_NE(w.error().find(std::strerror(c.error)), std::string::npos) << w.error();
    }
    EXPECT_EQ(ReadBytes(readOnly), "keep");
    // A default-made iterator is the end, so equality means the folder is empty and no temporary
    // file was put into it.
    EXPECT_EQ(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(AtomicFile, AbandonedWriterChangesNothing) {
    TempDir dir;
    const std::string target = dir.File("a.dat");
    WriteBytes(target, "old");
    {
        // The inner scope ends the writer before the last checks: its destructor has to remove the
        // temporary file when the rename was never asked for.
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
    const std::string temp = TemporaryPathBeside(target);
    // The temporary file must share the target's folder, because a rename cannot cross from one
    // file system to another.
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(dir.Path()));
    WriteBytes(temp, "picture");
    std::string error;
    ASSERT_TRUE(ReplaceWithWrittenFile(temp, target, &error)) << error;
    EXPECT_EQ(ReadBytes(target), "picture");
    EXPECT_EQ(Permissions(target), 0600u);

    const std::string temp2 = TemporaryPathBeside(target);
    WriteBytes(temp2, "second");
    FailingFileCalls calls;
    calls.FailAt(FileCall::Fsync, 1, EIO);
    // On failure the function also has to remove the file it was given; the count of other files
    // below checks that.
    EXPECT_FALSE(ReplaceWithWrittenFile(temp2, target, &error));
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos);
    EXPECT_EQ(ReadBytes(target), "picture");
    EXPECT_EQ(OtherFiles(dir, target), 0u);
}

// The names of the files in the folder besides the target.
std::vector<std::string> OtherNames(const TempDir& dir, const std::string& target) {
    // A directory is listed in no fixed order, so callers compare the whole list only when they
    // expect a single name.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().string() != target)
            names.push_back(entry.path().filename().string());
    return names;
}

// A child process that starts a save of the target, writes part of it and
// then either dies at once (as a killed save does) or waits, alive, until
// its pipe is closed.
pid_t StartSaveInChild(const std::string& target, bool die, int* release) {
    // Two pipes: the child reports over ready that its temporary file is begun, and pipeFds holds
    // it until the parent lets go. The function returns only after the report, so the caller can
    // rely on the file being there.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[1]);
        ::close(ready[0]);
        auto* w = new AtomicFileWriter; // never destroyed: the process ends mid-save
        const bool begun = w->Begin(target) && w->Write("half a file");
        char c = begun ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        // The read ends when the last write end of the pipe is closed. The child closed its own
        // copy above, so the parent frees it by closing *release. _exit then skips destructors,
        // which leaves the temporary file in place.
        if (!die)
            (void)!::read(pipeFds[0], &c, 1);
        ::_exit(0);
    }
    ::close(pipeFds[0]);
    ::close(ready[1]);
    // If the child ends without a report, the read brings nothing and c stays 'n', so the caller
    // gets -1.
    char c = 'n';
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    *release = pipeFds[1];
    return c == 'y' ? child : -1;
}

TEST(AtomicFile, TemporaryFilesOfKilledSavesAreRemovedAtTheNextSave) {
    TempDir dir;
    const std::string target = dir.File("iv1.dat");
    const std::string other = dir.File("iv2.dat");
    WriteBytes(target, "old");
    int release = -1;
    int dead = -1;
    const pid_t running = StartSaveInChild(target, false, &release);
    ASSERT_GT(running, 0);
    // The parent waits for this child, so its process is certainly over before a later save has to
    // tell its file from that of the running one.
    const pid_t killed = StartSaveInChild(target, true, &dead);
    ASSERT_GT(killed, 0);
    ::waitpid(killed, nullptr, 0);
    ::close(dead);
    const pid_t killedOther = StartSaveInChild(other, true, &dead);
    ASSERT_GT(killedOther, 0);
    ::waitpid(killedOther, nullptr, 0);
    ::close(dead);

    // What a user finds in the folder names the target it was for.
    const std::vector<std::string> left = OtherNames(dir, target);
    // Two files for iv1.dat, from the running and the killed save, and one for iv2.dat, which
    // itself does not exist yet.
    ASSERT_EQ(left.size(), 3u);
    for (const std::string& name : left) {
        EXPECT_TRUE(name.rfind(".iv1.dat.", 0) == 0 || name.rfind(".iv2.dat.", 0) == 0) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    }

    // The killed save's file goes; the one of the save still running and
    // the one of the other target stay.
    ASSERT_TRUE(WriteFileAtomically(target, "new", nullptr));
    EXPECT_EQ(ReadBytes(target), "new");
    std::vector<std::string> after = OtherNames(dir, target);
    std::erase(after, "iv2.dat");
    ASSERT_EQ(after.size(), 2u);
    std::size_t ofTarget = 0;
    for (const std::string& name : after)
        ofTarget += name.rfind(".iv1.dat.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(ofTarget, 1u) << "the running save's file must stay";

    ::close(release);
    ::waitpid(running, nullptr, 0);
    // With the running child gone too, a save of each target clears what was left for it, and only
    // the finished iv2.dat remains beside iv1.dat.
    ASSERT_TRUE(WriteFileAtomically(other, "x", nullptr));
    ASSERT_TRUE(WriteFileAtomically(target, "newer", nullptr));
    after = OtherNames(dir, target);
    EXPECT_EQ(after, std::vector<std::string>{"iv2.dat"});

    // A file written by another library (the plot exports) clears them too.
    const pid_t killedExport = StartSaveInChild(target, true, &dead);
    ASSERT_GT(killedExport, 0);
    ::waitpid(killedExport, nullptr, 0);
    ::close(dead);
    const std::string temp = TemporaryPathBeside(target);
    // Asking for the path already clears the leftovers, before anything is written. The list also
    // shows that no file is created at the returned path yet.
    EXPECT_EQ(OtherNames(dir, target), std::vector<std::string>{"iv2.dat"});
    DiscardTemporaryFile(temp);
}

// The longest names a folder can hold: the temporary name must fit the
// limit of a file name too.
TEST(AtomicFile, SavesTargetsWithNamesUpToTheLimit) {
    TempDir dir;
    // With a dot in front and .tmp behind, a 255-byte name would grow to at least 260 bytes, over
    // the limit of 255, so the target's part has to be shortened.
    for (const std::size_t length : {std::size_t{230}, std::size_t{231}, std::size_t{240},
                                     std::size_t{254}, std::size_t{255}}) {
        const std::string target = dir.File(std::string(length - 4, 'n') + ".dat");
        std::string error;
        EXPECT_TRUE(WriteFileAtomically(target, "bytes", &error)) << length << ": " << error;
        EXPECT_EQ(ReadBytes(target), "bytes") << length;
        EXPECT_LE(std::filesystem::path(TemporaryPathBeside(target)).filename().string().size(),
                  255u);
    }
    // A name of two-byte characters is not cut inside one.
    const std::string wide = dir.File(std::string(121, 'a') + [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "\xc3\xa9";
        return s;
    }());
    AtomicFileWriter w;
    ASSERT_TRUE(w.Begin(wide));
    const std::string name = std::filesystem::path(w.temporaryPath()).filename().string();
    // The name starts with a dot, so the search begins at 1 and finds the dot that ends the
    // target's part. 0xc3 is the first byte of each two-byte character; if it came last, its
    // second byte 0xa9 would have been cut off.
    const std::size_t cut = name.find('.', 1);
    ASSERT_NE(cut, std::string::npos);
    EXPECT_NE(static_cast<unsigned char>(name[cut - 1]), 0xc3u) << "a character was cut";
}

} // namespace
} // namespace quorbit
