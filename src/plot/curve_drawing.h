// One curve of a plot: its point symbols and the line through its points,
// drawn on a canvas that is clipped to the plot frame.
#pragma once

#include "curves/curve_store.h"
#include "platform/canvas.h"

namespace quorbit {

// Data to pixels for the curves of one drawing. The plot corner is kept in
// full int range, so a page of any resolution maps exactly.
struct CurveMapping {
    int plotLeft = 0;
    int plotBottom = 0;
    double minX = 0.0; // the rounded axis limits
    double maxX = 1.0;
    double minY = 0.0;
    double maxY = 1.0;
    double xPerPixel = 1.0;
    double yPerPixel = 1.0;
};

// How a curve is drawn: the pen, whether its points are joined, and the
// symbol put on every point strictly inside the axis limits.
struct CurveStroke {
    platform::Pen pen; // line style "no line" is given as a solid pen for the symbols
    bool joined = true;
    bool symbols = true; // false when the symbol size setting is 0
    int symbol = 0;      // 1 ellipse, 2 square, 3 diamond, 4 apex up, 5 apex down, 6 pixel
    int symbolSize = 0;  // half-width a in pixels
};

enum class SegmentBatching {
    // Runs of joined points go to the canvas as one polyline wherever that
    // covers the same pixels as the single strokes.
    Polyline,
    // Every segment as a line of its own, in the order of the points.
    PointByPoint,
};

// Selects the stroke's pen and draws the curve. A point counts as inside
// only when minX < x < maxX and minY < y < maxY: a point on an axis limit
// gets no symbol and ends no line. A segment is drawn when one of its ends
// is inside (the clip cuts it at the frame), never when both are outside.
// A NaN point has no place: no segment reaches it or starts from it.
void DrawCurve(platform::Canvas& canvas, const Curve& curve, const CurveMapping& mapping,
               const CurveStroke& stroke, SegmentBatching batching = SegmentBatching::Polyline);

// The symbol of the given number around a pixel with the selected pen (the
// ellipse filled with the selected brush); numbers outside 1 ... 6 draw
// nothing.
void DrawPointSymbol(platform::Canvas& canvas, platform::Point at, int symbol, int a,
                     platform::Colour penColour);

} // namespace quorbit
