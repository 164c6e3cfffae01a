#include "math/smooth_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "math/scratch_buffer.h"

namespace quorbit {

namespace {

using math_detail::AllocatorOf;
using math_detail::ScratchBuffer;

// The widest window the Smooth dialog accepts; up to it the average is
// summed exactly as defined, in single precision.
constexpr std::uint16_t kSmoothDirectLimit = 128;

void SmoothDirect(Curve& curve, const float* y, std::size_t c, std::uint16_t n) {
    const float divisor = static_cast<float>(2 * n + 1);
    for (std::size_t i = 0; i < c; ++i) {
        float s = y[i];
        for (std::size_t j = 1; j <= n; ++j) {
            s += y[i >= j ? i - j : 0];
            s += y[i + j < c ? i + j : c - 1];
        }
        curve.points[i].y = s / divisor;
    }
}

// The same means from prefix sums: the window of point i is the run of
// neighbours inside the curve plus the end values repeated for the part of
// the window that lies beyond an end.
void SmoothRunning(Curve& curve, const float* y, const double* prefix, std::size_t c,
                   std::uint16_t n) {
    const double divisor = 2.0 * n + 1.0;
    for (std::size_t i = 0; i < c; ++i) {
        const std::size_t leftFrom = i >= n ? i - n : 0;
        const std::size_t leftBeyond = i >= n ? 0 : n - i;
        const std::size_t rightTo = std::min(i + n, c - 1); // inclusive
        const std::size_t rightBeyond = n - (rightTo - i);
        const double s =
            y[i] + (prefix[i] - prefix[leftFrom]) + static_cast<double>(leftBeyond) * y[0] +
            (prefix[rightTo + 1] - prefix[i + 1]) + static_cast<double>(rightBeyond) * y[c - 1];
        curve.points[i].y = static_cast<float>(s / divisor);
    }
}

struct Normalised {
    double x;
    double y;
};

} // namespace

int SmoothCurve(Curve& curve, std::uint16_t n) {
    const std::size_t c = curve.count;
    if (c == 0 || n == 0)
        return 1;
    Allocator& allocator = AllocatorOf(curve);
    ScratchBuffer<float> y(allocator, c);
    if (!y.Ok())
        return -1;
    for (std::size_t i = 0; i < c; ++i)
        y[i] = curve.points[i].y;
    if (n <= kSmoothDirectLimit) {
        SmoothDirect(curve, y.Data(), c, n);
        return 1;
    }
    ScratchBuffer<double> prefix(allocator, c + 1);
    if (!prefix.Ok())
        return -1;
    prefix[0] = 0.0;
    for (std::size_t i = 0; i < c; ++i)
        prefix[i + 1] = prefix[i] + y[i];
    SmoothRunning(curve, y.Data(), prefix.Data(), c, n);
    return 1;
}

float FilterReplacement(float x, float x0, float y0, float x1, float y1) {
    if (x1 == x0)
        return static_cast<float>((static_cast<double>(y0) + y1) * 0.5);
    const double t = (static_cast<double>(x) - x0) / (static_cast<double>(x1) - x0);
    double v = y0 + t * (static_cast<double>(y1) - y0);
    const double lo = std::min(y0, y1);
    const double hi = std::max(y0, y1);
    if (v < lo)
        v = lo;
    if (v > hi)
        v = hi;
    return static_cast<float>(v);
}

void FilterCurve(Curve& curve, float critical) {
    const std::size_t c = curve.count;
    if (c < 3)
        return;
    CurvePoint* p = curve.points;
    // The tests and the replacement look at the previous point as it was
    // measured, not as this pass may have cut it.
    float prev = p[0].y;
    for (std::size_t i = 1; i + 1 < c; ++i) {
        const float u = p[i].y;
        const float next = p[i + 1].y;
        if (std::fabs(static_cast<double>(u) - next) > critical &&
            std::fabs(static_cast<double>(u) - prev) > critical)
            p[i].y = FilterReplacement(p[i].x, p[i - 1].x, prev, p[i + 1].x, next);
        prev = u;
    }
}

int SkipExtraPoints(Curve& curve, float criticalAngle) {
    const std::int32_t c = curve.count;
    if (c < 3)
        return c;
    Allocator& allocator = AllocatorOf(curve);
    const std::size_t n = static_cast<std::size_t>(c);
    // The points form a list; removals of a pass are unlinked only when the
    // pass is over, so every test of the pass sees the curve as it was when
    // the pass began.
    ScratchBuffer<std::int32_t> prev(allocator, n);
    ScratchBuffer<std::int32_t> next(allocator, n);
    ScratchBuffer<unsigned char> removed(allocator, n);
    ScratchBuffer<std::int32_t> toTest(allocator, n);
    ScratchBuffer<std::int32_t> removals(allocator, n);
    ScratchBuffer<std::int32_t> touched(allocator, 2 * n);
    if (!prev.Ok() || !next.Ok() || !removed.Ok() || !toTest.Ok() || !removals.Ok() ||
        !touched.Ok())
        return -1;

    // Angles are measured with both axes scaled to the curve's extent, so
    // a current in amperes and a voltage in microvolts weigh alike.
    double sx = static_cast<double>(CurveMaxX(curve)) - CurveMinX(curve);
    double sy = static_cast<double>(CurveMaxY(curve)) - CurveMinY(curve);
    if (!(sx > 0.0))
        sx = 1.0;
    if (!(sy > 0.0))
        sy = 1.0;
    const CurvePoint* pts = curve.points;
    const auto at = [&](std::int32_t m) { return Normalised{pts[m].x / sx, pts[m].y / sy}; };
    const double cosCritical = std::cos(static_cast<double>(criticalAngle) * 3.1415926 / 180.0);

    for (std::int32_t m = 0; m < c; ++m) {
        prev[m] = m - 1;
        next[m] = m + 1 < c ? m + 1 : -1;
        removed[m] = 0;
    }
    // The first pass tests every inner point. A later pass can only come to
    // a different verdict where a neighbour went away: every other point
    // was tested and kept with the same neighbours before, and is kept again
    // whether it is tested or passed over.
    std::size_t testCount = 0;
    for (std::int32_t m = 1; m + 1 < c; ++m)
        toTest[testCount++] = m;

    while (testCount > 0) {
        std::size_t removalCount = 0;
        std::int32_t lastAngleRemoval = -1;
        for (std::size_t k = 0; k < testCount; ++k) {
            const std::int32_t d = toTest[k];
            const std::int32_t p0 = prev[d];
            const std::int32_t p2 = next[d];
            if (p0 < 0 || p2 < 0)
                continue; // an end point
            if (p0 == lastAngleRemoval)
                continue; // follows a removal: kept without a test
            const Normalised a = at(p0);
            const Normalised b = at(d);
            const Normalised e = at(p2);
            if ((b.x == a.x && b.y == a.y) || (b.x == e.x && b.y == e.y)) {
                removals[removalCount++] = d;
                continue;
            }
            const double d01 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
            const double d12 = (e.x - b.x) * (e.x - b.x) + (e.y - b.y) * (e.y - b.y);
            const double d02 = (e.x - a.x) * (e.x - a.x) + (e.y - a.y) * (e.y - a.y);
            // Minus the cosine of the angle at the middle point: 1 when the
            // curve goes straight on.
            const double v = (d02 - d12 - d01) / (2.0 * std::sqrt(d01) * std::sqrt(d12));
            if (v > cosCritical) {
                removals[removalCount++] = d;
                lastAngleRemoval = d;
            }
        }
        if (removalCount == 0)
            break;

        std::size_t touchedCount = 0;
        for (std::size_t k = 0; k < removalCount; ++k) {
            const std::int32_t r = removals[k];
            const std::int32_t before = prev[r];
            const std::int32_t after = next[r];
            removed[r] = 1;
            next[before] = after; // the end points are never removed
            prev[after] = before;
            touched[touchedCount++] = before;
            touched[touchedCount++] = after;
        }
        std::sort(touched.Data(), touched.Data() + touchedCount);
        testCount = 0;
        for (std::size_t k = 0; k < touchedCount; ++k) {
            const std::int32_t m = touched[k];
            if (removed[m] != 0 || (testCount > 0 && toTest[testCount - 1] == m))
                continue;
            toTest[testCount++] = m;
        }
    }

    std::int32_t out = 0;
    for (std::int32_t m = 0; m < c; ++m)
        if (removed[m] == 0)
            curve.points[out++] = curve.points[m];
    // Giving back the surplus slots is a courtesy; if that is refused the
    // points are already in place.
    if (ResizeCurve(curve, static_cast<std::uint16_t>(out)) < 0)
        curve.count = static_cast<std::uint16_t>(out);
    return out;
}

std::string SkipReportText(int before, int after) {
    const long percent = before != 0
                             ? static_cast<long>(static_cast<std::int32_t>((before - after) * 100) /
                                                 static_cast<std::int32_t>(before))
                             : 0L;
    char text[128];
    std::snprintf(text, sizeof text, "Before: %d , After: %d , %ld%% skiped", before, after,
                  percent);
    return text;
}

} // namespace quorbit
