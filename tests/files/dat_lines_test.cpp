// The DAT text of a picture large enough to be formatted on several
// threads: the same bytes as from one thread, and the same as printf makes
// line by line.
#include "files/dat_lines.h"

#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace quorbit {
namespace {

// The sink appends without a lock, so this helper relies on FormatDatText delivering its pieces
// one at a time and in order. The counter behind `pieces` is only incremented, so the caller must
// set it to zero first. The result of FormatDatText is dropped, since this sink never refuses a
// piece.
std::string Text(const CurveSet& picture, const DataFileOptions& options, unsigned threads,
                 std::size_t* pieces = nullptr) {
    std::string text;
    FormatDatText(
        picture, options,
        [&](const char* p, std::size_t n) {
            text.append(p, n);
            if (pieces != nullptr)
                ++*pieces;
            return true;
        },
        threads);
    return text;
}

// The layout written the plain way.
std::string PrintfText(const CurveSet& picture, const DataFileOptions& options) {
    const char delimiter = DelimiterCharacter(options.DelimitterID);
    const int width = EffectiveColumnWidth(options.ColumnWidth);
    // The longest curve sets the number of lines. With 65535 points, `k` still ends the loop: it
    // steps from 65534 to 65535, which is no longer below `lines`, before it could wrap.
    std::uint16_t lines = 0;
    for (std::uint16_t c = 0; c < picture.count; ++c)
        lines = std::max(lines, picture.curves[c].count);
    std::string text;
    // The widest column is 32, and a %g number in a column of that width stays within it, so two
    // columns, a delimiter and the terminating zero take 66 bytes.
    char field[128];
    for (std::uint16_t k = 0; k < lines; ++k) {
        for (std::uint16_t c = 0; c < picture.count; ++c) {
            const Curve& curve = picture.curves[c];
            if (k < curve.count) {
                // The width is a minimum, not a limit: at width 6 a value such as -1.23457e+06
                // still comes out with all its 12 characters and pushes the rest of the line
                // along.
                std::snprintf(field, sizeof field, "%*g%c%*g", width,
                              static_cast<double>(curve.points[k].x), delimiter, width,
                              static_cast<double>(curve.points[k].y));
                text += field;
            } else if (options.sort == 0) {
                // A curve that has run out of points leaves blanks of the same size when `sort` is
                // 0, 25 characters at width 12. With any other `sort` its place holds nothing, but
                // the separator below is still written, so later curves keep their position on the
                // line.
                std::snprintf(field, sizeof field, "%*s%c%*s", width, "", delimiter, width, "");
                text += field;
            }
            text += c + 1 < picture.count ? std::string(1, delimiter) : std::string("\r\n");
        }
    }
    return text;
}

class DatLines : public ::testing::Test {
protected:
    // Curves of different lengths, so some lines have empty places; values
    // of every size and sign.
    DatLines() {
        const std::uint16_t lengths[] = {40000, 65535, 12, 39999, 65535};
        ResizeCurveSet(picture, 5);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
        // The ends of this range reach the limits of float: 1e-40 is subnormal, and a mantissa
        // beyond about 3.4 times 1e38 overflows to infinity, so the formatter also meets those
        // spellings.
        std::uniform_int_distribution<int> exponent(-40, 38);
        for (std::uint16_t c = 0; c < 5; ++c) {
            Curve& curve = picture.curves[c];
            ResizeCurve(curve, lengths[c]);
            for (std::uint16_t k = 0; k < curve.count; ++k)
                curve.points[k] = {mantissa(rng) *
                                       std::pow(10.0f, static_cast<float>(exponent(rng))),
                                   static_cast<float>(k) * 1e-6f};
        }
    }
    CurveSet picture;
};

// For each layout the single-threaded text is the reference: the four-threaded text must equal it,
// and it must equal the printf text. The three cases cover each delimiter, both width limits and
// both values of `sort`.
TEST_F(DatLines, SeveralThreadsWriteTheBytesOfOne) {
    struct Case {
        std::uint16_t delimiter, width, sort;
    };
    for (const Case& k : {Case{1, 12, 0}, Case{0, 6, 1}, Case{2, 32, 0}}) {
        DataFileOptions options;
        options.DelimitterID = k.delimiter;
        options.ColumnWidth = k.width;
        options.sort = k.sort;
        std::size_t pieces = 0;
        const std::string serial = Text(picture, options, 1);
        const std::string parallel = Text(picture, options, 4, &pieces);
        EXPECT_GT(pieces, 4u) << "the text came in blocks";
        ASSERT_EQ(parallel.size(), serial.size()) << "width " << k.width;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which run to
        // megabytes.
        EXPECT_TRUE(parallel == serial) << "width " << k.width;
        EXPECT_TRUE(serial == PrintfText(picture, options)) << "width " << k.width;
    }
}

TEST_F(DatLines, ARefusingSinkStopsTheWriting) {
    DataFileOptions options;
    for (unsigned threads : {1u, 4u}) {
        std::size_t calls = 0;
        // The sink accepts the first piece and refuses the second. A count of exactly 2 therefore
        // shows that nothing was delivered after the refusal, even when other threads may have had
        // blocks in hand.
        EXPECT_FALSE(FormatDatText(
            picture, options, [&](const char*, std::size_t) { return ++calls < 2; }, threads));
        EXPECT_EQ(calls, 2u) << threads << " threads";
    }
}

TEST(DatLinesEmpty, AnEmptyPictureGivesNoText) {
    CurveSet picture;
    DataFileOptions options;
    EXPECT_EQ(Text(picture, options, 4), "");
}

} // namespace
} // namespace quorbit
