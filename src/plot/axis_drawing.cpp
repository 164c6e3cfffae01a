/*
 * Draws the surroundings of a plot: frame, ticks, grid lines, tick numbers and unit captions.
 * DrawPlotAxes runs the steps in order and selects a pen before each group, since the steps draw
 * with whatever pen is current. Positions are integer fractions of the frame's width or height,
 * counted from its lower-left corner, so the y steps subtract from plotBottom. MeasureAxisLabels
 * builds the same y labels and captions without drawing them and needs no frame, so its result can
 * be used to place one. Nothing is kept between calls except what is selected on the canvas.
 */
#include "plot/axis_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quorbit {

using platform::Canvas;
using platform::Point;
using platform::Rect;

namespace {

// Labels are drawn as computed: no clipping to their cell, and an '&' in a
// unit is a character, not a mnemonic.
constexpr unsigned kLabelFlags = platform::text::NoClip | platform::text::NoPrefix;

// Position of division i of `count` along a length, in 64 bits so that no
// device size can overflow the product.
int Division(int length, unsigned i, unsigned count) {
    // The quotient is cut towards zero: length 505, i 3 of 10 gives 151. With i equal to count it
    // is exactly length, so the last division lands on the far edge.
    return static_cast<int>(static_cast<std::int64_t>(length) * i / count);
}

// Ticks along one axis: `count` divisions, every m-th one a big tick.
template <typename DrawTick>
void ForEachTick(std::uint16_t n, std::uint16_t m, int bigTick, int smallTick, DrawTick draw) {
    // With n = 10 and m = 10 the count is 100: i runs from 1 to 99 and is big at 10, 20 up to 90.
    // Both ends are left out because the frame's own edges lie there. With m = 0 the count is 0
    // and nothing is drawn.
    const std::uint16_t count = static_cast<std::uint16_t>(m * AxisIntervals(n));
    // count > 0 implies m > 0.
    for (unsigned i = 1; i + 1 <= count; ++i)
        draw(i, count, i % m == 0 ? bigTick : smallTick);
}

} // namespace

platform::Pen FramePen(bool monochrome) {
    return {platform::LineStyle::Solid, 1,
            monochrome ? platform::Rgb(0, 0, 0) : platform::Rgb(0, 0, 128)};
}

platform::Pen GridPen(bool monochrome) {
    return {platform::LineStyle::Dot, 1,
            monochrome ? platform::Rgb(0, 0, 0) : platform::Rgb(128, 128, 128)};
}

void DrawPlotFrame(Canvas& canvas, const PlotFrame& f) {
    const int right = f.plotLeft + f.plotWidth;
    const int top = f.plotBottom - f.plotHeight;
    // The first corner is repeated as the fifth point, which draws the left edge and closes the
    // outline.
    const std::array<Point, 5> corners{{{f.plotLeft, f.plotBottom},
                                        {right, f.plotBottom},
                                        {right, top},
                                        {f.plotLeft, top},
                                        {f.plotLeft, f.plotBottom}}};
    canvas.Polyline(corners);
}

void DrawTickMarks(Canvas& canvas, const PlotFrame& f, const AxesMetrics& o) {
    const int top = f.plotBottom - f.plotHeight;
    const int right = f.plotLeft + f.plotWidth;
    // Big tick k sits at division k * m of n * m, the same pixel as grid line k of n, as long as
    // the product fits 16 bits.
    ForEachTick(o.gridX, o.smallTicksX, o.bigTick, o.smallTick,
                [&](unsigned i, unsigned count, int length) {
                    const int x = f.plotLeft + Division(f.plotWidth, i, count);
                    // The two edges take opposite signs so that a positive length points inwards
                    // on both.
                    canvas.Line({x, f.plotBottom}, {x, f.plotBottom - length});
                    canvas.Line({x, top}, {x, top + length});
                });
    ForEachTick(o.gridY, o.smallTicksY, o.bigTick, o.smallTick,
                [&](unsigned i, unsigned count, int length) {
                    const int y = f.plotBottom - Division(f.plotHeight, i, count);
                    canvas.Line({f.plotLeft, y}, {f.plotLeft + length, y});
                    canvas.Line({right, y}, {right - length, y});
                });
}

