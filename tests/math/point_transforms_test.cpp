/*
 * Checks the operations that rework the points of a whole picture: shift, scale, axis exchange,
 * reversal, per cent normalisation, plotting against a reference curve, and the derivative. Most
 * tests build a picture from literal points, change it in place and compare the points read back.
 * ComputeDerivative instead fills a separate destination set, and CopyDerivativeIntoPicture then
 * carries such a set into a picture. The derivative fixture starts with both discard options off,
 * so each test turns on only what it studies.
 */
#include "math/point_transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "math_test_util.h"

namespace quorbit {
namespace {

using testing::EvenlySpaced;
using testing::FillCurve;
using testing::PointsOf;
using testing::RefusingAllocator;
using testing::SetPicture;
using testing::YsOf;

TEST(ShiftScale, EveryPointOfEveryCurve) {
    CurveSet set;
    SetPicture(set, {{{1, 2}, {3, 4}}, {{-1, 0.5f}}});
    ShiftPicture(set, ShiftValues{10, -1});
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{11, 1}, {13, 3}}));
    EXPECT_EQ(PointsOf(set.curves[1]), (std::vector<CurvePoint>{{9, -0.5f}}));

    // Amperes to milliamperes on x; y halved.
    ScalePicture(set, ScaleValues{1000, 1, 1, 2});
    // The values stand for x factor, x divisor, y factor and y divisor: x 11 * 1000 / 1 = 11000, y
    // 1 * 1 / 2 = 0.5.
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{11000, 0.5f}, {13000, 1.5f}}));
    EXPECT_EQ(PointsOf(set.curves[1]), (std::vector<CurvePoint>{{9000, -0.25f}}));

    // The neutral values of a cancelled dialog keep every value.
    SetPicture(set, {{{0.1f, 0.3f}, {1e-7f, 3e7f}}});
    // Exact equality is fair even for values such as 0.1f, because adding 0 and multiplying or
    // dividing by 1 round nothing.
    const std::vector<CurvePoint> before = PointsOf(set.curves[0]);
    ShiftPicture(set, ShiftValues{});
    ScalePicture(set, ScaleValues{});
    EXPECT_EQ(PointsOf(set.curves[0]), before);
}

TEST(ShiftScale, ScaleDividesBeforeMultiplyingWithoutOverflow) {
    CurveSet set;
    SetPicture(set, {{{1e20f, 1e20f}}});
    // 1e20 / 1e-20 would overflow a float on the way; the result does not.
    ScalePicture(set, ScaleValues{1e-20f, 1e-20f, 1, 1});
    // That quotient would be 1e40, while a float ends near 3.4e38. The comparison allows for a
    // little rounding on the way.
    EXPECT_FLOAT_EQ(set.curves[0].points[0].x, 1e20f);
}

TEST(ExchangeAxesTest, TwiceRestoresThePictureUnitsIncluded) {
    CurveSet set;
    // The empty curve in the middle must neither stop the exchange nor shift the curves after it.
    SetPicture(set, {{{1, 2}, {3, 4}}, {}, {{5, 6}}});
    set.info.xUnit.Assign("A");
    set.info.yUnit.Assign("V");
    ExchangeAxes(set);
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{2, 1}, {4, 3}}));
    EXPECT_EQ(PointsOf(set.curves[2]), (std::vector<CurvePoint>{{6, 5}}));
    EXPECT_EQ(set.info.xUnit, "V");
    EXPECT_EQ(set.info.yUnit, "A");
    ExchangeAxes(set);
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{1, 2}, {3, 4}}));
    EXPECT_EQ(set.info.xUnit, "A");
    EXPECT_EQ(set.info.yUnit, "V");
}

TEST(ReversePointsTest, OddAndEvenCounts) {
    CurveSet set;
    SetPicture(set, {EvenlySpaced({1, 2, 3}), EvenlySpaced({1, 2, 3, 4}), EvenlySpaced({7}), {}});
    ReversePoints(set);
    // Whole points trade places, so x now runs downwards. With an odd count the middle point stays
    // where it is; one point or none leaves the curve as it was.
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{2, 3}, {1, 2}, {0, 1}}));
    EXPECT_EQ(PointsOf(set.curves[1]), (std::vector<CurvePoint>{{3, 4}, {2, 3}, {1, 2}, {0, 1}}));
    EXPECT_EQ(PointsOf(set.curves[2]), (std::vector<CurvePoint>{{0, 7}}));
    EXPECT_EQ(set.curves[3].count, 0);
}

