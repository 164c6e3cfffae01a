/*
 * Checks the conversions of tenths of a millimetre and of points to pixels, both by the device's
 * vertical resolution. They drop the fraction and give 0 for a device that reports no size.
 */
#include "plot/device_units.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quorbit {
namespace {

using platform::DeviceCaps;

// 4 pixels per millimetre; a 96 dpi screen of 768 lines on 203 mm; an A4
// page at 600 dpi (7016 lines on 297 mm).
constexpr DeviceCaps kEven{300, 250, 1200, 1000, 24, 1};
// The first four numbers are width and height in millimetres, then width and height in pixels.
constexpr DeviceCaps kScreen{270, 203, 1024, 768, 32, 1};
constexpr DeviceCaps kPage{210, 297, 4961, 7016, 1, 1};

struct LengthCase {
    int length;
    DeviceCaps caps;
    int pixels;
    // GoogleTest finds this by argument lookup and uses it to describe a failing case.
    friend void PrintTo(const LengthCase& c, std::ostream* os) {
        *os << c.length << " tenths of a mm -> " << c.pixels << " pixels";
    }
};

class TenthsOfMmToPixelsTest : public testing::TestWithParam<LengthCase> {};

// For 5 tenths on the page: 5 * 7016 / (297 * 10) = 11.8, which gives 11.
TEST_P(TenthsOfMmToPixelsTest, ConvertsByTheVerticalResolution) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(TenthsOfMmToPixels(c.length, c.caps), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, TenthsOfMmToPixelsTest,
    testing::Values(LengthCase{5, kEven, 2}, LengthCase{3, kEven, 1}, // 1.2 truncated
                    LengthCase{-3, kEven, -1},                        // towards zero
                    LengthCase{-100, kEven, -40}, LengthCase{0, kEven, 0},
                    LengthCase{5, kScreen, 1}, LengthCase{5, kPage, 11},
                    LengthCase{32767, kPage, 77405}, // the largest a file can hold
                    LengthCase{5, DeviceCaps{0, 0, 640, 480, 8, 1}, 0}));

// An inch is 72 points or 254 tenths of a millimetre, hence points * 254 * pixels per millimetre /
// 720. For 8 points at 4 pixels per millimetre that is 8128 / 720.
TEST(PointsToPixels, ConvertsPointsToCharacterHeight) {
    EXPECT_EQ(PointsToPixels(8, kEven), 11);   // 8128 / 720 = 11.3
    EXPECT_EQ(PointsToPixels(8, kScreen), 10); // 7687 / 720 = 10.7
    EXPECT_EQ(PointsToPixels(8, kPage), 66);
    EXPECT_EQ(PointsToPixels(128, kPage), 1066);
    EXPECT_EQ(PointsToPixels(1, kScreen), 1);
    EXPECT_EQ(PointsToPixels(8, DeviceCaps{}), 0);
}

} // namespace
} // namespace quorbit
