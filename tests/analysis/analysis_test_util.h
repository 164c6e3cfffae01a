// Curves with known answers for the analysis tests.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "curves/curve_store.h"

namespace quorbit::analysis::testing {

inline void Fill(Curve& curve, const std::vector<CurvePoint>& points) {
    ResizeCurve(curve, static_cast<std::uint16_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        curve.points[i] = points[i];
}

// x from `from` to `to` and back when `back`, in steps of `step`, with
// y = f(x, rising).
inline std::vector<CurvePoint> Sweep(double from, double to, double step, bool back,
                                     const std::function<double(double, bool)>& f) {
    std::vector<CurvePoint> points;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i) {
        const double x = from + i * step;
        points.push_back({static_cast<float>(x), static_cast<float>(f(x, true))});
    }
    if (back)
        for (int i = n - 1; i >= 0; --i) {
            const double x = from + i * step;
            points.push_back({static_cast<float>(x), static_cast<float>(f(x, false))});
        }
    return points;
}

} // namespace quorbit::analysis::testing