struct NormaliseCase {
    const char* name;
    NormaliseKind kind;
    std::vector<float> y;
    // The expected return value. False means the divisor was zero, and then y must stay as it was.
    bool done;
    std::vector<float> expected;
    friend void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTest, PerCent) {
    const NormaliseCase& c = GetParam();
    OwnedCurve curve;
    std::vector<CurvePoint> points;
    for (std::size_t i = 0; i < c.y.size(); ++i)
        points.push_back({static_cast<float>(i), c.y[i]});
    FillCurve(curve, points);
    EXPECT_EQ(NormaliseCurve(curve, c.kind), c.done);
    const std::vector<float> ys = YsOf(curve);
    ASSERT_EQ(ys.size(), c.expected.size());
    for (std::size_t i = 0; i < ys.size(); ++i)
        EXPECT_FLOAT_EQ(ys[i], c.expected[i]) << i;
}

// The expected values follow 100 * (y - ymin) / divisor, with ymin or ymax as the divisor. For {2,
// 3, 4} the middle point gives 100 * 1 / 2 = 50 by ymin and 100 * 1 / 4 = 25 by ymax; for {-4, -3,
// -2} it gives 100 * 1 / -2 = -50. An empty curve counts as done.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseTest,
    ::testing::Values(
        NormaliseCase{"ByYminRise", NormaliseKind::ByYmin, {2, 3, 4}, true, {0, 50, 100}},
        NormaliseCase{"ByYmaxRise", NormaliseKind::ByYmax, {2, 3, 4}, true, {0, 25, 50}},
        // All negative: divided by the largest, which is negative.
        NormaliseCase{"ByYmaxNegative", NormaliseKind::ByYmax, {-4, -3, -2}, true, {0, -50, -100}},
        NormaliseCase{"YminZero", NormaliseKind::ByYmin, {0, 1, 2}, false, {0, 1, 2}},
        NormaliseCase{"YmaxZero", NormaliseKind::ByYmax, {-2, -1, 0}, false, {-2, -1, 0}},
        NormaliseCase{"Empty", NormaliseKind::ByYmin, {}, true, {}}),
    [](const auto& info) { return info.param.name; });

TEST(PlotAgainstCurveTest, ThreeCurvesAgainstTheMiddleOne) {
    CurveSet set;
    SetPicture(set, {EvenlySpaced({10, 11}), EvenlySpaced({20, 21}), EvenlySpaced({30, 31})});
    set.info.xUnit.Assign("A");
    set.info.yUnit.Assign("V");
    PlotAgainstCurve(set, 1, 2);
    // The reference curve leaves the picture and the others close up in order. Its y values have
    // become their x, which is why the x unit turns into the old y unit.
    ASSERT_EQ(set.count, 2);
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{20, 10}, {21, 11}}));
    EXPECT_EQ(PointsOf(set.curves[1]), (std::vector<CurvePoint>{{20, 30}, {21, 31}}));
    EXPECT_EQ(set.info.xUnit, "V");
}

TEST(PlotAgainstCurveTest, UnequalLengthsStayInsideEveryCurve) {
    CurveSet set;
    // Curve 0 sets n = 4; curve 1 is shorter, the reference curve 2 shorter
    // still.
    SetPicture(set, {EvenlySpaced({1, 2, 3, 4}), EvenlySpaced({5, 6, 7}), EvenlySpaced({8, 9})});
    PlotAgainstCurve(set, 2, 4);
    ASSERT_EQ(set.count, 2);
    // The reference has only two points, so indexes 0 and 1 take its y (8 and 9) as x, and the
    // points from index 2 on keep their own x. Each curve also keeps its own length, 4 and 3,
    // whatever n says.
    EXPECT_EQ(PointsOf(set.curves[0]), (std::vector<CurvePoint>{{8, 1}, {9, 2}, {2, 3}, {3, 4}}));
    EXPECT_EQ(PointsOf(set.curves[1]), (std::vector<CurvePoint>{{8, 5}, {9, 6}, {2, 7}}));
}

// ---- ComputeDerivative ----

class DerivativeTest : public ::testing::Test {
protected:
    fakes::FakeHost host;
    Ui ui{host};
    CurveSet source;
    CurveSet destination;
    MathSettings settings;

