// The points of a large DAT text read in pieces on several threads: the
// same curves, bit for bit, as one pass gives, also when the text is not
// laid out one line of points per line (then the pieces give way to the
// single pass).
#include "files/dat_points.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/dat_lines.h"

namespace quorbit {
namespace {

class DatPoints : public ::testing::Test {
protected:
    DatPoints() {
        ResizeCurveSet(source, 5);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
        std::uniform_int_distribution<int> exponent(-30, 30);
        for (std::uint16_t c = 0; c < 5; ++c) {
            Curve& curve = source.curves[c];
            ResizeCurve(curve, lengths[c]);
            for (std::uint16_t k = 0; k < curve.count; ++k)
                curve.points[k] = {mantissa(rng) *
                                       std::pow(10.0f, static_cast<float>(exponent(rng))),
                                   mantissa(rng)};
        }
        DataFileOptions options;
        options.sort = 1; // no blank places: the sorted layout
        FormatDatText(
            source, options,
            [&](const char* p, std::size_t n) {
                text.append(p, n);
                return true;
            },
            1);
        layout.counts.assign(std::begin(lengths), std::end(lengths));
        layout.xFactor = 1e-3f;
    }

    // Reads `t` with the given threads into a fresh picture.
    void Read(const std::string& t, unsigned threads, CurveSet& picture) {
        ResizeCurveSet(picture, 5);
        ASSERT_EQ(ReadAnnouncedPoints(picture, layout, t, threads), 0);
    }

    static void ExpectSame(const CurveSet& a, const CurveSet& b) {
        ASSERT_EQ(a.count, b.count);
        for (std::uint16_t c = 0; c < a.count; ++c) {
            ASSERT_EQ(a.curves[c].count, b.curves[c].count) << "curve " << c;
            EXPECT_EQ(std::memcmp(a.curves[c].points, b.curves[c].points,
                                  a.curves[c].count * sizeof(CurvePoint)),
                      0)
                << "curve " << c;
        }
    }

