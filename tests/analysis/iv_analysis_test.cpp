// The I-V analysis on curves whose answers are known exactly: a hysteretic
// junction swept both ways under each criterion, ohmic branches with an
// excess current and with noise, the RSJ junction, and the curves that
// cannot be analysed.
#include "analysis/iv_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "analysis_test_util.h"

namespace quorbit::analysis {
namespace {

using testing::Fill;
using testing::Sweep;

constexpr double kIc = 1.003e-3, kIr = 0.203e-3, kRn = 10.0, kStep = 1e-5;

// A hysteretic junction: zero voltage until |I| passes Ic, then ohmic
// until |I| falls below Ir. Starting at -2 mA the junction is switched.
struct Hysteretic {
    double excess = 0.0; // the ohmic branch reaches V = 0 at this |I|
    bool switched = true;
    double operator()(double i, bool) {
        if (switched && std::fabs(i) < kIr)
            switched = false;
        else if (!switched && std::fabs(i) > kIc)
            switched = true;
        if (!switched)
            return 0.0;
        return kRn * (i - (i > 0 ? excess : -excess));
    }
};

struct CriterionCase {
    const char* what;
    SwitchCriterion criterion;
    friend void PrintTo(const CriterionCase& c, std::ostream* os) { *os << c.what; }
};

class EveryCriterion : public ::testing::TestWithParam<CriterionCase> {};

TEST_P(EveryCriterion, FindsBothSwitchingAndRetrappingCurrentsOfATwoWaySweep) {
    OwnedCurve curve;
    Hysteretic junction;
    Fill(curve, Sweep(-2e-3, 2e-3, kStep, true, std::ref(junction)));
    IvOptions options;
    options.criterion = GetParam().criterion;
    options.threshold = 1e-4;
    const IvResult r = AnalyseIv(curve, options);
    ASSERT_EQ(r.failure, "");
    const struct {
        const char* what;
        const std::optional<Estimate>& found;
        double expected;
    } cases[] = {{"Ic+", r.icPlus, kIc},
                 {"Ic-", r.icMinus, -kIc},
                 {"Ir+", r.irPlus, kIr},
                 {"Ir-", r.irMinus, -kIr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.found.has_value());
        EXPECT_NEAR(c.found->error, kStep / 2, 1e-9) << "half the step";
        EXPECT_LE(std::fabs(c.found->value - c.expected), c.found->error + 1e-9);
    }
    ASSERT_TRUE(r.rn.has_value());
    EXPECT_NEAR(r.rn->value, kRn, 1e-4);
    ASSERT_TRUE(r.positive && r.negative);
    EXPECT_NEAR(r.positive->line.slope.value, kRn, 1e-4);
    EXPECT_NEAR(r.negative->line.slope.value, kRn, 1e-4);
    ASSERT_TRUE(r.icRn.has_value());
    EXPECT_NEAR(r.icRn->value, kIc * kRn, kStep * kRn);
}

INSTANTIATE_TEST_SUITE_P(Criteria, EveryCriterion,
                         ::testing::Values(CriterionCase{"threshold",
                                                         SwitchCriterion::VoltageThreshold},
                                           CriterionCase{"dVdI", SwitchCriterion::MaxDvDi},
                                           CriterionCase{"jump", SwitchCriterion::JumpFraction}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(IvAnalysis, OneDirectionFromZeroGivesOnlyItsOwnCurrents) {
    OwnedCurve curve;
    Hysteretic junction{0.0, false};
    Fill(curve, Sweep(0, 2e-3, kStep, false, std::ref(junction)));
    IvOptions options;
    options.threshold = 1e-4;
    const IvResult r = AnalyseIv(curve, options);
    ASSERT_EQ(r.failure, "");
    ASSERT_TRUE(r.icPlus.has_value());
    EXPECT_FALSE(r.icMinus || r.irPlus || r.irMinus);
    EXPECT_FALSE(r.negative.has_value());
    ASSERT_TRUE(r.rn.has_value());
    EXPECT_NEAR(r.rn->value, kRn, 1e-4);
}

TEST(IvAnalysis, PointsThatAreNotNumbersAreLeftOut) {
    OwnedCurve clean, dirty;
    Hysteretic a, b;
    auto points = Sweep(-2e-3, 2e-3, kStep, true, std::ref(a));
    Fill(clean, points);
    points = Sweep(-2e-3, 2e-3, kStep, true, std::ref(b));
    points.insert(points.begin() + 50, {NAN, 1.0f});
    points.insert(points.begin() + 250, {1e-3f, INFINITY});
    points.push_back({-INFINITY, NAN});
    Fill(dirty, points);
    IvOptions options;
    options.threshold = 1e-4;
    options.rsjFit = true;
    const IvResult r = AnalyseIv(clean, options), d = AnalyseIv(dirty, options);
    ASSERT_EQ(d.failure, "");
    ASSERT_TRUE(d.icPlus && d.icMinus && d.irPlus && d.irMinus && d.rn);
    EXPECT_EQ(d.icPlus->value, r.icPlus->value);
    EXPECT_EQ(d.irMinus->value, r.irMinus->value);
    EXPECT_EQ(d.rn->value, r.rn->value);
}

TEST(IvAnalysis, ExcessCurrentIsTheInterceptOfTheOhmicLines) {
    OwnedCurve curve;
    Hysteretic junction{0.1e-3};
    Fill(curve, Sweep(-3e-3, 3e-3, kStep, true, std::ref(junction)));
    IvOptions options;
    options.threshold = 1e-4;
    const IvResult r = AnalyseIv(curve, options);
    ASSERT_EQ(r.failure, "");
    ASSERT_TRUE(r.excessCurrent && r.positive && r.negative);
    EXPECT_NEAR(r.excessCurrent->value, 0.1e-3, 1e-8);
    EXPECT_NEAR(r.positive->excessCurrent.value, 0.1e-3, 1e-8);
    EXPECT_NEAR(r.negative->excessCurrent.value, 0.1e-3, 1e-8) << "counted away from zero";
    EXPECT_NEAR(r.rn->value, kRn, 1e-4);
}

TEST(IvAnalysis, NoisyOhmicBranchHasTheStandardErrorOfItsScatter) {
    // A resistor of 50 Ohm beyond Ic with deterministic scatter of about
    // 1 mV: the error must match sigma / sqrt(sum (I - mean)^2).
    OwnedCurve curve;
    unsigned seed = 7;
    double sumSq = 0;
    int n = 0;
    auto noisy = [&](double i, bool) {
        if (i < 1e-3)
            return 0.0;
        seed = seed * 1103515245u + 12345u;
        const double u = ((seed >> 8) & 0xFFFF) / 65535.0 - 0.5; // uniform, sigma 0.2887
        return 50.0 * i + 3.464e-3 * u;
    };
    Fill(curve, Sweep(0, 5e-3, 2e-5, false, noisy));
    double mean = 0;
    for (std::uint16_t i = 0; i < curve.count; ++i)
        if (curve.points[i].x > 1.01e-3) {
            mean += curve.points[i].x;
            ++n;
        }
    mean /= n;
    for (std::uint16_t i = 0; i < curve.count; ++i)
        if (curve.points[i].x > 1.01e-3)
            sumSq += (curve.points[i].x - mean) * (curve.points[i].x - mean);
    IvOptions options;
    options.threshold = 1e-2;
    options.rnFromIc = 1.01;
    const IvResult r = AnalyseIv(curve, options);
    ASSERT_EQ(r.failure, "");
    ASSERT_TRUE(r.rn.has_value());
    const double expected = 1e-3 / std::sqrt(sumSq);
    EXPECT_GT(r.rn->error, 0.7 * expected);
    EXPECT_LT(r.rn->error, 1.4 * expected);
    EXPECT_LE(std::fabs(r.rn->value - 50.0), 4 * r.rn->error);
}

TEST(IvAnalysis, RsjFitRecoversTheModelParameters) {
    constexpr double ic = 1.003e-3, rn = 12.5;
    OwnedCurve curve;
    Fill(curve, Sweep(-3e-3, 3e-3, kStep, true, [](double i, bool) {
             const double root = std::sqrt(std::max(i * i - ic * ic, 0.0));
             return i < 0 ? -rn * root : rn * root;
         }));
    for (const auto criterion : {SwitchCriterion::VoltageThreshold, SwitchCriterion::MaxDvDi}) {
        IvOptions options;
        options.criterion = criterion;
        options.threshold = 1e-4;
        options.rsjFit = true;
        const IvResult r = AnalyseIv(curve, options);
        ASSERT_EQ(r.failure, "");
        ASSERT_TRUE(r.rsj.has_value()) << r.rsjFailure;
        EXPECT_NEAR(r.rsj->ic.value / ic, 1.0, 1e-6);
        EXPECT_NEAR(r.rsj->rn.value / rn, 1.0, 1e-6);
        EXPECT_LT(r.rsj->ic.error / ic, 1e-6);
    }
}

TEST(IvAnalysis, RsjFitThatDoesNotConvergeIsSaidAndTheRestStays) {
    OwnedCurve curve;
    Fill(curve, Sweep(0, 3e-3, kStep, false, [](double i, bool) {
             return 12.5 * std::sqrt(std::max(i * i - 1e-6, 0.0));
         }));
    IvOptions options;
    options.threshold = 1e-4;
    options.rsjFit = true;
    options.fitIterations = 1;
    const IvResult r = AnalyseIv(curve, options);
    ASSERT_EQ(r.failure, "");
    EXPECT_FALSE(r.rsj.has_value());
    EXPECT_EQ(r.rsjFailure, "the fit did not converge");
    EXPECT_TRUE(r.icPlus && r.rn);
}

struct BadCurve {
    const char* what;
    std::vector<CurvePoint> points;
    double rnFromIc;
    const char* failure;
    friend void PrintTo(const BadCurve& c, std::ostream* os) { *os << c.what; }
};

class BadIvCurve : public ::testing::TestWithParam<BadCurve> {};

TEST_P(BadIvCurve, IsReportedWithNothingElseSet) {
    OwnedCurve curve;
    Fill(curve, GetParam().points);
    for (const auto criterion : {SwitchCriterion::VoltageThreshold, SwitchCriterion::MaxDvDi,
                                 SwitchCriterion::JumpFraction}) {
        IvOptions options;
        options.criterion = criterion;
        options.threshold = 1e-4;
        options.rnFromIc = GetParam().rnFromIc;
        options.rsjFit = true;
        const IvResult r = AnalyseIv(curve, options);
        EXPECT_EQ(r.failure, GetParam().failure) << static_cast<int>(criterion);
        EXPECT_FALSE(r.icPlus || r.icMinus || r.irPlus || r.irMinus || r.rn || r.icRn ||
                     r.excessCurrent || r.positive || r.negative || r.rsj);
    }
}

std::vector<CurvePoint> HystereticSweep(double from, double to) {
    Hysteretic junction{0.0, false};
    return Sweep(from, to, kStep, false, std::ref(junction));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadIvCurve,
    ::testing::Values(
        BadCurve{"FourPoints",
                 {{0, 0}, {1e-3, 0}, {2e-3, 0.01f}, {3e-3, 0.02f}},
                 1.0,
                 "too few points (4; at least 5 are needed)"},
        BadCurve{"Empty", {}, 1.0, "too few points (0; at least 5 are needed)"},
        BadCurve{"NeverSwitches", HystereticSweep(0, 0.9e-3), 1.0,
                 "no switching: the junction never leaves the zero-voltage state by the "
                 "criterion"},
        BadCurve{"AllAtOneCurrent",
                 {{1e-3, 0}, {1e-3, 0}, {1e-3, 0}, {1e-3, 0}, {1e-3, 0}, {1e-3, 0}},
                 1.0,
                 "no switching: the junction never leaves the zero-voltage state by the "
                 "criterion"},
        BadCurve{"EndsJustPastIc", HystereticSweep(0, 1.02e-3), 1.0,
                 "no ohmic branch: fewer than 3 points beyond 1 x Ic"},
        BadCurve{"BranchBelowTheChosenMultiple", HystereticSweep(0, 2e-3), 2.5,
                 "no ohmic branch: fewer than 3 points beyond 2.5 x Ic"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorbit::analysis