    // Sets all three values the derivative depends on, so the tests do not rest on the built-in
    // ones, which discard edges. With both options off the result has as many points as the
    // source.
    void SetUp() override {
        settings.derivePoints = 4;
        settings.deriveDiscardEdge = 0;
        settings.deriveDiscardDir = 0;
    }
    const Curve& Result(std::size_t i = 0) const { return destination.curves[i]; }
};

std::vector<CurvePoint> Sampled(int n, double x0, double step, double slope) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < n; ++i) {
        // Computed from the index rather than by adding up steps, so rounding does not grow along
        // the curve.
        const double x = x0 + i * step;
        points.push_back({static_cast<float>(x), static_cast<float>(slope * x)});
    }
    return points;
}

TEST_F(DerivativeTest, StraightLineHasItsSlopeInsideAndLessAtTheEnds) {
    // Even and odd counts, with and without the second half's own step: the
    // halves of an evenly sampled line have the same mean step.
    for (int b : {20, 21}) {
        for (std::uint16_t dir : {0, 1}) {
            settings.deriveDiscardDir = dir;
            SetPicture(source, {Sampled(b, 0, 0.5, 2)});
            ASSERT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, destination), 1);
            ASSERT_EQ(Result().count, b);
            for (int j = 0; j < b; ++j) {
                EXPECT_EQ(Result().points[j].x, source.curves[0].points[j].x);
                const float d = Result().points[j].y;
                // Inside, the window has 4 real points on each side. Past an end the end point is
                // repeated while the divisor stays the same, so the slope comes out too small. At
                // j = 0 y rises by 1 a step: the sum of k * k for k = 1 to 4 is 30, and 3 * 30 /
                // (0.5 * 180) = 1, half the true slope.
                if (j >= 4 && j < b - 4) {
                    EXPECT_FLOAT_EQ(d, 2.0f) << b << " " << dir << " at " << j;
                } else {
                    EXPECT_TRUE(d > 0.0f && d < 2.0f) << b << " " << dir << " at " << j;
                }
            }
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DerivativeTest, LengthAndStartWithEdgesDiscarded) {
    struct Case {
        int points;
        std::uint16_t n;
        int expectedCount;
        int firstSource;
    };
    // Each end loses n points, but a curve of eight or more keeps at least eight, taken from the
    // middle. So 20 points keep 20 - 8 = 12, while 10 points keep 8 and start at (10 - 8) / 2 = 1.
    // With 30 points and n = 128 the start is (30 - 8) / 2 = 11.
    const Case cases[] = {
        {100, 4, 92, 4},
        {20, 4, 12, 4},
        {10, 4, 8, 1},
        {9, 4, 8, 0},
        // Too short to lose edges: all points stay.
        {7, 4, 7, 0},
        {2, 4, 2, 0},
        {1, 4, 1, 0},
        {0, 4, 0, 0},
        // A window wider than the curve.
        {30, 128, 8, 11},
    };
    settings.deriveDiscardEdge = 1;
    for (const Case& c : cases) {
        settings.derivePoints = c.n;
        SetPicture(source, {Sampled(c.points, -1, 0.25, 3)});
        ASSERT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, destination), 1);
        ASSERT_EQ(Result().count, c.expectedCount) << c.points;
        if (c.expectedCount > 0) {
            EXPECT_EQ(Result().points[0].x, source.curves[0].points[c.firstSource].x) << c.points;
        }
        for (int i = 0; i < Result().count; ++i)
            EXPECT_TRUE(std::isfinite(Result().points[i].y)) << c.points << " at " << i;
    }
    // Interior values of the long curve are the slope.
    settings.derivePoints = 4;
    // Edges are still discarded, so the 92 points left all had a full window and none shows the
    // smaller slope of an end.
    SetPicture(source, {Sampled(100, 0, 1, 3)});
    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    for (int i = 0; i < 92; ++i)
        EXPECT_FLOAT_EQ(Result().points[i].y, 3.0f) << i;
}

TEST_F(DerivativeTest, ShortCurvesGiveFiniteValues) {
    SetPicture(source, {{}, {{1, 5}}, {{0, 0}, {1, 2}}, {{2, 2}, {2, 3}, {2, 4}}});
    ASSERT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, destination), 1);
    ASSERT_EQ(destination.count, 4);
    EXPECT_EQ(Result(0).count, 0);
    // One point has no step to divide by, so its slope is 0 and its x is kept.
    EXPECT_EQ(PointsOf(Result(1)), (std::vector<CurvePoint>{{1, 0}}));
    ASSERT_EQ(Result(2).count, 2);
    EXPECT_GT(Result(2).points[0].y, 0.0f);
    // No x step at all: slope 0 rather than a division by it.
    EXPECT_EQ(YsOf(Result(3)), (std::vector<float>{0, 0, 0}));
}

