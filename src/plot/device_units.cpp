/*
 * Scales lengths to device pixels in integers, widened to 64 bits before multiplying.
 */
#include "plot/device_units.h"

#include <cstdint>

namespace quorbit {

int TenthsOfMmToPixels(int length, const platform::DeviceCaps& caps) {
    if (caps.vertSizeMm == 0)
        return 0;
    return static_cast<int>(static_cast<std::int64_t>(length) * caps.vertRes /
                            (static_cast<std::int64_t>(caps.vertSizeMm) * 10));
}

int PointsToPixels(int points, const platform::DeviceCaps& caps) {
    if (caps.vertSizeMm == 0)
        return 0;
    // For 12 points on 6000 rows over 254 mm: 18288000 / 254 / 720 = 100 pixels.
    const std::int64_t scaled = static_cast<std::int64_t>(points) * caps.vertRes * 254;
    return static_cast<int>(scaled / caps.vertSizeMm / 720);
}

} // namespace quorbit
