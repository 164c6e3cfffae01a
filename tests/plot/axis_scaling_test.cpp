/*
 * Checks how a plot axis is scaled and labelled: data limits are rounded to a whole number of
 * round steps, and the rounded limits then give tick values, tick texts and a caption with the
 * unit prefix. RoundAxisRange and RoundZoomRange rewrite the two limits passed to them, so a test
 * that needs the originals copies them first. ChooseAxisPrefix yields the prefix and factor that
 * FormatTickLabel divides by and AxisCaption prints. Tables hold limits worked out by hand, while
 * loops over many decades check the properties of the rounding. The tests share no state and can
 * run in any order.
 */
#include "plot/axis_scaling.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <ostream>

namespace quorbit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// n counts intervals, so an axis has n + 1 ticks. The test library finds PrintTo by
// argument-dependent lookup and prints the description instead of the raw bytes of the struct.
struct RoundCase {
    const char* what;
    double min;
    double max;
    std::uint16_t n;
    double roundedMin;
    double roundedMax;
    friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.what; }
};

class RoundAxisRangeTest : public testing::TestWithParam<RoundCase> {};

// The first rounded step can miss the data: 0.5 ... 10.4 has a raw step of 0.99, hence 1, a centre
// of 5 and limits 0 ... 10, which lose 10.4. The step is then raised to 2 and the limits become -4
// ... 16. An odd count divides as an integer: with n = 5, two steps lie below the centre 6 and
// three above, so 0 ... 10 gives 2 ... 12.
TEST_P(RoundAxisRangeTest, GivesTheRoundedLimits) {
    const RoundCase& c = GetParam();
    double min = c.min;
    double max = c.max;
    RoundAxisRange(min, max, c.n);
    // The tolerance follows the expected width, so limits of 1e-9 are checked as strictly as those
    // of 1e38. A range of zero width leaves no tolerance and is compared exactly.
    const double width = c.roundedMax - c.roundedMin;
    if (width == 0) {
        EXPECT_EQ(min, c.roundedMin);
        EXPECT_EQ(max, c.roundedMax);
    } else {
        EXPECT_NEAR(min, c.roundedMin, 1e-9 * width);
        EXPECT_NEAR(max, c.roundedMax, 1e-9 * width);
    }
}

// The centre is the multiple of the step nearest the middle of the data, with halves going up. For
// 0 ... 10 and n = 10 the step is 2 and the middle 5 is 2.5 steps, rounded to 3: the centre is 6
// and the limits are 6 - 5 * 2 = -4 and 16. For -10 ... 0 the middle is -2.5 steps, rounded to -2,
// which gives -14 ... 6.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RoundAxisRangeTest,
    testing::Values(
        RoundCase{"step 1 doubled to 2, centred on 6", 0, 10, 10, -4, 16},
        RoundCase{"millivolt data", 0, 0.01, 10, -0.004, 0.016},
        RoundCase{"unit data", 0, 1, 10, -0.4, 1.6},
        RoundCase{"nanoampere data", 0, 1e-9, 10, -4e-10, 1.6e-9},
        RoundCase{"decade data", 0, 100, 10, -40, 160},
        RoundCase{"a step of exactly 2 stays", 0, 20, 10, 0, 20},
        RoundCase{"a step of exactly 5 stays", 0, 50, 10, 0, 50},
        RoundCase{"step 2.5 up to 5", 0, 25, 10, -10, 40},
        RoundCase{"step 7 up to 10", 0, 70, 10, -10, 90},
        RoundCase{"step 1 falls short of the data and is raised again", 0.5, 10.4, 10, -4, 16},
        RoundCase{"step 2 falls short and is raised to 5", 0.3, 20.2, 10, -15, 35},
        RoundCase{"step 5 falls short and is raised to 10", 0.3, 50.2, 10, -20, 80},
        RoundCase{"negative data", -10, 0, 10, -14, 6},
        RoundCase{"odd count: the extra step goes above, data below 2 is cut", 0, 10, 5, 2, 12},
        RoundCase{"one interval", 0, 10, 1, 0, 20}, RoundCase{"two intervals", 0, 1, 2, 0, 1},
        RoundCase{"zero intervals count as one", 0, 10, 0, 0, 20},
        RoundCase{"many intervals", 0, 10, 1000, -5, 15},
        RoundCase{"zero width at 0", 0, 0, 10, -1e-31, 1e-31},
        RoundCase{"zero width at 5 keeps zero width", 5, 5, 10, 5, 5},
        RoundCase{"zero width at -5 keeps zero width", -5, -5, 10, -5, -5},
        RoundCase{"range below the smallest step", 1e-40, 2e-40, 10, -1e-31, 1e-31},
        RoundCase{"reversed range shrinks to its middle", 10, 0, 10, 5, 5},
        RoundCase{"float extremes", -3.4e38, 3.4e38, 10, -5e38, 5e38}),
    [](const testing::TestParamInfo<RoundCase>& info) {
        // Test names may hold only letters, digits and underscores. The descriptions contain
        // blanks and commas, so the index names the case.
        return "Case" + std::to_string(info.index);
    });

