/*
 * Feeds small hand-built curves to the Rn and Ic computation and compares the numbers and the
 * printed text with expected values. Each table case drives both ComputeResistanceIc and
 * ResistanceIcLine on the same curve, so a wrong value can be told from wrong formatting. Two
 * separate tests cover the listing of a whole curve set, and index width and locale. All of them
 * share one voltage criterion.
 */
#include "math/resistance_ic.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "math_test_util.h"

namespace quorbit {
namespace {

using testing::FillCurve;
using testing::SetPicture;

// Far below the ohmic voltages of the cases: the first point outside the band of SymmetricJunction
// is at 3.1e-4 * 10 = 3.1e-3, while the 5e-6 of OnePoint stays under it.
constexpr float kCriterion = 1e-5f;

// -1 mA .. +1 mA in 10 uA steps: zero voltage within +-0.3 mA, 10 ohm
// branches outside.
std::vector<CurvePoint> SymmetricJunction() {
    std::vector<CurvePoint> points;
    for (int i = 0; i <= 200; ++i) {
        const float x = static_cast<float>((i - 100) * 1e-5);
        // The band is chosen by the integer index, so float rounding of x cannot move its edge: i
        // = 130 is still 0, i = 131 is ohmic.
        const float y = std::abs(i - 100) <= 30 ? 0.0f : 10.0f * x;
        points.push_back({x, y});
    }
    return points;
}

// 0 -> 1 mA -> 0, the way back on a steeper branch: only the way out is
// the normal-state slope.
std::vector<CurvePoint> OutAndBack() {
    std::vector<CurvePoint> points;
    for (int i = 0; i <= 20; ++i) {
        const float x = static_cast<float>((i <= 10 ? i : 20 - i) * 1e-4);
        // The turning point i = 10 belongs to the way out: 10 mV at 1 mA, hence 10 ohm from the
        // origin. The next point, 0.9 mA, already reads 18 mV.
        points.push_back({x, (i <= 10 ? 10.0f : 20.0f) * x});
    }
    return points;
}

struct Case {
    const char* name;
    std::vector<CurvePoint> points;
    double rn;
    double ic;
    // Numbers fill eight characters with leading zeros, a minus sign included, and the line ends
    // in CR LF.
    const char* line; // as curve 0
    // GoogleTest finds this by argument-dependent lookup; without it a failure would print the raw
    // bytes of the case.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ResistanceIcTest : public ::testing::TestWithParam<Case> {};

TEST_P(ResistanceIcTest, ValuesAndLine) {
    const Case& c = GetParam();
    OwnedCurve curve;
    FillCurve(curve, c.points);
    const ResistanceIc r = ComputeResistanceIc(curve, kCriterion);
    // Relative tolerance above 1 ohm, absolute below, so an expected 0 still has a usable margin.
    EXPECT_NEAR(r.rn, c.rn, 1e-5 * std::max(1.0, std::fabs(c.rn)));
    EXPECT_NEAR(r.ic, c.ic, 1e-9);
    EXPECT_EQ(ResistanceIcLine(0, curve, kCriterion), c.line);
}

// OffsetBranch takes Rn from its outermost points: (5e-3 + 1e-3) / (2e-3 + 2e-3) = 1.5. The case
// names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResistanceIcTest,
    ::testing::Values(
        Case{"Symmetric", SymmetricJunction(), 10, 3e-4,
             "000 :  Rn = 00000010   Ic = 000.0003\r\n"},
        Case{"OutAndBack", OutAndBack(), 10, 0, "000 :  Rn = 00000010   Ic = 00000000\r\n"},
        // The zero-voltage band starts at the first non-negative voltage.
        Case{"OffsetBranch",
             {{-2e-3f, -1e-3f}, {-1e-3f, 2e-3f}, {0, 2.000005e-3f}, {1e-3f, 2e-3f}, {2e-3f, 5e-3f}},
             1.5,
             1e-3,
             "000 :  Rn = 000001.5   Ic = 0000.001\r\n"},
        Case{"NegativeSlope",
             {{-1, 10}, {0, 0}, {1, -10}},
             -10,
             -1,
             "000 :  Rn = -0000010   Ic = -0000001\r\n"},
        Case{"NoPoint", {}, 0, 0, "000 :  Rn = 00000000   Ic = 00000000\r\n"},
        Case{"OnePoint", {{2e-3f, 5e-6f}}, 0, 2e-3, "000 :  Rn = 00000000   Ic = 0000.002\r\n"},
        Case{"TwoPoints",
             {{0, 0}, {1e-3f, 1e-2f}},
             10,
             0,
             "000 :  Rn = 00000010   Ic = 00000000\r\n"},
        // Every voltage negative: no zero-voltage branch to speak of.
        Case{"AllNegative",
             {{0, -1}, {1, -2}, {2, -3}},
             -1,
             0,
             "000 :  Rn = -0000001   Ic = 00000000\r\n"},
        // One current only: no slope.
        Case{"SingleCurrent",
             {{1, 0}, {1, 1}, {1, 2}},
             0,
             1,
             "000 :  Rn = 00000000   Ic = 00000001\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(ResistanceIcListingTest, OneLinePerCurveInOrder) {
    CurveSet set;
    // The empty middle curve still gets its line, which keeps the printed numbers equal to the
    // curve indexes.
    SetPicture(set, {{{0, 0}, {1, 2}}, {}, {{0, 0}, {1, 3}}});
    EXPECT_EQ(ResistanceIcListing(set, kCriterion), "000 :  Rn = 00000002   Ic = 00000000\r\n"
                                                    "001 :  Rn = 00000000   Ic = 00000000\r\n"
                                                    "002 :  Rn = 00000003   Ic = 00000000\r\n");
    CurveSet empty;
    EXPECT_EQ(ResistanceIcListing(empty, kCriterion), "");
}

TEST(ResistanceIcListingTest, WideIndexesAndLocale) {
    OwnedCurve curve;
    FillCurve(curve, {{0, 0}, {2, 1}});
    // Three digits are a minimum width: 1234 is printed whole.
    EXPECT_EQ(ResistanceIcLine(1234, curve, kCriterion),
              "1234 :  Rn = 000000.5   Ic = 00000000\r\n");
    // A user locale with a decimal comma does not change the listing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    // The line is stored first so that the process-wide locale is back to "C" before the check,
    // and later tests do not inherit the decimal comma.
    const std::string line = ResistanceIcLine(1, curve, kCriterion);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(line, "001 :  Rn = 000000.5   Ic = 00000000\r\n");
}

} // namespace
} // namespace quorbit