TEST_F(DerivativeTest, SweepForthAndBackKeepsItsSignWithDiscardDirection) {
    // -1 mA to +1 mA and back through a 10 ohm resistor.
    std::vector<CurvePoint> sweep;
    // Index 20 is the turning point at 1 mA; from there x comes back over the same values to -1 mA
    // at index 40.
    for (int i = 0; i <= 40; ++i) {
        const double x = (i <= 20 ? -10 + i : 30 - i) * 1e-4;
        sweep.push_back({static_cast<float>(x), static_cast<float>(10 * x)});
    }
    SetPicture(source, {sweep});
    settings.deriveDiscardEdge = 1;

    settings.deriveDiscardDir = 1;
    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    ASSERT_EQ(Result().count, 33);
    for (int i = 0; i < 33; ++i) {
        const int j = i + 4;
        const float d = Result().points[i].y;
        // Near the turn the window mixes both branches and the slope sinks, down to 0 at index 20,
        // where the two sides mirror each other. It must not go negative, and more than 4 points
        // away it is the full 10 ohms.
        EXPECT_GE(d, 0.0f) << j;
        if (std::abs(j - 20) > 4) {
            EXPECT_NEAR(d, 10.0f, 1e-3f) << j;
        }
    }

    settings.deriveDiscardDir = 0;
    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    // Without the option the step of the way there serves the whole sweep. Result 30 is source
    // point 34, on the way back, where y falls while the step still counts as positive, hence the
    // minus sign.
    EXPECT_NEAR(Result().points[30].y, -10.0f, 1e-3f);
}

// y = 2x sampled at whole x in four layouts: one direction with an even and
// an odd number of points, and forth and back with the turning point taken
// twice (as the I-V characteristic does) or once (as Ic(H) does).
struct LayoutCase {
    const char* what;
    int forward;   // points 0, 1, ..., forward - 1
    int backFrom;  // the way back runs from here down to 0; -1: none
    int turnIndex; // the index of the last point of the way there
};

class DerivativeLayout : public DerivativeTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DerivativeLayout, BothBranchesGetTheExactSlope) {
    const LayoutCase& c = GetParam();
    std::vector<CurvePoint> points;
    for (int i = 0; i < c.forward; ++i)
        points.push_back({static_cast<float>(i), static_cast<float>(2 * i)});
    // With -1 this loop does not run and the sweep has one direction. Starting at 49 repeats the
    // turning point and gives 100 points; starting at 48 gives 99.
    for (int i = c.backFrom; i >= 0; --i)
        points.push_back({static_cast<float>(i), static_cast<float>(2 * i)});
    const int b = static_cast<int>(points.size());
    SetPicture(source, {points});
    settings.deriveDiscardDir = 1;
    ASSERT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, destination), 1);
    ASSERT_EQ(Result().count, b);
    // Away from the ends and the turning point the window sees a straight line.
    for (int j = 4; j < b - 4; ++j) {
        // The window reaches 4 points each way, so next to the turn it would mix both branches;
        // the margin of 5 also covers a turning point taken twice. One-way sweeps skip nothing, so
        // there the middle, where the step is taken anew, is checked too.
        if (c.backFrom >= 0 && std::abs(j - c.turnIndex) <= 5)
            continue;
        EXPECT_FLOAT_EQ(Result().points[j].y, 2.0f) << c.what << " at " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, DerivativeLayout,
                         ::testing::Values(LayoutCase{"OneDirectionEven", 100, -1, 0},
                                           LayoutCase{"OneDirectionOdd", 101, -1, 0},
                                           LayoutCase{"ForthAndBackTurnTwice", 50, 49, 49},
                                           LayoutCase{"ForthAndBackTurnOnce", 50, 48, 49}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DerivativeTest, TwoPointsTakeTheStepOfTheWholeCurve) {
    // Neither half has two points; both use x[1] - x[0], forward or reversed.
    settings.deriveDiscardDir = 1;
    settings.derivePoints = 1;
    for (const float step : {0.5f, -0.5f}) {
        // The line has slope 2, but each of its points has a neighbour on one side only, so half
        // the slope is expected for either sign of the step.
        SetPicture(source, {{{0, 0}, {step, 2 * step}}});
        ASSERT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, destination), 1);
        ASSERT_EQ(Result().count, 2);
        // The window of one point each side sees y1 - y0 once: 3 (2 step) / (step 6).
        for (int j = 0; j < 2; ++j)
            EXPECT_FLOAT_EQ(Result().points[j].y, 1.0f) << step << " at " << j;
    }
}

