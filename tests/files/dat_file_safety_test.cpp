// Saving and opening data files when things go wrong: a full disk or a
// failing call at any step of a save, a program killed while saving, a
// read-only file, a FIFO or a device given as a data file, and tokens
// longer than the reader's window.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include "fakes/failing_file_calls.h"
#include "file_fixture.h"
#include "files/dat_file.h"
#include "files/dxb_file.h"

namespace quorbit {
namespace {

using testing::AddCurve;
using testing::FailingFileCalls;
using testing::FileCall;
using testing::ReadBytes;
using testing::WriteBytes;

class DatSaveTest : public ::testing::Test {
protected:
    DatSaveTest() { w.context.path = dat; }

    // Saves a picture of `curves` curves of `points` points whose values
    // depend on `seed`, so two seeds give two different pairs of files.
    void Fill(testing::FilesWorld& world, int seed, int curves, int points) {
        ClearCurveSet(world.picture);
        for (int c = 0; c < curves; ++c) {
            std::vector<CurvePoint> p;
            for (int i = 0; i < points; ++i)
                p.push_back({static_cast<float>(i * 0.001 + seed), static_cast<float>(c + seed)});
            AddCurve(world.picture, p, "curve" + std::to_string(seed));
        }
    }

    testing::TempDir dir;
    testing::FilesWorld w;
    std::string dat = dir.File("RUN1.DAT");
    std::string info = dir.File("RUN1.ini");
};

struct SaveFailure {
    const char* name;
    FileCall call;
    std::size_t at; // counted from 1: the DAT file's call comes first
    int error;
    bool datReplaced; // the DAT file's rename went through before the failure
};

void PrintTo(const SaveFailure& c, std::ostream* os) {
    *os << c.name;
}

class DatSaveFailure : public DatSaveTest, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(DatSaveFailure, OldFilesStayAndTheReasonIsShown) {
    const SaveFailure& c = GetParam();
    Fill(w, 1, 3, 2000);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    const std::string oldDat = ReadBytes(dat);
    const std::string oldInfo = ReadBytes(info);
    Fill(w, 2, 3, 2000);