// The table accepts an error of 1e-9 of the width; here the limits must be the exact doubles,
// without rounding noise.
TEST(RoundAxisRange, ZeroToTenRunsExactlyFromMinusFourToSixteen) {
    double min = 0;
    double max = 10;
    RoundAxisRange(min, max, 10);
    EXPECT_EQ(min, -4.0);
    EXPECT_EQ(max, 16.0);
}

// Over ranges spread across many decades, the result is n steps of a 1-2-5
// value, starts on a multiple of the step, and its centre is the multiple of
// the step nearest the middle of the data.
TEST(RoundAxisRange, GivesNStepsOfAOneTwoFiveValue) {
    // Odd counts are included because their centre tick is not the middle of the axis.
    const std::uint16_t counts[] = {2, 3, 7, 10, 16};
    for (int decade = -15; decade <= 15; ++decade) {
        for (double mantissa : {1.0, 1.37, 2.9, 4.4, 6.1, 9.3}) {
            for (double offset : {-0.73, 0.0, 0.21, 3.3}) {
                for (std::uint16_t n : counts) {
                    const double width = mantissa * std::pow(10.0, decade);
                    const double dataMin = offset * width;
                    const double dataMax = dataMin + width;
                    double min = dataMin;
                    double max = dataMax;
                    RoundAxisRange(min, max, n);
                    SCOPED_TRACE(testing::Message() << dataMin << " .. " << dataMax << " n=" << n);

                    const double step = (max - min) / n;
                    // The step must not be smaller than the data width over n, or n steps could
                    // not span the data. An assertion stops here because the logarithm below needs
                    // a positive step.
                    ASSERT_GE(step, width / n * (1 - 1e-9));
                    // The small addition keeps an exact power of ten in its own decade: if log10
                    // of a step of 1000 came out a hair under 3, floor would give 2 and the ratio
                    // r would be 10 instead of 1.
                    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
                    const double r = step / p;
                    EXPECT_TRUE(std::fabs(r - 1) < 1e-6 || std::fabs(r - 2) < 1e-6 ||
                                std::fabs(r - 5) < 1e-6)
                        << "step " << step;
                    const double ticks = min / step;
                    EXPECT_NEAR(ticks, std::round(ticks), 1e-6);
                    // n / 2 is an integer division, as in the rounding itself: for n = 7 the
                    // centre is tick 3, not 3.5.
                    const double centre = min + step * (n / 2);
                    EXPECT_LE(std::fabs(centre - (dataMin + dataMax) / 2), step / 2 * (1 + 1e-6));
                }
            }
        }
    }
}

// A zoom's box: the view holds it, runs n steps of one of the finer
// mantissas from a multiple of the step, and is not much larger than the
// box (the 1-2-5 rounding of the automatic scale could make it twice as
// large: -2.7 ... 2.4 became -5 ... 5).
TEST(RoundZoomRange, HoldsTheBoxOnFineStepsAndLittleMore) {
    // The entry 10 serves a step just under a power of ten: p then stays one decade lower and the
    // ratio comes out near 10.
    const double mantissas[] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
    for (int decade = -12; decade <= 12; decade += 3) {
        for (double width : {1.0, 1.37, 2.9, 4.4, 5.1, 6.1, 8.0, 9.3}) {
            for (double offset : {-0.73, -0.5, 0.0, 0.21, 3.3}) {
                for (std::uint16_t n : {std::uint16_t{5}, std::uint16_t{10}, std::uint16_t{16}}) {
                    const double scale = std::pow(10.0, decade);
                    const double boxMin = offset * width * scale;
                    const double boxMax = boxMin + width * scale;
                    double min = boxMin;
                    double max = boxMax;
                    RoundZoomRange(min, max, n);
                    SCOPED_TRACE(testing::Message() << boxMin << " .. " << boxMax << " n=" << n);
                    // The allowance is relative to the box, since the loop runs from 1e-12 to 1e12
                    // and a fixed one would be meaningless at one end.
                    const double tolerance = (boxMax - boxMin) * 1e-9;
                    EXPECT_LE(min, boxMin + tolerance);
                    EXPECT_GE(max, boxMax - tolerance);
                    const double step = (max - min) / n;
                    const double p = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
                    bool fine = false;
                    for (double m : mantissas)
                        fine = fine || std::fabs(step / p - m) < 1e-6;
                    EXPECT_TRUE(fine) << "step " << step;
                    EXPECT_NEAR(min / step, std::round(min / step), 1e-6);
                    // The bound is set for ten intervals; fewer, coarser steps can overshoot the
                    // box by more. For -2.7 ... 2.4 the step 0.51 becomes 0.6 and the view -3 ...
                    // 3, which is 6 / 5.1 or about 1.18 times the box.
                    if (n == 10)
                        EXPECT_LE(max - min, 1.5 * (boxMax - boxMin));
                }
            }
        }
    }
}

