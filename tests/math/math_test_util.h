// Building pictures for the curve math tests, and an allocator that can be
// told to refuse.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "curves/allocator.h"
#include "curves/curve_store.h"

namespace quorbit::testing {

// The heap, until `refuse` is set; then every request fails.
class RefusingAllocator final : public Allocator {
public:
    bool refuse = false;
    void* Allocate(std::size_t bytes) override { return refuse ? nullptr : std::malloc(bytes); }
    void* Reallocate(void* block, std::size_t bytes) override {
        return refuse ? nullptr : std::realloc(block, bytes);
    }
    void Free(void* block) override { std::free(block); }
};

inline void FillCurve(Curve& curve, const std::vector<CurvePoint>& points) {
    ResizeCurve(curve, static_cast<std::uint16_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        curve.points[i] = points[i];
}

// Points (i, y[i]).
inline std::vector<CurvePoint> EvenlySpaced(std::initializer_list<float> ys) {
    std::vector<CurvePoint> points;
    float x = 0.0f;
    for (float y : ys)
        points.push_back({x++, y});
    return points;
}

inline std::vector<CurvePoint> PointsOf(const Curve& curve) {
    return std::vector<CurvePoint>(curve.points, curve.points + curve.count);
}

inline std::vector<float> YsOf(const Curve& curve) {
    std::vector<float> ys;
    for (std::size_t i = 0; i < curve.count; ++i)
        ys.push_back(curve.points[i].y);
    return ys;
}

inline void SetPicture(CurveSet& set, const std::vector<std::vector<CurvePoint>>& curves) {
    ClearCurveSet(set);
    ResizeCurveSet(set, static_cast<std::uint16_t>(curves.size()));
    for (std::size_t i = 0; i < curves.size(); ++i)
        FillCurve(set.curves[i], curves[i]);
}

} // namespace quorbit::testing

namespace quorbit {
// Found by argument lookup, so vectors of points compare and print in tests.
inline bool operator==(const CurvePoint& a, const CurvePoint& b) {
    return a.x == b.x && a.y == b.y;
}
inline void PrintTo(const CurvePoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}
} // namespace quorbit