    const std::uint16_t lengths[5] = {65535, 65535, 40000, 12, 39999};
    CurveSet source;
    std::string text;
    AnnouncedPoints layout;
};

TEST_F(DatPoints, PiecesReadWhatOnePassReads) {
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    CurveSet serial, parallel;
    Read(text, 1, serial);
    Read(text, 4, parallel);
    ExpectSame(serial, parallel);
    ASSERT_EQ(parallel.curves[0].count, 65535);
    EXPECT_EQ(parallel.curves[3].count, 12);
    // The values are those written, scaled by the unit prefix.
    char written[32];
    std::snprintf(written, sizeof written, "%g",
                  static_cast<double>(source.curves[4].points[39998].x));
    EXPECT_EQ(parallel.curves[4].points[39998].x, std::strtof(written, nullptr) * 1e-3f);
}

TEST_F(DatPoints, TextsThatAreNotOneLineOfPointsPerLineReadLikeOnePass) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    };
    const Case cases[] = {
        {"a number missing in the middle",
         [](std::string& t) { t.erase(t.find('\t', t.size() / 3), 12); }},
        {"a line break inside a line",
         [](std::string& t) { t[t.find('\t', t.size() / 2)] = '\n'; }},
        {"an extra number on a line",
         [](std::string& t) { t.insert(t.find('\n', t.size() / 4), "\t7"); }},
        {"the text ends early", [](std::string& t) { t.resize(t.size() * 2 / 3); }},
        {"a word in the middle", [](std::string& t) { t.insert(t.size() / 2, "x"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string changed = text;
        k.change(changed);
        CurveSet serial, parallel;
        Read(changed, 1, serial);
        Read(changed, 4, parallel);
        ExpectSame(serial, parallel);
    }
}

// The same text read from a file, through the reader's moving windows and
// in pieces side by side, gives the points read from memory.
class DatPointsFile : public DatPoints {
protected:
    DatPointsFile() {
        char pattern[] = "/tmp/quorbit-datpoints-XXXXXX";
        dir = ::mkdtemp(pattern);
        path = dir + "/points.dat";
    }
    ~DatPointsFile() override {
        std::remove(path.c_str());
        ::rmdir(dir.c_str());
    }

    // Reads `t` from a file with the given threads; `size` is the size the
    // reader is told (the file's own when 0).
    void ReadFile(const std::string& t, unsigned threads, CurveSet& picture,
                  std::uint64_t size = 0) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(t.data(), 1, t.size(), f);
        std::fclose(f);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        DatText file;
        file.fd = fd;
        file.size = size != 0 ? size : t.size();
        ResizeCurveSet(picture, 5);
        EXPECT_EQ(ReadAnnouncedPoints(picture, layout, file, threads), 0);
        ::close(fd);
    }

    std::string dir;
    std::string path;
};

TEST_F(DatPointsFile, FilesReadLikeMemoryInOnePassAndInPieces) {
    CurveSet memory, serial, parallel;
    Read(text, 1, memory);
    ReadFile(text, 1, serial);
    ReadFile(text, 4, parallel);
    ExpectSame(memory, serial);
    ExpectSame(memory, parallel);
    ASSERT_EQ(parallel.curves[1].count, 65535);
}

// Numbers and runs of blanks of every length land on the edges of the
// reader's windows (256 KiB) and of the pieces: long digit strings that
// only the full conversion takes, blanks longer than the quick path looks
// ahead and spellings scanf takes, each in place of one number, so the
// pieces still line up.
TEST_F(DatPointsFile, OddNumbersAcrossWindowAndPieceEdgesReadLikeMemory) {
    std::string odd = text;
    const std::string inserts[] = {std::string(300, ' ') + "\t2",
                                   "\t+1.5e+00",
                                   "\t" + std::string(40, '1') + ".5",
                                   "\t0.000000000000000000000012",
                                   "\t1e-45",
                                   "\t-0",
                                   "\t16777217",
                                   "\t3.4028236e38",
                                   "\t0x1p-3",
                                   "\tinf",
                                   "\t" + std::string(70000, '0') + "1"};
    // Replace the x of points near window edges by these spellings.
    for (std::size_t at = (1 << 18) - 40, i = 0; at < odd.size(); at += (1 << 18) + 7, ++i) {
        std::size_t tab = odd.find('\t', at);
        std::size_t next = odd.find('\t', tab + 1);
        // Not a number at the end of a line, nor the empty place a curve
        // without a point leaves: the next one then.
        while (next != std::string::npos && (odd.find('\n', tab) < next || next == tab + 1)) {
            tab = next;
            next = odd.find('\t', tab + 1);
        }
        if (next == std::string::npos)
            break;
        odd.replace(tab, next - tab, inserts[i % std::size(inserts)]);
    }
    ASSERT_GT(odd.size(), std::size_t{3} << 18);
    CurveSet memory, serial, parallel, memoryParallel;
    Read(odd, 1, memory);
    Read(odd, 4, memoryParallel);
    ReadFile(odd, 1, serial);
    ReadFile(odd, 4, parallel);
    ExpectSame(memory, memoryParallel);
    ExpectSame(memory, serial);
    ExpectSame(memory, parallel);
}

// A file that holds more than the size it was opened with (it grew, or the
// size was wrong) is still read to its end, its arrays growing past what
// the size allowed to reserve; one that holds less keeps what it holds.
TEST_F(DatPointsFile, SizesThatLieChangeNothingButTheReservation) {
    CurveSet memory, told, shorter, shorterFromMemory;
    Read(text, 1, memory);
    ReadFile(text, 4, told, 1000);
    ExpectSame(memory, told);
    const std::string cut = text.substr(0, text.size() / 3 + 5);
    Read(cut, 1, shorterFromMemory);
    ReadFile(cut, 4, shorter, text.size());
    ExpectSame(shorterFromMemory, shorter);
    EXPECT_LT(shorter.curves[0].count, 65535);
}

TEST_F(DatPointsFile, TextsThatAreNotOneLineOfPointsPerLineReadLikeMemory) {
    std::string changed = text;
    changed[changed.find('\t', changed.size() / 2)] = '\n';
    changed.insert(changed.find('\n', changed.size() / 4), "\t7");
    CurveSet memory, parallel;
    Read(changed, 1, memory);
    ReadFile(changed, 4, parallel);
    ExpectSame(memory, parallel);
}

// A text far shorter than the counts announce reserves room for what it
// can hold, not for the announcement.
TEST_F(DatPoints, ReservationIsBoundedByTheText) {
    CurveSet picture;
    ResizeCurveSet(picture, 5);
    ASSERT_EQ(ReadAnnouncedPoints(picture, layout, "1 2\t3 4\r\n", 4), 0);
    std::size_t capacity = 0;
    for (std::uint16_t c = 0; c < 5; ++c)
        capacity += picture.curves[c].capacity;
    EXPECT_LT(capacity, 64u) << "not the 65535 points a curve announces";
    EXPECT_EQ(picture.curves[0].count, 1);
    EXPECT_EQ(picture.curves[1].count, 1);
    EXPECT_EQ(picture.curves[1].points[0].y, 4.0f);
}

} // namespace
} // namespace quorbit
