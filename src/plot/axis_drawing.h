// The frame, tick marks, dotted grid and labels of a plot, drawn on a
// canvas around the plot rectangle.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/canvas.h"
#include "plot/axis_scaling.h"

namespace quorbit {

// The plot rectangle in device pixels: lower-left corner and size. y grows
// downwards, so the top edge is plotBottom - plotHeight.
struct PlotFrame {
    int plotLeft = 0;
    int plotBottom = 0;
    int plotWidth = 0;
    int plotHeight = 0;
};

// Rounded axis limits (RoundAxisRange).
struct AxisRange {
    double min = 0.0;
    double max = 1.0;
};

// The Axes Options (AxesOptions of the settings) as the drawing uses them,
// lengths already in pixels.
struct AxesMetrics {
    std::uint16_t gridX = 10;       // major intervals along x
    std::uint16_t gridY = 10;       // major intervals along y
    std::uint16_t smallTicksX = 10; // minor intervals per major one, x
    std::uint16_t smallTicksY = 5;  // minor intervals per major one, y
    // Tick lengths in pixels; positive ticks point into the plot, negative
    // ones out of it. The big tick also spaces the labels from the frame.
    int bigTick = 0;
    int smallTick = 0;
    int captionHeight = 0; // pixel height of the caption font
};

struct AxesPrefixes {
    AxisPrefix x;
    AxisPrefix y;
};

// Frame and ticks: solid, one pixel, dark blue; the grid: dotted, one pixel,
// grey. Black on a monochrome device, where grey and blue would vanish.
platform::Pen FramePen(bool monochrome);
platform::Pen GridPen(bool monochrome);

// The frame rectangle as one closed polyline from the lower-left corner,
// with the selected pen.
void DrawPlotFrame(platform::Canvas& canvas, const PlotFrame& frame);

// Major and minor ticks on all four sides, with the selected pen. The
// count of ticks per axis is a 16-bit product of the two settings.
void DrawTickMarks(platform::Canvas& canvas, const PlotFrame& frame, const AxesMetrics& options);

// The vertical grid lines with the numbers under the x axis, and the unit
// caption under its right end; with the selected pen, font and text colour.
void DrawXGridAndLabels(platform::Canvas& canvas, const AxisRange& x, const AxisPrefix& prefix,
                        const PlotFrame& frame, const AxesMetrics& options, std::string_view xUnit);
// The horizontal grid lines with the numbers left of the y axis, and the
// unit caption beside its top end.
void DrawYGridAndLabels(platform::Canvas& canvas, const AxisRange& y, const AxisPrefix& prefix,
                        const PlotFrame& frame, const AxesMetrics& options, std::string_view yUnit);

// What the labels take in the selected font: the widest y label (the unit
// caption at the top included), the width of the x unit caption and the
// height of a label. A frame on a screen leaves that much room around it, so
// that no label runs off the window's edge.
struct AxisLabelExtents {
    int widestY = 0;
    int xCaptionWidth = 0;
    int height = 0;
};
AxisLabelExtents MeasureAxisLabels(platform::Canvas& canvas, const AxisRange& x, const AxisRange& y,
                                   const AxesMetrics& options, std::string_view xUnit,
                                   std::string_view yUnit);

// Everything around the curves, in order: the frame and the ticks with the
// frame pen, then with the grid pen the x grid and labels and the y grid and
// labels, each axis with the prefix its limits call for. The caller has
// selected the caption font and the text colour. Leaves the grid pen
// selected and returns the prefixes used.
AxesPrefixes DrawPlotAxes(platform::Canvas& canvas, const AxisRange& x, const AxisRange& y,
                          const PlotFrame& frame, const AxesMetrics& options,
                          std::string_view xUnit, std::string_view yUnit);

} // namespace quorbit
