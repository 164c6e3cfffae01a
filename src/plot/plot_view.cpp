/*
 * Converts between data coordinates and window pixels; y offsets are subtracted because pixel rows
 * grow downwards.
 */
#include "plot/plot_view.h"

#include <algorithm>
#include <cmath>

namespace quorbit {

namespace {

// trunc of the offset in pixels, held to the far limit; NaN stays NaN.
double Offset(double value, double min, double perPixel) {
    const double q = std::trunc((value - min) / perPixel);
    return std::clamp(q, -static_cast<double>(kFarPixel), static_cast<double>(kFarPixel));
}

} // namespace

bool MapToPixel(const PlotView& view, double x, double y, platform::Point& at) {
    const double dx = Offset(x, view.minX, view.xPerPixel);
    const double dy = Offset(y, view.minY, view.yPerPixel);
    // Converting NaN to int is undefined, so this test must precede the casts.
    if (std::isnan(dx) || std::isnan(dy))
        return false;
    at = {view.plotLeft + static_cast<int>(dx), view.plotBottom - static_cast<int>(dy)};
    return true;
}

// Undoes MapToPixel except for the truncation: with minX 10 and xPerPixel 0.5, x = 11.2 lands 2
// pixels in and reads back as 11.
double PixelToDataX(const PlotView& view, int px) {
    return (px - view.plotLeft) * view.xPerPixel + view.minX;
}

double PixelToDataY(const PlotView& view, int py) {
    return (view.plotBottom - py) * view.yPerPixel + view.minY;
}

} // namespace quorbit