void DrawXGridAndLabels(Canvas& canvas, const AxisRange& x, const AxisPrefix& prefix,
                        const PlotFrame& f, const AxesMetrics& o, std::string_view xUnit) {
    const std::uint16_t n = AxisIntervals(o.gridX);
    // The labels keep the same distance from the frame whether the ticks point in or out.
    const int bigTick = std::abs(o.bigTick);
    // Inward ticks would cover the ends of the grid lines; outward ones
    // leave them to run from frame to frame.
    const int inset = std::max(o.bigTick, 0);
    const int top = f.plotBottom - f.plotHeight;
    // The value at the left end (i = 0) would collide with the y labels and
    // is left out; the right end carries the unit instead of a number.
    for (unsigned i = 1; i <= n; ++i) {
        // The cell is one interval wide and centred on the tick: at width 500 and n = 10, i = 1
        // spans 25 to 75 around the tick at 50. The last cell reaches half an interval past the
        // frame's right edge.
        const Rect cell{
            f.plotLeft + static_cast<int>(std::trunc((i - 0.5) / n * f.plotWidth)),
            f.plotBottom + bigTick,
            f.plotLeft + static_cast<int>(std::trunc((i + 0.5) / n * f.plotWidth)),
            f.plotBottom + bigTick + o.captionHeight,
        };
        std::string label;
        if (i < n) {
            label = FormatTickLabel(TickValue(x.min, x.max, n, i), prefix);
            const int gx = f.plotLeft + Division(f.plotWidth, i, n);
            canvas.Line({gx, f.plotBottom - inset}, {gx, top + inset});
        } else {
            label = AxisCaption(prefix, xUnit);
        }
        canvas.DrawText(cell, label, platform::text::Center | kLabelFlags);
    }
}

void DrawYGridAndLabels(Canvas& canvas, const AxisRange& y, const AxisPrefix& prefix,
                        const PlotFrame& f, const AxesMetrics& o, std::string_view yUnit) {
    const std::uint16_t n = AxisIntervals(o.gridY);
    const int bigTick = std::abs(o.bigTick);
    const int inset = std::max(o.bigTick, 0);
    const int halfText = o.captionHeight / 2;
    for (unsigned i = 0; i <= n; ++i) {
        const int yi = f.plotBottom - Division(f.plotHeight, i, n);
        // The cell runs from the canvas's left edge to one big tick short of the frame, and right
        // alignment puts the text's end there. Its height is centred on the division.
        const Rect cell{0, yi - halfText, f.plotLeft - bigTick, yi + halfText};
        // Divisions 0 and n coincide with the bottom and top of the frame, so only their labels
        // are written.
        if (i > 0 && i < n)
            canvas.Line({f.plotLeft + inset, yi}, {f.plotLeft + f.plotWidth - inset, yi});
        // For limits 0 and 0.05 with n = 10 the prefix is milli: division 3 is 0.015 and reads
        // "15", and the top reads "(mV)" for the unit V.
        const std::string label = i < n ? FormatTickLabel(TickValue(y.min, y.max, n, i), prefix)
                                        : AxisCaption(prefix, yUnit);
        canvas.DrawText(cell, label, platform::text::Right | kLabelFlags);
    }
}

AxisLabelExtents MeasureAxisLabels(Canvas& canvas, const AxisRange& x, const AxisRange& y,
                                   const AxesMetrics& o, std::string_view xUnit,
                                   std::string_view yUnit) {
    AxisLabelExtents e;
    const AxisPrefix yPrefix = ChooseAxisPrefix(y.min, y.max);
    const std::uint16_t n = AxisIntervals(o.gridY);
    // This must build the same texts as DrawYGridAndLabels, or the room measured would not match
    // the labels drawn.
    for (unsigned i = 0; i <= n; ++i) {
        const std::string label = i < n ? FormatTickLabel(TickValue(y.min, y.max, n, i), yPrefix)
                                        : AxisCaption(yPrefix, yUnit);
        const platform::Extent size = canvas.TextExtent(label);
        e.widestY = std::max(e.widestY, size.width);
        e.height = std::max(e.height, size.height);
    }
    // The numbers under the x axis are not measured; only the caption stands for that axis.
    const platform::Extent caption =
        canvas.TextExtent(AxisCaption(ChooseAxisPrefix(x.min, x.max), xUnit));
    e.xCaptionWidth = caption.width;
    e.height = std::max(e.height, caption.height);
    return e;
}

AxesPrefixes DrawPlotAxes(Canvas& canvas, const AxisRange& x, const AxisRange& y,
                          const PlotFrame& frame, const AxesMetrics& options,
                          std::string_view xUnit, std::string_view yUnit) {
    const bool monochrome = canvas.Caps().IsMonochrome();
    canvas.SelectPen(FramePen(monochrome));
    DrawPlotFrame(canvas, frame);
    DrawTickMarks(canvas, frame, options);

    canvas.SelectPen(GridPen(monochrome));
    const AxesPrefixes prefixes{ChooseAxisPrefix(x.min, x.max), ChooseAxisPrefix(y.min, y.max)};
    DrawXGridAndLabels(canvas, x, prefixes.x, frame, options, xUnit);
    DrawYGridAndLabels(canvas, y, prefixes.y, frame, options, yUnit);
    return prefixes;
}

} // namespace quorbit