TEST_F(DerivativeTest, KindYPlotsAgainstTheSourceY) {
    SetPicture(source, {Sampled(12, 0, 1, 2)});
    ComputeDerivative(ui, source, settings, DerivativeKind::Y, destination);
    ASSERT_EQ(Result().count, 12);
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(Result().points[j].x, source.curves[0].points[j].y);
    // Only the x of the result changes with the kind; the value is still the slope by the source
    // x. Index 6 has a full window.
    EXPECT_FLOAT_EQ(Result().points[6].y, 2.0f);
}

TEST_F(DerivativeTest, WindowsBeyondTheDialogRangeGiveTheDefinedSlope) {
    // Whole numbers keep both sums exact.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> value(-40, 40);
    settings.deriveDiscardDir = 1;
    for (std::uint16_t n : {std::uint16_t{129}, std::uint16_t{300}, std::uint16_t{5000}}) {
        std::vector<CurvePoint> points;
        // x climbs by 1 in the first half and falls by 2 in the second, so using one half's step
        // for the other would show in size and sign.
        for (int i = 0; i < 1000; ++i)
            points.push_back({static_cast<float>(i < 500 ? i : 1000 - 2 * (i - 500)),
                              static_cast<float>(value(rng))});
        SetPicture(source, {points});
        settings.derivePoints = n;
        ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
        ASSERT_EQ(Result().count, 1000);
        const int b = 1000, h = 500;
        double dx = (double(points[h - 1].x) - points[0].x) / (h - 1);
        // A least-squares line through 2n + 1 even steps has the slope sum / (2 * dx * S), where
        // S, the sum of k * k, is n (n + 1) (2n + 1) / 6. That gives 3 * sum / (dx * weight).
        // Doubles are needed: for n = 5000 the weight is about 2.5e11, beyond a 32-bit integer.
        const double weight = double(n) * (n + 1) * (2.0 * n + 1);
        for (int j = 0; j < b; ++j) {
            double sum = 0;
            for (int k = 1; k <= n; ++k)
                sum += k * (points[std::min(j + k, b - 1)].y - points[std::max(j - k, 0)].y);
            ASSERT_EQ(Result().points[j].y, static_cast<float>(3.0 * sum / (dx * weight)))
                << "n " << n << " j " << j;
            // Comes after the comparison on purpose: point h itself is still expected with the
            // step of the first half, and the second half's step, (2 - 1000) / 499 = -2, applies
            // from h + 1 on.
            if (j == h)
                dx = (double(points[b - 1].x) - points[h].x) / (b - 1 - h);
        }
    }
}

TEST_F(DerivativeTest, NoWindowGivesZeroSlope) {
    settings.derivePoints = 0; // only a hand-edited settings file gets here
    SetPicture(source, {Sampled(10, 0, 1, 2)});
    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    // With n = 0 both the sum and the weight of the slope formula are 0, so the result has to be
    // set to 0 instead of divided out.
    EXPECT_EQ(YsOf(Result()), std::vector<float>(10, 0.0f));
}

