#include "math/smooth_filter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "math_test_util.h"

namespace quorbit {
namespace {

using testing::EvenlySpaced;
using testing::FillCurve;
using testing::PointsOf;
using testing::RefusingAllocator;
using testing::YsOf;

// ---- Smooth ----

struct SmoothCase {
    const char* name;
    std::vector<float> y;
    std::uint16_t n;
    std::vector<float> expected;
    friend void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }
};

class SmoothTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothTest, AveragesWithRepeatedEndValues) {
    const SmoothCase& c = GetParam();
    OwnedCurve curve;
    std::vector<CurvePoint> points;
    for (std::size_t i = 0; i < c.y.size(); ++i)
        points.push_back({static_cast<float>(i) * 0.5f, c.y[i]});
    FillCurve(curve, points);
    EXPECT_EQ(SmoothCurve(curve, c.n), 1);
    EXPECT_EQ(YsOf(curve), c.expected);
    for (std::size_t i = 0; i < curve.count; ++i)
        EXPECT_EQ(curve.points[i].x, points[i].x) << "x must not move";
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothTest,
                         ::testing::Values(
                             // Every window of five holds the 10 exactly once, ends included.
                             SmoothCase{"SpikeN2", {0, 0, 10, 0, 0}, 2, {2, 2, 2, 2, 2}},
                             SmoothCase{"NoWindow", {1, 7, -3, 4}, 0, {1, 7, -3, 4}},
                             SmoothCase{"OnePoint", {1.25f}, 5, {1.25f}},
                             // Point 0 averages y0, y0, y1: (3 + 3 + 6) / 3.
                             SmoothCase{"EndsN1", {3, 6, 9}, 1, {4, 6, 8}},
                             SmoothCase{"Empty", {}, 3, {}}),
                         [](const auto& info) { return info.param.name; });

// The mean as defined, in double precision: a reference for any N.
std::vector<double> NaiveSmooth(const std::vector<float>& y, int n) {
    const int c = static_cast<int>(y.size());
    std::vector<double> out(y.size());
    for (int i = 0; i < c; ++i) {
        double s = y[i];
        for (int j = 1; j <= n; ++j)
            s += y[std::max(i - j, 0)] + y[std::min(i + j, c - 1)];
        out[i] = s / (2.0 * n + 1.0);
    }
    return out;
}

TEST(SmoothWide, WindowsBeyondTheDialogRangeGiveTheDefinedMean) {
    // Whole numbers keep both sums exact, so the two ways must agree.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> value(-50, 50);
    for (int size : {1, 2, 17, 300, 1000}) {
        for (int n : {129, 200, 1500, 65535}) {
            std::vector<float> y(size);
            for (float& v : y)
                v = static_cast<float>(value(rng));
            OwnedCurve curve;
            std::vector<CurvePoint> points;
            for (int i = 0; i < size; ++i)
                points.push_back({static_cast<float>(i), y[i]});
            FillCurve(curve, points);
            ASSERT_EQ(SmoothCurve(curve, static_cast<std::uint16_t>(n)), 1);
            const std::vector<double> expected = NaiveSmooth(y, n);
            for (int i = 0; i < size; ++i)
                ASSERT_EQ(curve.points[i].y, static_cast<float>(expected[i]))
                    << "size " << size << " n " << n << " point " << i;
        }
    }
}

