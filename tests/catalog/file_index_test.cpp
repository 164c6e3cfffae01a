// DAT files as the catalog describes, indexes and checks them.
#include "catalog/file_index.h"

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "settings/temp_dir.h"

namespace quorbit::catalog {
namespace {

using testing::TempDir;
using testing::WriteBytes;

constexpr const char* kInfo = "[Picture Info]\r\nKYN_Version=3.13\r\nDate&TimeBin=1798934400\r\n"
                              "GraphName=Ic(H) graph\r\nDesigner=bob\r\nChipName=chip 7\r\n"
                              "CircuitName=JJ 'A'\r\nComment0=at 4.2 K\r\nComment1=second\r\n"
                              "CommentLines=2\r\nNumberOfCurves=2\r\nNumberOfPointsInCurve0=3\r\n"
                              "NumberOfPointsInCurve1=2\r\n";

void WriteDat(const std::string& datPath, const std::string& numbers, const char* info = kInfo) {
    WriteBytes(datPath, numbers);
    if (info)
        WriteBytes(InfoPathFor(datPath), info);
}

std::unique_ptr<Catalog> OpenIn(const TempDir& dir) {
    CatalogLocation where;
    where.sqlitePath = dir.File("c.sqlite");
    std::string error;
    auto c = Catalog::Open(where, error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Known SHA-256 digests (FIPS 180-2's "abc" and the empty message), one
// file read in many blocks, and no checksum of a file that cannot be read.
TEST(FileIndex, TheChecksumIsTheFilesSha256) {
    TempDir dir;
    struct Case {
        std::string bytes;
        const char* sha256;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        WriteBytes(dir.File("f.dat"), c.bytes);
        EXPECT_EQ(FileChecksum(dir.File("f.dat")), c.sha256) << c.bytes.size() << " bytes";
    }
    EXPECT_EQ(FileChecksum(dir.File("none.dat")), "");
}

TEST(FileIndex, DescribesTheDatFileAndItsInfoKeys) {
    TempDir dir;
    WriteDat(dir.File("a.dat"), "1 2 3 4\r\n");
    DatDescription d;
    ASSERT_TRUE(DescribeDat(dir.File("a.dat"), d));
    // SHA-256 of "1 2 3 4\r\n".
    EXPECT_EQ(d.checksum, FileChecksum(dir.File("a.dat")));
    EXPECT_EQ(d.checksum.size(), 64u);
    EXPECT_EQ(d.size, 9);
    EXPECT_EQ(d.date, 1798934400);
    EXPECT_EQ(d.chip, "chip 7");
    EXPECT_EQ(d.circuit, "JJ 'A'");
    EXPECT_EQ(d.designer, "bob");
    EXPECT_EQ(d.graph, "Ic(H) graph");
    EXPECT_EQ(d.comment, "at 4.2 K\r\nsecond\r\n");
    EXPECT_EQ(d.curves, 2);
    EXPECT_EQ(d.points, 5);
    EXPECT_EQ(d.info, kInfo);
    EXPECT_FALSE(DescribeDat(dir.File("missing.dat"), d));
}

TEST(FileIndex, InfoPathsFollowTheDataFileRule) {
    EXPECT_EQ(InfoPathFor("/d/RUN1.DAT"), "/d/RUN1.ini");
    EXPECT_EQ(InfoPathFor("/d.x/run"), "/d.x/run.ini");
    EXPECT_EQ(InfoPathFor("run.a.dat"), "run.a.ini");
}

TEST(FileIndex, ClaimedCountsCostNoMemory) {
    DatDescription d;
    ReadInfoKeys("[Picture Info]\r\nNumberOfCurves=99999999\r\nCommentLines=-5\r\n", d);
    EXPECT_EQ(d.curves, 65535);
    EXPECT_EQ(d.points, 0);
    EXPECT_EQ(d.comment, "");
}

TEST(FileIndex, IndexesAFolderOnceAndChecksItsFiles) {
    TempDir dir;
    const std::string data = dir.File("data");
    std::filesystem::create_directories(data + "/chip 7/march");
    WriteDat(data + "/a.dat", "1 2\r\n");
    WriteDat(data + "/chip 7/march/b.DAT", "3 4\r\n");
    WriteDat(data + "/chip 7/copy of a.dat", "1 2\r\n"); // the same bytes: skipped
    WriteDat(data + "/chip 7/bare.dat", "5 6\r\n", nullptr); // no info file: still a file
    WriteBytes(data + "/notes.txt", "not a DAT file");
    std::filesystem::create_symlink(data, data + "/chip 7/loop");
    auto catalog = OpenIn(dir);
    ASSERT_TRUE(catalog);
    IndexResult first;
    std::string error;
    ASSERT_TRUE(IndexFolder(*catalog, data, "eve", first, error)) << error;
    EXPECT_EQ(first.found, 4u);
    EXPECT_EQ(first.added, 3u);
    EXPECT_EQ(first.skipped, 1u);
    IndexResult second;
    ASSERT_TRUE(IndexFolder(*catalog, data, "eve", second, error));
    EXPECT_EQ(second.added, 0u);
    EXPECT_EQ(second.skipped, 4u);

    // One file moves away, one is rewritten with other numbers.
    std::filesystem::rename(data + "/chip 7/march/b.DAT", dir.File("b.DAT"));
    WriteBytes(data + "/chip 7/bare.dat", "5 6.5\r\n");
    std::vector<FileState> states;
    ASSERT_TRUE(CheckFiles(*catalog, states, error)) << error;
    std::map<std::string, FileState::State> byPath;
    for (const FileState& s : states)
        byPath[s.file.path] = s.state;
    ASSERT_EQ(byPath.size(), 3u);
    EXPECT_EQ(byPath[data + "/chip 7/bare.dat"], FileState::State::Changed);
    EXPECT_EQ(byPath[data + "/chip 7/march/b.DAT"], FileState::State::Moved);
    // Whichever of the two copies was indexed is still there as it was.
    const std::string copy = byPath.count(data + "/a.dat") ? "/a.dat" : "/chip 7/copy of a.dat";
    EXPECT_EQ(byPath[data + copy], FileState::State::Same);

    // The moved file is found again by its bytes.
    DatDescription moved;
    ASSERT_TRUE(DescribeDat(dir.File("b.DAT"), moved));
    EXPECT_EQ(FindByChecksum(dir.Path(), moved.size, moved.checksum), dir.File("b.DAT"));
    EXPECT_EQ(FindByChecksum(data, moved.size, moved.checksum), "");
}

} // namespace
} // namespace quorbit::catalog
