// The Fraunhofer analysis on patterns whose answers are known: a shifted
// uniform junction, an asymmetric one, the current-density profiles of a
// uniform and of a two-channel junction, and the patterns that cannot be
// analysed.
#include "analysis/fraunhofer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "analysis_test_util.h"

namespace quorbit::analysis {
namespace {

using std::numbers::pi;
using testing::Fill;
using testing::Sweep;

struct Junction {
    double ic0 = 2e-3, h0 = 0.13e-3, period = 1e-3, ib = 0.05e-3;
    double skew = 0.0; // the pattern times 1 + skew (H - H0) / period
    double operator()(double h, bool) const {
        const double u = pi * (h - h0) / period;
        const double s = u == 0 ? 1.0 : std::sin(u) / u;
        return ic0 * std::fabs(s) * (1 + skew * (h - h0) / period) + ib;
    }
};

FraunhoferResult Analyse(const std::vector<CurvePoint>& points,
                         const FraunhoferOptions& options = {}) {
    OwnedCurve curve;
    Fill(curve, points);
    return AnalyseFraunhofer(curve, options);
}

TEST(Fraunhofer, ShiftedPatternGivesItsParametersAreaMinimaAndLobes) {
    const Junction j;
    const double step = 1e-5;
    FraunhoferOptions options;
    options.fieldCalibration = 0.01;
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "forth and back" : "one direction");
        const FraunhoferResult r = Analyse(Sweep(-4e-3, 4e-3, step, back, j), options);
        ASSERT_EQ(r.failure, "");
        ASSERT_TRUE(r.fit.has_value()) << r.fitFailure;
        EXPECT_NEAR(r.fit->ic0.value / j.ic0, 1, 1e-5);
        EXPECT_NEAR(r.fit->offset.value, j.h0, 1e-5 * j.period);
        EXPECT_NEAR(r.fit->period.value / j.period, 1, 1e-5);
        EXPECT_NEAR(r.fit->background.value / j.ib, 1, 1e-4);
        EXPECT_LT(r.fit->period.error / j.period, 1e-5);
        EXPECT_NEAR(r.offsetFromMinima.value, j.h0, r.offsetFromMinima.error + 1e-9);
        EXPECT_NEAR(r.offsetFromMinima.error, step / 2, 1e-9);
        ASSERT_TRUE(r.effectiveArea.has_value());
        EXPECT_NEAR(r.effectiveArea->value / (kFluxQuantum / (j.period * 0.01)), 1, 1e-5);

        // Minima at H0 + k dH, k = -4 .. -1 and 1 .. 3 within +-4 mA.
        const std::vector<int> orders = {-4, -3, -2, -1, 1, 2, 3};
        ASSERT_EQ(r.minima.size(), orders.size());
        for (std::size_t i = 0; i < orders.size(); ++i)
            EXPECT_NEAR(r.minima[i], j.h0 + orders[i] * j.period, step) << orders[i];
        // Lobes -3 .. 3 but 0 (the third on the right is seen falling
        // towards the edge): the ideal heights within 3 %.
        ASSERT_EQ(r.lobes.size(), 6u);
        for (const Lobe& lobe : r.lobes) {
            EXPECT_NEAR(lobe.ideal, 1 / ((std::abs(lobe.order) + 0.5) * pi), 1e-12);
            EXPECT_NEAR(lobe.relativeHeight, lobe.ideal, 0.03 * lobe.ideal) << lobe.order;
            // The maximum lies where tan u = u, near (n + 1/2) pi - 1 / ((n + 1/2) pi).
            const double mid = (std::abs(lobe.order) + 0.5) * pi;
            EXPECT_NEAR(std::fabs(lobe.field - j.h0), (mid - 1 / mid) / pi * j.period,
                        0.01 * j.period);
        }
        EXPECT_LT(r.asymmetry, 1e-3);
    }
}