TEST(SmoothWide, LongCurveWithWidestDialogWindowIsQuick) {
    OwnedCurve curve;
    std::vector<CurvePoint> points(65535);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<float>(i), static_cast<float>(i % 7)};
    FillCurve(curve, points);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SmoothCurve(curve, 128), 1);
    ASSERT_EQ(SmoothCurve(curve, 40000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SmoothMemory, RefusedWorkingCurveLeavesTheCurve) {
    RefusingAllocator allocator;
    OwnedCurve curve(allocator);
    FillCurve(curve, EvenlySpaced({0, 0, 10, 0, 0}));
    allocator.refuse = true;
    EXPECT_EQ(SmoothCurve(curve, 2), -1);
    EXPECT_EQ(YsOf(curve), (std::vector<float>{0, 0, 10, 0, 0}));
    allocator.refuse = false;
}

// ---- Filter ----

struct FilterCase {
    const char* name;
    std::vector<CurvePoint> points;
    float critical;
    std::vector<float> expected;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, CutsSpikesOnly) {
    const FilterCase& c = GetParam();
    OwnedCurve curve;
    FillCurve(curve, c.points);
    FilterCurve(curve, c.critical);
    EXPECT_EQ(YsOf(curve), c.expected);
    ASSERT_EQ(curve.count, c.points.size());
    for (std::size_t i = 0; i < curve.count; ++i)
        EXPECT_EQ(curve.points[i].x, c.points[i].x);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTest,
    ::testing::Values(
        // Points 1 and 3 differ from one neighbour only.
        FilterCase{"MiddleSpike", EvenlySpaced({0, 0, 100, 0, 0}), 10, {0, 0, 0, 0, 0}},
        // The cut value is on the line through the neighbours: 5 + (7 - 5) / 2.
        FilterCase{"OnTheLine", EvenlySpaced({5, 100, 7}), 10, {5, 6, 7}},
        // Unequal spacing: a quarter of the way from (0, 0) to (4, 8).
        FilterCase{"UnevenSpacing", {{0, 0}, {1, -50}, {4, 8}}, 10, {0, 2, 8}},
        // Neighbours at the same x: their mean.
        FilterCase{"SharedX", {{1, 2}, {1, 90}, {1, 6}}, 10, {2, 4, 6}},
        // The turning point of a sweep forth and back lies beyond both
        // neighbours' x: the cut stays between their values.
        FilterCase{"TurningPoint", {{0, 0}, {2, 100}, {1, 10}}, 20, {0, 10, 10}},
        // Exactly the critical amplitude is not a spike.
        FilterCase{"AtCritical", EvenlySpaced({0, 10, 0}), 10, {0, 10, 0}},
        // The ends are never tested.
        FilterCase{"Ends", EvenlySpaced({100, 0, 0, 100}), 10, {100, 0, 0, 100}},
        FilterCase{"TwoPoints", EvenlySpaced({0, 100}), 10, {0, 100}},
        // The previous point is compared as measured: after the cut of point
        // 1, point 2 still sees 100 before it and is not a spike.
        FilterCase{"PreviousUnfiltered", EvenlySpaced({0, 100, 0, 0}), 10, {0, 0, 0, 0}},
        // After point 1 is cut to 0, point 2 still differs from the measured
        // 100 before it and the 100 after: a spike, lifted to 100. Compared
        // with the filtered 0 before it, it would have stayed at 0.
        FilterCase{"PreviousMeasuredNotFiltered",
                   EvenlySpaced({0, 100, 0, 100, 100}),
                   10,
                   {0, 0, 100, 100, 100}}),
    [](const auto& info) { return info.param.name; });

TEST(FilterReplacementTest, LiesBetweenTheNeighbours) {
    EXPECT_FLOAT_EQ(FilterReplacement(1, 0, 5, 2, 7), 6);
    EXPECT_FLOAT_EQ(FilterReplacement(3, 2, -4, 6, 4), -2);
    EXPECT_FLOAT_EQ(FilterReplacement(5, 3, 1, 3, 2), 1.5f);
    EXPECT_FLOAT_EQ(FilterReplacement(-10, 0, 1, 1, 2), 1);
    EXPECT_FLOAT_EQ(FilterReplacement(10, 0, 1, 1, 2), 2);
}

// ---- Skip Extra Points ----

// The thinning as defined: pass after pass over a working curve.
int ReferenceSkip(std::vector<CurvePoint>& pts, float angle) {
    if (pts.empty())
        return 0;
    float maxX = -CurveExtentBound, minX = CurveExtentBound;
    float maxY = -CurveExtentBound, minY = CurveExtentBound;
    for (const CurvePoint& p : pts) {
        maxX = std::max(maxX, p.x), minX = std::min(minX, p.x);
        maxY = std::max(maxY, p.y), minY = std::min(minY, p.y);
    }
    double sx = static_cast<double>(maxX) - minX;
    double sy = static_cast<double>(maxY) - minY;
    if (!(sx > 0.0))
        sx = 1.0;
    if (!(sy > 0.0))
        sy = 1.0;
    const double cosCritical = std::cos(static_cast<double>(angle) * 3.1415926 / 180.0);
    for (;;) {
        const std::size_t c = pts.size();
        std::vector<CurvePoint> out;
        std::size_t i = 0;
        while (i < c) {
            if (i > 0 && i + 1 < c) {
                const double x0 = pts[i - 1].x / sx, y0 = pts[i - 1].y / sy;
                const double x1 = pts[i].x / sx, y1 = pts[i].y / sy;
                const double x2 = pts[i + 1].x / sx, y2 = pts[i + 1].y / sy;
                if ((x1 == x0 && y1 == y0) || (x1 == x2 && y1 == y2)) {
                    ++i;
                    continue;
                }
                const double d01 = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
                const double d12 = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
                const double d02 = (x2 - x0) * (x2 - x0) + (y2 - y0) * (y2 - y0);
                const double v = (d02 - d12 - d01) / (2.0 * std::sqrt(d01) * std::sqrt(d12));
                if (v > cosCritical)
                    ++i;
            }
            out.push_back(pts[i]);
            ++i;
        }
        const bool removed = out.size() < c;
        pts = out;
        if (!removed)
            return static_cast<int>(pts.size());
    }
}

std::vector<CurvePoint> Line(int n) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({static_cast<float>(i), 2.0f * i + 1.0f});
    return points;
}

struct SkipCase {
    const char* name;
    std::vector<CurvePoint> points;
    float angle;
    std::vector<CurvePoint> expected;
    friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
};

class SkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipTest, KeepsWhereTheCurveTurns) {
    const SkipCase& c = GetParam();
    OwnedCurve curve;
    FillCurve(curve, c.points);
    EXPECT_EQ(SkipExtraPoints(curve, c.angle), static_cast<int>(c.expected.size()));
    EXPECT_EQ(PointsOf(curve), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipTest,
    ::testing::Values(
        SkipCase{"StraightLine", Line(100), 3, {{0, 1}, {99, 199}}},
        // A right-angle corner turns by 90 degrees and stays.
        SkipCase{"Corner", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 3, {{0, 0}, {2, 0}, {2, 2}}},
        // Duplicates of a neighbour go whatever the angle.
        SkipCase{"Duplicates", {{0, 0}, {1, 5}, {1, 5}, {2, 0}}, 0, {{0, 0}, {2, 0}}},
        SkipCase{"AllEqual", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, 3, {{3, 3}, {3, 3}}},
        // A zero y span: the points differ in x only and lie on a line.
        SkipCase{"FlatLine", {{0, 4}, {1, 4}, {2, 4}, {5, 4}}, 3, {{0, 4}, {5, 4}}},
        // Turns of 45 degrees are below 90: every other one goes in the first
        // pass, the next pass finds a turn of 90 (kept) and one of about 72
        // degrees (removed), the third pass a turn of about 117 (kept).
        SkipCase{"Octagon90",
                 {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}},
                 90,
                 {{0, 1}, {2, 0}, {2, 3}}},
        SkipCase{"TwoPoints", {{0, 0}, {1, 1}}, 90, {{0, 0}, {1, 1}}},
        SkipCase{"Empty", {}, 3, {}}),
    [](const auto& info) { return info.param.name; });

// Curves that make the passes do real work: small whole-number steps give
// many straight runs, duplicates and sharp turns.
std::vector<CurvePoint> RandomWalk(std::mt19937& rng, int n, int spread) {
    std::uniform_int_distribution<int> step(-spread, spread);
    std::vector<CurvePoint> points;
    float x = 0, y = 0;
    for (int i = 0; i < n; ++i) {
        x += static_cast<float>(std::abs(step(rng)) % 2);
        y += static_cast<float>(step(rng));
        points.push_back({x, y});
    }
    return points;
}

TEST(SkipEquivalence, SameResultAsPassesOverAWorkingCurve) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> size(0, 120);
    const float angles[] = {0, 1, 3, 10, 30, 45, 60, 89.9f, 90, 135, 180};
    for (int round = 0; round < 400; ++round) {
        const int n = round < 360 ? size(rng) : 5000;
        for (float angle : angles) {
            std::vector<CurvePoint> points = RandomWalk(rng, n, 1 + round % 3);
            OwnedCurve curve;
            FillCurve(curve, points);
            const int expected = ReferenceSkip(points, angle);
            ASSERT_EQ(SkipExtraPoints(curve, angle), expected)
                << "round " << round << " angle " << angle;
            ASSERT_EQ(PointsOf(curve), points) << "round " << round << " angle " << angle;
        }
    }
}

TEST(SkipEquivalence, SmoothArcsThinInManyPasses) {
    // Constant curvature: each pass doubles the turn at the points left.
    for (float angle : {3.0f, 20.0f, 90.0f}) {
        std::vector<CurvePoint> points;
        for (int i = 0; i < 3000; ++i) {
            const double t = i * 1e-3;
            points.push_back({static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))});
        }
        OwnedCurve curve;
        FillCurve(curve, points);
        const int expected = ReferenceSkip(points, angle);
        ASSERT_EQ(SkipExtraPoints(curve, angle), expected);
        ASSERT_EQ(PointsOf(curve), points);
    }
}

TEST(SkipLong, FullLengthCurvesAreQuick) {
    const auto start = std::chrono::steady_clock::now();
    OwnedCurve line;
    FillCurve(line, Line(65535));
    EXPECT_EQ(SkipExtraPoints(line, 3), 2);

    std::mt19937 rng(99);
    std::vector<CurvePoint> walk = RandomWalk(rng, 65535, 1);
    OwnedCurve curve;
    FillCurve(curve, walk);
    const int after = SkipExtraPoints(curve, 45);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(after, ReferenceSkip(walk, 45));
    EXPECT_EQ(PointsOf(curve), walk);
}

TEST(SkipMemory, RefusedWorkingMemoryLeavesTheCurve) {
    RefusingAllocator allocator;
    OwnedCurve curve(allocator);
    FillCurve(curve, Line(10));
    allocator.refuse = true;
    EXPECT_EQ(SkipExtraPoints(curve, 3), -1);
    allocator.refuse = false;
    EXPECT_EQ(PointsOf(curve), Line(10));
}

TEST(SkipReport, Text) {
    struct Case {
        int before, after;
        const char* text;
    };
    const Case cases[] = {
        {1000, 250, "Before: 1000 , After: 250 , 75% skiped"},
        {100, 2, "Before: 100 , After: 2 , 98% skiped"},
        {3, 2, "Before: 3 , After: 2 , 33% skiped"},
        {7, 7, "Before: 7 , After: 7 , 0% skiped"},
        {0, 0, "Before: 0 , After: 0 , 0% skiped"},
        {65535, 2, "Before: 65535 , After: 2 , 99% skiped"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipReportText(c.before, c.after), c.text);
}

} // namespace
} // namespace quorbit
