// Appending points while a file is read: the point array doubles as it
// fills, so memory follows the points actually read (never a count a file
// merely announces) and a long curve costs no more than a few copies.
#pragma once

#include <algorithm>
#include <cstdint>

#include "curves/curve_store.h"

namespace quorbit {

enum class PushResult { Ok, Full, NoMemory };

// Appends (x, y) unless the curve already holds `limit` points.
inline PushResult PushPoint(Curve& curve, float x, float y, std::uint16_t limit = 65535) {
    if (curve.count >= limit)
        return PushResult::Full;
    if (curve.count == curve.capacity) {
        const std::uint32_t grown = std::max<std::uint32_t>(16u, 2u * curve.capacity);
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(grown, limit));
        if (ReserveCurve(curve, n) < 0)
            return PushResult::NoMemory;
    }
    curve.points[curve.count++] = CurvePoint{x, y};
    return PushResult::Ok;
}

} // namespace quorbit
