// Lengths of the settings (tenths of a millimetre, points) in the pixels of
// a device. Both go by the vertical resolution, so ticks and text keep their
// size on paper whatever the printer.
#pragma once

#include "platform/canvas.h"

namespace quorbit {

// length x vertRes / (vertSizeMm x 10), truncated towards zero; the sign
// (a tick pointing out of the plot) is kept. 0 on a device that reports no
// size.
int TenthsOfMmToPixels(int length, const platform::DeviceCaps& caps);

// The character height of a font of this many points: one point is 254/720
// of a tenth of a millimetre. Truncated after each division; 0 on a device
// that reports no size.
int PointsToPixels(int points, const platform::DeviceCaps& caps);

} // namespace quorbit