TEST(RoundZoomRange, TheBoxOfTheIssueAndDegenerateOnes) {
    struct Case {
        double min, max;
        double wantMin, wantMax;
    };
    // The second box is 8e-3 wide, yet ten steps of 0.8e-3 do not hold it: from -0.8e-3 they end
    // at 7.2e-3, short of 7.9e-3. The step becomes 1e-3 and the view -1e-3 ... 9e-3. The last two
    // boxes are round already and must come back unchanged.
    const Case cases[] = {
        {-2.7e-3, 2.4e-3, -3e-3, 3e-3},
        {-0.1e-3, 7.9e-3, -1e-3, 9e-3},
        {0, 1, 0, 1},
        {50, 60, 50, 60},
    };
    for (const Case& c : cases) {
        double min = c.min, max = c.max;
        RoundZoomRange(min, max, 10);
        EXPECT_NEAR(min, c.wantMin, 1e-12) << c.min << " .. " << c.max;
        EXPECT_NEAR(max, c.wantMax, 1e-12) << c.min << " .. " << c.max;
    }
    // Zero width and non-finite limits are left to the automatic rule.
    for (const auto& range : {std::pair{3.0, 3.0}, std::pair{kNaN, 1.0}, std::pair{0.0, kInf}}) {
        // Both functions change their arguments, so each gets its own copy of the same range.
        double a = range.first, b = range.second;
        double c = range.first, d = range.second;
        RoundZoomRange(a, b, 10);
        RoundAxisRange(c, d, 10);
        // NaN compares unequal to itself, so two NaN results need their own test to count as
        // equal.
        EXPECT_TRUE((a == c || (std::isnan(a) && std::isnan(c))));
        EXPECT_TRUE((b == d || (std::isnan(b) && std::isnan(d))));
    }
}

// One bad limit is enough to make both results NaN, so callers can test either of them.
TEST(RoundAxisRange, NonFiniteLimitsGiveNaNWithoutTrapping) {
    const double ranges[][2] = {{kNaN, 1}, {0, kNaN}, {0, kInf}, {-kInf, 0}, {-kInf, kInf}};
    for (const auto& range : ranges) {
        double min = range[0];
        double max = range[1];
        RoundAxisRange(min, max, 10);
        EXPECT_TRUE(std::isnan(min)) << range[0] << " .. " << range[1];
        EXPECT_TRUE(std::isnan(max)) << range[0] << " .. " << range[1];
    }
}

struct PrefixCase {
    double min;
    double max;
    char prefix;
    double factor;
    friend void PrintTo(const PrefixCase& c, std::ostream* os) {
        *os << c.min << " .. " << c.max << " -> '" << c.prefix << "'";
    }
};

class ChooseAxisPrefixTest : public testing::TestWithParam<PrefixCase> {};

// The factor is compared exactly because it must be the very constant of the table, not a computed
// power of ten.
TEST_P(ChooseAxisPrefixTest, ChoosesByTheLargerMagnitude) {
    const PrefixCase& c = GetParam();
    const AxisPrefix p = ChooseAxisPrefix(c.min, c.max);
    EXPECT_EQ(p.prefix, c.prefix) << c.min << " .. " << c.max;
    EXPECT_EQ(p.factor, c.factor) << c.min << " .. " << c.max;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ChooseAxisPrefixTest,
    testing::Values(PrefixCase{-0.4, 1.6, ' ', 1.0}, PrefixCase{-0.004, 0.016, 'm', 1e-3},
                    PrefixCase{0, 0, 'p', 1e-12}, PrefixCase{-1e-31, 1e-31, 'p', 1e-12},
                    PrefixCase{-1, 0.5, ' ', 1.0}, // exactly 1 is not below 1
                    PrefixCase{0, 0.999, 'm', 1e-3}, PrefixCase{-0.001, 0, 'm', 1e-3},
                    PrefixCase{0, 5e-4, 'u', 1e-6}, PrefixCase{0, 5e-7, 'n', 1e-9},
                    PrefixCase{0, 5e-10, 'p', 1e-12}, PrefixCase{0, 1000, ' ', 1.0},
                    PrefixCase{0, 1001, 'k', 1e3}, PrefixCase{-2e6, 1, 'M', 1e6},
                    PrefixCase{0, 2e9, 'G', 1e9}, PrefixCase{0, 2e12, 'T', 1e12},
                    PrefixCase{0, 1e30, 'T', 1e12}, // no prefix beyond tera
                    PrefixCase{-5e3, 1, 'k', 1e3},  // the minimum decides
                    // At each threshold the coarser prefix still holds.
                    PrefixCase{0, 1e-6, 'u', 1e-6}, PrefixCase{0, 1e-9, 'n', 1e-9},
                    PrefixCase{0, 1e6, 'k', 1e3}, PrefixCase{0, 1e9, 'M', 1e6},
                    PrefixCase{0, 1e12, 'G', 1e9}, PrefixCase{-kInf, 0, 'T', 1e12},
                    PrefixCase{0, kNaN, 'p', 1e-12}, PrefixCase{kNaN, kNaN, ' ', 1.0}));