TEST_F(DerivativeTest, InfoUnitsAndName) {
    // The destination starts with more curves than the source, so leftovers from an earlier result
    // would show in the count.
    SetPicture(destination, {{}, {}, {}, {}, {}});
    SetPicture(source, {Sampled(10, 0, 1, 2), Sampled(3, 0, 1, 1)});
    source.info.xUnit.Assign("A");
    source.info.yUnit.Assign("V");
    source.info.graphName.Assign("IVC");
    source.info.designer.Assign("somebody");
    source.info.date = 1234;
    source.curves[0].name.Assign("curve zero");

    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    EXPECT_EQ(destination.count, 2);
    EXPECT_EQ(destination.info.xUnit, "A");
    EXPECT_EQ(destination.info.yUnit, "V/A");
    EXPECT_EQ(destination.info.graphName, "dY/dX(X) IVC");
    EXPECT_EQ(destination.info.designer, "somebody");
    EXPECT_EQ(destination.info.date, 1234);
    EXPECT_TRUE(destination.curves[0].name.empty());

    ComputeDerivative(ui, source, settings, DerivativeKind::Y, destination);
    EXPECT_EQ(destination.info.xUnit, "V");
    // The slope is V/A for both kinds; only the x unit follows the values now plotted along x.
    EXPECT_EQ(destination.info.yUnit, "V/A");
    EXPECT_EQ(destination.info.graphName, "dY/dX(Y) IVC");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(DerivativeTest, LongUnitsAndNamesAreCutAndReported) {
    SetPicture(source, {Sampled(10, 0, 1, 2)});
    source.info.xUnit.Assign("xxxxxxxxxx");
    source.info.yUnit.Assign("yyyyyyyyyy");
    source.info.graphName.Assign(std::string(60, 'g'));
    ComputeDerivative(ui, source, settings, DerivativeKind::X, destination);
    // The joined unit would have 21 characters and is cut to 15: ten y, the slash and four x. The
    // name would have 9 + 60 = 69 and is cut to 63, which leaves 54 of the g's. Each cut gives a
    // message of its own, hence two.
    EXPECT_EQ(destination.info.yUnit, "yyyyyyyyyy/xxxx");
    EXPECT_EQ(destination.info.graphName, "dY/dX(X) " + std::string(54, 'g'));
    ASSERT_EQ(host.messages.size(), 2u);
    for (const auto& m : host.messages) {
        EXPECT_EQ(m.title, "Quorbit Error!");
        EXPECT_NE(m.text.find("mathfun"), std::string::npos) << m.text;
    }
}

TEST_F(DerivativeTest, RefusedMemoryIsReported) {
    RefusingAllocator allocator;
    // The allocator is declared first so that it outlives the set, which still needs it to free
    // its memory.
    CurveSet target(allocator);
    SetPicture(source, {Sampled(10, 0, 1, 2)});
    allocator.refuse = true;
    EXPECT_EQ(ComputeDerivative(ui, source, settings, DerivativeKind::X, target), -1);
    allocator.refuse = false;
}

TEST(CopyDerivativeTest, PointsAndInfoWithoutNames) {
    CurveSet derivative;
    SetPicture(derivative, {EvenlySpaced({1, 2}), {}});
    derivative.curves[0].name.Assign("not carried");
    derivative.curves[0].parameter = 5;
    derivative.info.yUnit.Assign("V/A");
    derivative.info.date = 77;
    CurveSet picture;
    SetPicture(picture, {EvenlySpaced({9}), EvenlySpaced({9}), EvenlySpaced({9})});
    picture.info.comment.Assign("old");

    ASSERT_EQ(CopyDerivativeIntoPicture(derivative, picture), 1);
    ASSERT_EQ(picture.count, 2);
    EXPECT_EQ(PointsOf(picture.curves[0]), PointsOf(derivative.curves[0]));
    EXPECT_EQ(picture.curves[1].count, 0);
    EXPECT_TRUE(picture.curves[0].name.empty());
    // Name and parameter go back to empty and 0 instead of keeping the source's or the old
    // picture's. The info is replaced as a whole, so the old comment goes too.
    EXPECT_EQ(picture.curves[0].parameter, 0.0f);
    EXPECT_EQ(picture.info.yUnit, "V/A");
    EXPECT_EQ(picture.info.date, 77);
    EXPECT_TRUE(picture.info.comment.empty());
}

TEST(CopyDerivativeTest, RefusedMemoryLeavesThePicture) {
    CurveSet derivative;
    SetPicture(derivative, {EvenlySpaced({1, 2})});
    RefusingAllocator allocator;
    CurveSet picture(allocator);
    SetPicture(picture, {EvenlySpaced({5, 6, 7})});
    // Refuses only from here on, because building the picture above needs memory itself.
    allocator.refuse = true;
    EXPECT_EQ(CopyDerivativeIntoPicture(derivative, picture), -1);
    allocator.refuse = false;
    // After a failed copy the old curve must still be there, so the picture may not be cleared
    // before the new memory has been obtained.
    ASSERT_EQ(picture.count, 1);
    EXPECT_EQ(YsOf(picture.curves[0]), (std::vector<float>{5, 6, 7}));
}

} // namespace
} // namespace quorbit