TEST(Fraunhofer, AsymmetricPatternKeepsItsMinimaAndShowsItsAsymmetry) {
    Junction j;
    j.skew = 0.15;
    const FraunhoferResult r = Analyse(Sweep(-3e-3, 3.5e-3, 1e-5, false, j));
    ASSERT_EQ(r.failure, "");
    EXPECT_NEAR(r.offsetFromMinima.value, j.h0, r.offsetFromMinima.error + 1e-9);
    // The figure of the pattern itself, over what both sides cover.
    double differences = 0, sums = 0;
    for (double h = 0; h <= 3e-3 + j.h0; h += 1e-5) {
        const double up = j(j.h0 + h, true), down = j(j.h0 - h, true);
        differences += std::fabs(up - down);
        sums += up + down;
    }
    EXPECT_NEAR(r.asymmetry, differences / sums, 0.2 * differences / sums);
    EXPECT_GT(r.asymmetry, 0.05);
    // Lobes on the side of higher field stand taller.
    ASSERT_GE(r.lobes.size(), 2u);
    const auto lobe = [&](int order) {
        for (const Lobe& l : r.lobes)
            if (l.order == order)
                return l.relativeHeight;
        ADD_FAILURE() << "no lobe " << order;
        return 0.0;
    };
    EXPECT_GT(lobe(1), lobe(-1) * 1.3);
}

// The trapezoid rule over the profile's points.
double Integral(const std::vector<CurvePoint>& profile) {
    double sum = 0;
    for (std::size_t i = 1; i < profile.size(); ++i)
        sum += 0.5 * (profile[i].y + profile[i - 1].y) * (profile[i].x - profile[i - 1].x);
    return sum;
}

TEST(Fraunhofer, UniformJunctionHasAFlatProfileOverItsWidth) {
    Junction j;
    j.h0 = 0.0;
    j.ib = 0.0;
    const FraunhoferResult r = Analyse(Sweep(-12e-3, 12e-3, 2e-5, false, j));
    ASSERT_EQ(r.failure, "");
    ASSERT_FALSE(r.profile.empty());
    EXPECT_NEAR(r.profile.front().x, -1, 0.02);
    EXPECT_NEAR(r.profile.back().x, 1, 0.02);
    for (const CurvePoint& p : r.profile) {
        if (std::fabs(p.x) < 0.4)
            EXPECT_NEAR(p.y, j.ic0, 0.1 * j.ic0) << "inside, x = " << p.x;
        else if (std::fabs(p.x) > 0.6)
            EXPECT_NEAR(p.y, 0, 0.1 * j.ic0) << "outside, x = " << p.x;
    }
    EXPECT_NEAR(Integral(r.profile), j.ic0, 0.02 * j.ic0) << "the integral is Ic at the offset";
}

TEST(Fraunhofer, TwoChannelJunctionShowsBothChannelsAtTheirPlaces) {
    // Two channels of weight w at x = +-a, Gaussian of width sigma:
    // Ic(beta) = 2 w exp(-beta^2 sigma^2 / 2) |cos(a beta)|, beta = 2 pi H / P.
    constexpr double w = 1e-3, a = 0.3, sigma = 0.04, period = 1e-3;
    const auto pattern = [](double h, bool) {
        const double beta = 2 * pi * h / period;
        return 2 * w * std::exp(-beta * beta * sigma * sigma / 2) * std::fabs(std::cos(a * beta));
    };
    FraunhoferOptions options;
    options.profilePeriod = period;
    const FraunhoferResult r = Analyse(Sweep(-20e-3, 20e-3, 2e-5, false, pattern), options);
    ASSERT_EQ(r.failure, "");
    ASSERT_FALSE(r.profile.empty());
    // The highest point on either side of the middle.
    CurvePoint left{0, -1}, right{0, -1}, middle{1, 0};
    for (const CurvePoint& p : r.profile) {
        CurvePoint& side = p.x < 0 ? left : right;
        if (p.y > side.y)
            side = p;
        if (std::fabs(p.x) < std::fabs(middle.x))
            middle = p;
    }
    const double height = w / (sigma * std::sqrt(2 * pi));
    for (const CurvePoint& peak : {left, right}) {
        EXPECT_NEAR(std::fabs(peak.x), a, 0.02);
        EXPECT_NEAR(peak.y, height, 0.15 * height);
    }
    EXPECT_LT(middle.y, 0.1 * height) << "no current between the channels";
    EXPECT_NEAR(Integral(r.profile), 2 * w, 0.03 * w);
}