    FailingFileCalls calls;
    calls.FailAt(c.call, c.at, c.error);
    EXPECT_EQ(WriteDatFile(w.context), -3);
    if (c.datReplaced)
        EXPECT_NE(ReadBytes(dat), oldDat);
    else
        EXPECT_EQ(ReadBytes(dat), oldDat);
    EXPECT_EQ(ReadBytes(info), oldInfo);
    ASSERT_EQ(w.host.messages.size(), 1u);
    const std::string& text = w.host.messages[0].text;
    EXPECT_NE(text.find(std::strerror(c.error)), std::string::npos) << text;
    EXPECT_NE(text.find(dir.File("RUN1.")), std::string::npos) << text;
    // A file that cannot be created is said so before anything was written.
    const char* says = c.call == FileCall::Open ? "Can't open file"
                       : c.datReplaced          ? "its info file was not changed"
                                                : "were not changed";
    EXPECT_NE(text.find(says), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, DatSaveFailure,
    ::testing::Values(SaveFailure{"DatCreate", FileCall::Open, 1, EACCES, false},
                      SaveFailure{"InfoCreate", FileCall::Open, 2, EMFILE, false},
                      SaveFailure{"DatDiskFull", FileCall::Write, 1, ENOSPC, false},
                      SaveFailure{"InfoDiskFull", FileCall::Write, 2, ENOSPC, false},
                      SaveFailure{"DatFlush", FileCall::Fsync, 1, EIO, false},
                      SaveFailure{"InfoFlush", FileCall::Fsync, 2, EIO, false},
                      SaveFailure{"DatClose", FileCall::Close, 1, EDQUOT, false},
                      SaveFailure{"InfoClose", FileCall::Close, 2, EDQUOT, false},
                      SaveFailure{"DatRename", FileCall::Rename, 1, EXDEV, false},
                      SaveFailure{"InfoRename", FileCall::Rename, 2, EXDEV, true}),
    [](const ::testing::TestParamInfo<SaveFailure>& info) { return std::string(info.param.name); });

TEST_F(DatSaveTest, ReadOnlyDatFileChangesNeitherFile) {
    WriteBytes(dat, "old data\r\n");
    WriteBytes(info, "[Picture Info]\r\nNumberOfCurves=1\r\n");
    ASSERT_EQ(::chmod(dat.c_str(), 0444), 0);
    AddCurve(w.picture, {{1, 2}}, "a");
    AddCurve(w.picture, {{3, 4}}, "b");
    EXPECT_EQ(WriteDatFile(w.context), -3);
    EXPECT_EQ(ReadBytes(dat), "old data\r\n");
    EXPECT_EQ(ReadBytes(info), "[Picture Info]\r\nNumberOfCurves=1\r\n");
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_NE(w.host.messages[0].text.find(dat + ": " + std::strerror(EACCES)), std::string::npos);
}

// A child saves a large picture over an older one and is killed at a random
// moment of the save: each file holds its old bytes or its new ones.
TEST_F(DatSaveTest, KilledWhileSavingLeavesOldOrNewBytes) {
    constexpr int kCurves = 8;
    constexpr int kPoints = 40000; // about 8 MB of DAT file
    testing::TempDir other;
    testing::FilesWorld world;
    world.context.path = other.File("RUN1.DAT");
    Fill(world, 2, kCurves, kPoints);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(WriteDatFile(world.context), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string newDat = ReadBytes(other.File("RUN1.DAT"));
    const std::string newInfo = ReadBytes(other.File("RUN1.ini"));

    Fill(w, 1, kCurves, kPoints);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    const std::string oldDat = ReadBytes(dat);
    const std::string oldInfo = ReadBytes(info);
    ASSERT_NE(oldDat, newDat);

    std::mt19937 random(15);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 5 / 4;
    std::uniform_int_distribution<long> when(0, std::max<long>(span, 1000));
    int sawOld = 0;
    int sawNew = 0;
    for (int run = 0; run < 25; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Fill(w, 2, kCurves, kPoints);
            ::_exit(WriteDatFile(w.context) == 0 ? 0 : 1);
        }
        ::usleep(static_cast<useconds_t>(when(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string d = ReadBytes(dat);
        const std::string i = ReadBytes(info);
        ASSERT_TRUE(d == oldDat || d == newDat) << "run " << run << ": DAT file of " << d.size();
        ASSERT_TRUE(i == oldInfo || i == newInfo) << "run " << run << ": info file of " << i.size();
        if (d == newDat) {
            ++sawNew;
            WriteBytes(dat, oldDat);
            WriteBytes(info, oldInfo);
        } else {
            ++sawOld;
        }
        WriteBytes(info, oldInfo);
    }
    // The kill times spread over the whole save (a quarter beyond it), so
    // most runs are cut inside it.
    EXPECT_GT(sawOld, 0);
    RecordProperty("runs_with_new_files", sawNew);
}

// Both renames come right after each other, then the folder is flushed
// once: no flush between them widens the moment in which a new DAT file
// stands beside an old info file.
TEST_F(DatSaveTest, BothRenamesComeTogetherThenOneFolderFlush) {
    Fill(w, 1, 2, 300);
    FailingFileCalls calls;
    ASSERT_EQ(WriteDatFile(w.context), 0);
    const std::vector<FileCall> sequence = calls.Sequence();
    const auto firstRename = std::find(sequence.begin(), sequence.end(), FileCall::Rename);
    ASSERT_NE(firstRename, sequence.end());
    EXPECT_EQ(std::vector<FileCall>(firstRename, sequence.end()),
              (std::vector<FileCall>{FileCall::Rename, FileCall::Rename, FileCall::Fsync}));
}

// A DAT file whose base name takes the whole limit of a file name.
TEST_F(DatSaveTest, LongestBaseNamesAreSaved) {
    for (const std::size_t length : {std::size_t{231}, std::size_t{243}, std::size_t{255}}) {
        const std::string name = std::string(length - 4, 'L') + ".dat";
        testing::FilesWorld world;
        world.context.path = dir.File(name);
        Fill(world, 3, 2, 10);
        ASSERT_EQ(WriteDatFile(world.context), 0) << length;
        ASSERT_TRUE(world.host.messages.empty()) << world.host.messages[0].text;
        testing::FilesWorld reader;
        reader.context.path = world.context.path;
        ASSERT_EQ(ReadDatFile(reader.context, false), 0) << length;
        EXPECT_TRUE(reader.host.messages.empty()) << length;
        ASSERT_EQ(reader.picture.count, 2) << length;
        EXPECT_EQ(reader.picture.curves[1].count, 10) << length;
    }
}

// How a DAT file can come to stand beside an info file saved with another
// one.
struct MixedPair {
    const char* name;
    void (*change)(const std::string& dat, const std::string& otherDat);
};

void PrintTo(const MixedPair& c, std::ostream* os) {
    *os << c.name;
}

class DatPairTest : public DatSaveTest, public ::testing::WithParamInterface<MixedPair> {
protected:
    // The kept picture a refused read must leave as it is.
    void Keep() {
        ClearCurveSet(w.picture);
        AddCurve(w.picture, {{7, 8}}, "kept");
    }
};

// The info file's DatFileSize and DatFileCRC32 are the DAT file's length and
// its CRC-32 as zlib computes it (the reference here), for a file of one
// piece and for one the reader checks in several pieces; the reader takes
// the pair without a question.
TEST_F(DatSaveTest, TheSignatureIsTheDatFilesSizeAndZlibsCrc32) {
    for (const int points : {40, 65535}) {
        SCOPED_TRACE(points);
        Fill(w, 3, points > 1000 ? 8 : 3, points);
        ASSERT_EQ(WriteDatFile(w.context), 0);
        const std::string bytes = ReadBytes(dat);
        uLong crc = ::crc32(0L, Z_NULL, 0);
        for (std::size_t at = 0; at < bytes.size(); at += 1u << 20) {
            const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), part);
        }
        char want[16];
        std::snprintf(want, sizeof want, "%08X", static_cast<unsigned>(crc));
        const std::string infoText = ReadBytes(info);
        // The whole value: the key's line ends after it.
        auto holds = [&infoText](const std::string& line) {
            const std::size_t at = infoText.find(line);
            return at != std::string::npos && at + line.size() < infoText.size() &&
                   (infoText[at + line.size()] == '\r' || infoText[at + line.size()] == '\n');
        };
        EXPECT_TRUE(holds("DatFileCRC32=" + std::string(want))) << want;
        EXPECT_TRUE(holds("DatFileSize=" + std::to_string(bytes.size())));
        w.host.messages.clear();
        ClearCurveSet(w.picture);
        ASSERT_EQ(ReadDatFile(w.context, false), 0);
        EXPECT_TRUE(w.host.messages.empty());
        EXPECT_EQ(w.picture.count, points > 1000 ? 8 : 3);
    }
}

TEST_P(DatPairTest, MixedPairIsNeverReadSilently) {
    // Two saves of one name: three curves of 40 points, then two of 25.
    Fill(w, 1, 3, 40);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    testing::TempDir other;
    testing::FilesWorld second;
    second.context.path = other.File("RUN1.DAT");
    Fill(second, 2, 2, 25);
    ASSERT_EQ(WriteDatFile(second.context), 0);
    EXPECT_EQ(AnnouncedPointCounts(w.ui, dat), (std::vector<std::uint16_t>{40, 40, 40}));
    GetParam().change(dat, second.context.path);
    // The info file announces nothing for a DAT file it was not saved with.
    EXPECT_TRUE(AnnouncedPointCounts(w.ui, dat).empty());
    const std::string datBytes = ReadBytes(dat);
    const std::string infoBytes = ReadBytes(info);
    const std::string_view infoView = infoBytes;

    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
        auto read = [&] {
            return fromMemory ? ReadDatText(w.context, false, datBytes, &infoView)
                              : ReadDatFile(w.context, false);
        };
        // Declined: nothing changes.
        Keep();
        w.host.messages.clear();
        w.host.answers.push_back(platform::AnswerNo);
        EXPECT_EQ(read(), -1);
        ASSERT_EQ(w.host.messages.size(), 1u);
        EXPECT_EQ(w.host.messages[0].title, kInfoMismatchTitle);
        EXPECT_NE(w.host.messages[0].text.find(info), std::string::npos) << w.host.messages[0].text;
        EXPECT_NE(w.host.messages[0].text.find(dat), std::string::npos);
        ASSERT_EQ(w.picture.count, 1);
        EXPECT_EQ(w.picture.curves[0].name, "kept");

        // Accepted: read as plain columns, without the other save's counts
        // and names.
        w.host.messages.clear();
        w.host.answers.push_back(platform::AnswerYes);
        EXPECT_EQ(read(), 0);
        ASSERT_EQ(w.host.messages.size(), 1u);
        ASSERT_GT(w.picture.count, 0);
        EXPECT_EQ(w.picture.curves[0].name, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DatPairTest,
    ::testing::Values(MixedPair{"NewerDatOfAnotherSave",
                                [](const std::string& dat, const std::string& otherDat) {
                                    WriteBytes(dat, ReadBytes(otherDat));
                                }},
                      MixedPair{"SameSizeOtherDigits",
                                [](const std::string& dat, const std::string&) {
                                    std::string bytes = ReadBytes(dat);
                                    const std::size_t at = bytes.find('1', bytes.size() / 2);
                                    bytes[at] = '2';
                                    WriteBytes(dat, bytes);
                                }},
                      MixedPair{"CutShort",
                                [](const std::string& dat, const std::string&) {
                                    std::string bytes = ReadBytes(dat);
                                    bytes.resize(bytes.size() - 5);
                                    WriteBytes(dat, bytes);
                                }}),
    [](const ::testing::TestParamInfo<MixedPair>& info) { return std::string(info.param.name); });

// A matching pair, and an info file saved before the signature keys
// existed, read without a question.
TEST_F(DatSaveTest, MatchingAndOlderPairsAreReadWithoutAQuestion) {
    // Averaging counts as a loaded program holds them (at least 1).
    w.daq.averaging.GetCurrentAveragingTimes = 1;
    w.daq.averaging.GetVoltageAveragingTimes = 1;
    Fill(w, 1, 3, 40);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    std::string older;
    {
        const std::string bytes = ReadBytes(info);
        std::size_t from = 0;
        while (from < bytes.size()) {
            std::size_t end = bytes.find('\n', from);
            end = end == std::string::npos ? bytes.size() : end + 1;
            const std::string line = bytes.substr(from, end - from);
            if (line.rfind("DatFile", 0) != 0)
                older += line;
            from = end;
        }
        ASSERT_LT(older.size(), bytes.size());
    }
    for (const bool withSignature : {true, false}) {
        if (!withSignature)
            WriteBytes(info, older);
        ClearCurveSet(w.picture);
        w.host.messages.clear();
        EXPECT_EQ(ReadDatFile(w.context, false), 0) << withSignature;
        EXPECT_TRUE(w.host.messages.empty()) << w.host.messages[0].text;
        ASSERT_EQ(w.picture.count, 3);
        EXPECT_EQ(w.picture.curves[2].name, "curve1");
        EXPECT_EQ(w.picture.curves[2].count, 40);
    }
}

// Opening a data file names the settings of its info file that were outside
// their range, as loading the settings file does.
TEST_F(DatSaveTest, InfoFileSettingsOutsideTheirRangeAreNamed) {
    w.daq.averaging.GetCurrentAveragingTimes = 1;
    w.daq.averaging.GetVoltageAveragingTimes = 1;
    Fill(w, 1, 1, 3);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    std::string text = ReadBytes(info);
    const std::string key = "GetVoltageAveragingTimes=1";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, key.size(), "GetVoltageAveragingTimes=0");
    WriteBytes(info, text);
    EXPECT_EQ(ReadDatFile(w.context, false), 0);
    EXPECT_EQ(w.daq.averaging.GetVoltageAveragingTimes, 1);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text,
              "These settings in\n" + info +
                  "\nwere outside their range; the values in force were kept:\n"
                  "[Math] GetVoltageAveragingTimes (allowed: a whole number from 1 to 65535)");
}

// A missing DAT file is said so; its info file is not asked about.
TEST_F(DatSaveTest, MissingDatFileIsSaidWithoutAskingAboutItsInfoFile) {
    Fill(w, 1, 1, 3);
    ASSERT_EQ(WriteDatFile(w.context), 0);
    ASSERT_EQ(::unlink(info.c_str()), 0);
    ASSERT_EQ(::unlink(dat.c_str()), 0);
    EXPECT_EQ(ReadDatFile(w.context, false), -3);
    ASSERT_EQ(w.host.messages.size(), 1u);
    EXPECT_EQ(w.host.messages[0].text, "Can't open DAT file");
}

// Makes this process the owner of a mount namespace of its own (as root, or
// through a user namespace); false when the system allows neither.
bool OwnMountNamespace() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        write("/proc/self/setgroups", "deny");
        if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A save into a folder on a read-only file system (a write-protected
// memory stick, a mount of a server's export) is told as such, not as a
// file the user marked read-only.
TEST_F(DatSaveTest, ReadOnlyFileSystemIsToldAsSuch) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto answer = [&](const std::string& text, int status) {
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(status);
        };
        if (!OwnMountNamespace())
            answer("no mount namespace", 2);
        const std::string folder = dir.File("stick");
        ::mkdir(folder.c_str(), 0755);
        if (::mount("stick", folder.c_str(), "tmpfs", 0, "size=4m") != 0)
            answer("no tmpfs", 2);
        testing::FilesWorld world;
        world.context.path = folder + "/old.dat";
        Fill(world, 1, 1, 5);
        if (WriteDatFile(world.context) != 0)
            answer("first save failed", 1);
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            answer("no read-only remount", 2);
        std::string said;
        for (const char* name : {"/old.dat", "/new.dat"}) {
            world.host.messages.clear();
            world.context.path = folder + name;
            const int result = WriteDatFile(world.context);
            said += std::to_string(result) + "|";
            for (const auto& m : world.host.messages)
                said += m.text + "|";
        }
        answer(said, 0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot mount a read-only file system here: " << said;
    ASSERT_EQ(WEXITSTATUS(status), 0) << said;
    // Over the pair that is there, and as a new file.
    EXPECT_EQ(said.find("ReadOnly"), std::string::npos) << said;
    EXPECT_EQ(said.find("-4|"), std::string::npos) << said;
    const std::string reason = std::strerror(EROFS);
    std::size_t seen = 0;
    for (std::size_t at = said.find(reason); at != std::string::npos;
         at = said.find(reason, at + 1))
        ++seen;
    EXPECT_EQ(seen, 2u) << said;
}

class ReaderInputTest : public DatSaveTest {};

TEST_F(ReaderInputTest, FifoDeviceAndFolderAreRefusedWithoutBlocking) {
    const std::string fifo = dir.File("PIPE.DAT");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string fifoDxb = dir.File("PIPE.DXB");
    ASSERT_EQ(::mkfifo(fifoDxb.c_str(), 0644), 0);
    // An info file that is a FIFO too: it reads as missing.
    ASSERT_EQ(::mkfifo(dir.File("PIPE.ini").c_str(), 0644), 0);
    AddCurve(w.picture, {{1, 2}}, "kept");

    w.host.answers.push_back(platform::AnswerYes);
    w.context.path = fifo;
    EXPECT_EQ(ReadDatFile(w.context, false), -3);
    w.context.path = "/dev/zero";
    w.host.answers.push_back(platform::AnswerYes);
    EXPECT_EQ(ReadDatFile(w.context, false), -3);
    w.context.path = fifoDxb;
    EXPECT_NE(ReadDxbFile(w.context, false), 0);
    ASSERT_EQ(w.picture.count, 1);
    EXPECT_EQ(w.picture.curves[0].name, "kept");
}

// One "number" much longer than the file reader's first window, and long
// runs of blanks: the file reads as the same text in memory does.
TEST_F(ReaderInputTest, LongTokensReadTheSameFromDiskAndMemory) {
    const std::string blanks(3 << 20, ' ');
    const std::string longNumber = "1." + std::string(3 << 20, '5');
    const std::string text = "1 2 3 4\r\n" + longNumber + " 7" + blanks + "8 9\r\n5 6 " +
                             std::string(2 << 20, '0') + "1 2\r\n";
    WriteBytes(dat, text);
    testing::FilesWorld fromMemory;
    fromMemory.context.path = dat;
    w.host.answers.push_back(platform::AnswerYes);
    fromMemory.host.answers.push_back(platform::AnswerYes);
    ASSERT_EQ(ReadDatFile(w.context, false), 0);
    ASSERT_EQ(ReadDatText(fromMemory.context, false, text, nullptr), 0);
    ASSERT_EQ(w.picture.count, fromMemory.picture.count);
    ASSERT_EQ(w.picture.count, 2);
    for (std::uint16_t c = 0; c < w.picture.count; ++c) {
        const Curve& a = w.picture.curves[c];
        const Curve& b = fromMemory.picture.curves[c];
        ASSERT_EQ(a.count, b.count) << c;
        for (std::uint16_t i = 0; i < a.count; ++i) {
            EXPECT_EQ(a.points[i].x, b.points[i].x) << c << " " << i;
            EXPECT_EQ(a.points[i].y, b.points[i].y) << c << " " << i;
        }
    }
    EXPECT_EQ(w.picture.curves[0].count, 3);
    EXPECT_FLOAT_EQ(w.picture.curves[0].points[1].x, 1.5555556f);
}

} // namespace
} // namespace quorbit
