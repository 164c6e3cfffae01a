// The mapping between the main window's pixels and the data of its picture,
// as the last drawing of the main window left it. The mouse zoom, the
// nearest-curve pick and the cursor marks all go through it, so they refer
// to what is on the screen, not to what a derivative window or the printer
// drew last.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace quorbit {

struct PlotView {
    std::int16_t plotLeft = 0; // lower-left corner of the plot frame, pixels
    std::int16_t plotBottom = 0;
    std::uint16_t plotWidth = 0; // size of the frame, pixels
    std::uint16_t plotHeight = 0;
    double minX = 0.0; // the rounded axis limits
    double maxX = 1.0;
    double minY = 0.0;
    double maxY = 1.0;
    double xPerPixel = 1.0; // data units per pixel, at least 1e-32
    double yPerPixel = 1.0;
};

// The view range the main window shows while automatic scaling is off: the
// rectangle of the last mouse zoom, or what a picture's info file restored.
// Single precision, as the info file keeps it.
struct FixedViewRange {
    float minX = 0.0f;
    float maxX = 1.0f;
    float minY = 0.0f;
    float maxY = 1.0f;
};

// Pixel coordinates this far from the origin lie beyond any device; mapped
// points farther out are held there, so that a far-off point cannot
// overflow an integer.
constexpr int kFarPixel = 1 << 20;

// The pixel of data point (x, y): plotLeft + trunc((x - minX) / xPerPixel),
// plotBottom - trunc((y - minY) / yPerPixel), each held to +-kFarPixel.
// False, with `at` unchanged, when a coordinate maps to no number (a NaN
// point, or a view whose limits are NaN because its data held an infinity).
bool MapToPixel(const PlotView& view, double x, double y, platform::Point& at);

// The data coordinates of a pixel, as the mouse zoom converts its corners.
double PixelToDataX(const PlotView& view, int px);
double PixelToDataY(const PlotView& view, int py);

} // namespace quorbit