TEST(Fraunhofer, FitThatDoesNotConvergeIsSaidAndTheRestStays) {
    Junction j;
    j.skew = 0.15;
    FraunhoferOptions options;
    options.fitIterations = 1;
    options.fieldCalibration = 0.01;
    const FraunhoferResult r = Analyse(Sweep(-3e-3, 3e-3, 1e-5, false, j), options);
    ASSERT_EQ(r.failure, "");
    EXPECT_FALSE(r.fit.has_value());
    EXPECT_EQ(r.fitFailure, "the fit did not converge");
    EXPECT_FALSE(r.minima.empty());
    EXPECT_FALSE(r.profile.empty());
    ASSERT_TRUE(r.effectiveArea.has_value()) << "from the minima";
    EXPECT_NEAR(r.effectiveArea->value / (kFluxQuantum / (j.period * 0.01)), 1, 0.01);
}

TEST(Fraunhofer, PointsThatAreNotNumbersAreLeftOut) {
    const Junction j;
    auto points = Sweep(-4e-3, 4e-3, 1e-5, false, j);
    points.insert(points.begin() + 100, {NAN, 1e-3f});
    points.insert(points.begin() + 300, {0.5e-3f, INFINITY});
    const FraunhoferResult r = Analyse(points);
    ASSERT_EQ(r.failure, "");
    ASSERT_TRUE(r.fit.has_value()) << r.fitFailure;
    EXPECT_NEAR(r.fit->period.value / j.period, 1, 1e-5);
    EXPECT_FALSE(r.profile.empty());
}

TEST(Fraunhofer, FieldRangeLimitsThePoints) {
    const Junction j;
    FraunhoferOptions options;
    options.fieldFrom = -1.5e-3;
    options.fieldTo = 1.9e-3;
    const FraunhoferResult r = Analyse(Sweep(-4e-3, 4e-3, 1e-5, false, j), options);
    ASSERT_EQ(r.failure, "");
    ASSERT_EQ(r.minima.size(), 2u) << "only the first minima lie inside";
    EXPECT_NEAR(r.minima[0], j.h0 - j.period, 1e-5);
    EXPECT_NEAR(r.minima[1], j.h0 + j.period, 1e-5);
}

struct BadPattern {
    const char* what;
    std::vector<CurvePoint> points;
    const char* failure;
    friend void PrintTo(const BadPattern& c, std::ostream* os) { *os << c.what; }
};

class BadFraunhofer : public ::testing::TestWithParam<BadPattern> {};

TEST_P(BadFraunhofer, IsReportedWithNothingElseSet) {
    FraunhoferOptions options;
    options.fieldCalibration = 0.01;
    const FraunhoferResult r = Analyse(GetParam().points, options);
    EXPECT_EQ(r.failure, GetParam().failure);
    EXPECT_FALSE(r.fit || r.effectiveArea);
    EXPECT_TRUE(r.minima.empty() && r.lobes.empty() && r.profile.empty() && r.symmetrised.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFraunhofer,
    ::testing::Values(
        BadPattern{"SevenFields", Sweep(-3e-3, 3e-3, 1e-3, false, Junction{}),
                   "too few points (7 fields; at least 8 are needed)"},
        BadPattern{"OneFieldManyTimes", std::vector<CurvePoint>(20, CurvePoint{1e-3f, 1e-3f}),
                   "too few points (1 fields; at least 8 are needed)"},
        BadPattern{"Flat", Sweep(-3e-3, 3e-3, 1e-5, false, [](double, bool) { return 1e-3; }),
                   "no two minima: the pattern needs a minimum on either side of its maximum"},
        BadPattern{"OnlyOneSide", Sweep(-0.3e-3, 3e-3, 1e-5, false, Junction{}),
                   "no two minima: the pattern needs a minimum on either side of its maximum"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorbit::analysis