// The rounded limits are -0.4 ... 1.6, so tick 2 is -0.4 + 2 * 0.2. In binary that sum misses zero
// slightly, and its label would be a tiny number in exponent form.
TEST(TickValue, NoiseAroundTheZeroTickBecomesZero) {
    double min = 0;
    double max = 1;
    RoundAxisRange(min, max, 10);
    const double raw = min + (max - min) / 10 * 2;
    // Without this check the test would still pass if the noise disappeared, and would prove
    // nothing about TickValue.
    ASSERT_NE(raw, 0.0) << "the rounded limits should carry rounding noise";
    EXPECT_EQ(TickValue(min, max, 10, 2), 0.0);
    EXPECT_EQ(FormatTickLabel(TickValue(min, max, 10, 2), AxisPrefix{}), "0");
}

TEST(TickValue, KeepsValuesOfHalfAnIntervalAndMore) {
    // Interval 0.2: 1e-17 and -1e-17 are noise, 0.1 is a real tick.
    EXPECT_EQ(TickValue(-0.2 + 1e-17, 1.8 + 1e-17, 10, 1), 0.0);
    EXPECT_EQ(TickValue(1e-17, 2 + 1e-17, 10, 0), 0.0);
    EXPECT_EQ(TickValue(-1e-17, 2 - 1e-17, 10, 0), 0.0);
    // The value 0.1 is exactly half the interval of 0.2 and must survive, so the cut for noise has
    // to lie below that.
    EXPECT_DOUBLE_EQ(TickValue(-0.1, 1.9, 10, 1), 0.1);
    EXPECT_DOUBLE_EQ(TickValue(-4, 16, 10, 7), 10.0);
    EXPECT_TRUE(std::isnan(TickValue(kNaN, 1, 10, 3)));
}

// Eight significant digits are kept: 1.0000002 stays whole, 0.999999999 becomes 1 and 123456789
// becomes 1.2345679E+08. Infinities and NaN come out in capitals as well.
TEST(FormatTickLabel, WritesWhatPrintfWritesWithPointEightG) {
    const double values[] = {0,         1,           -4,       1.5,      0.1,       -0.2,   1e-5,
                             1.25e-5,   0.0001,      123456.7, 12345678, 123456789, 1.2e10, -3e-20,
                             1.0000002, 0.999999999, 6e-32,    5e38,     kInf,      -kInf,  kNaN};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.8G", v);
        EXPECT_EQ(FormatTickLabel(v, AxisPrefix{}), expected) << v;
    }
}

// A quotient such as 0.014 / 1e-3 need not be exactly 14; the rounding to eight digits hides the
// difference.
TEST(FormatTickLabel, DividesByThePrefixFactor) {
    EXPECT_EQ(FormatTickLabel(-0.004, {'m', 1e-3}), "-4");
    EXPECT_EQ(FormatTickLabel(0.014, {'m', 1e-3}), "14");
    EXPECT_EQ(FormatTickLabel(2.5e-6, {'u', 1e-6}), "2.5");
    EXPECT_EQ(FormatTickLabel(1.6e-9, {'n', 1e-9}), "1.6");
    EXPECT_EQ(FormatTickLabel(2e6, {'M', 1e6}), "2");
}

// The blank prefix is printed like a letter, hence the space in "( V)" and in "( )" with no unit.
// An ampersand in the unit passes through unchanged.
TEST(AxisCaption, HoldsPrefixAndUnit) {
    EXPECT_EQ(AxisCaption({'m', 1e-3}, "V"), "(mV)");
    EXPECT_EQ(AxisCaption({'p', 1e-12}, "A"), "(pA)");
    EXPECT_EQ(AxisCaption(AxisPrefix{}, "V"), "( V)");
    EXPECT_EQ(AxisCaption(AxisPrefix{}, ""), "( )");
    EXPECT_EQ(AxisCaption({'k', 1e3}, "Ohm&s"), "(kOhm&s)");
}

} // namespace
} // namespace quorbit
