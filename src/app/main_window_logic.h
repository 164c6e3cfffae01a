// What the main window does with its own events, apart from commands: the
// paint (the picture, or the board report while there is none), the resize,
// the rubber-band zoom with the left button, the return to automatic
// scaling with the right one, and picking a curve by double click. The
// front end forwards its window's events here.
#pragma once

#include <string_view>

#include "app/program.h"
#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "platform/geometry.h"
#include "plot/plot_view.h"

namespace quorbit::app {

// The smallest size the main window can be made.
constexpr int kMinimumTrackWidth = 200;
constexpr int kMinimumTrackHeight = 150;

// The zoom rectangle's pen: yellow, drawn in XOR mode.
constexpr platform::Colour kZoomRectangleColour = platform::Rgb(255, 255, 0);
// The board report's colour.
constexpr platform::Colour kReportColour = platform::Rgb(0, 0, 255);

// Paints the client area: the picture, or, while it has no curve, the
// board-discovery report.
void PaintMainWindow(Program& program, platform::Canvas& canvas);

// The window changed its size.
void MainWindowSized(Program& program);

// The mouse, in client pixels.
void LeftButtonDown(Program& program, platform::Point at);
void MouseMoved(Program& program, platform::Point at);
void LeftButtonUp(Program& program, platform::Point at);
void RightButtonUp(Program& program);
void LeftButtonDoubleClick(Program& program, platform::Point at);

// The data rectangle of a zoom drawn between two pixels: x from the left
// edge to the right one, y from the bottom edge to the top one.
struct DataRange {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
DataRange ZoomToData(const PlotView& view, platform::Point a, platform::Point b);

// A zoom is taken when it is at least 10 pixels wide and 10 high, and its
// data width and height, times 100000, exceed the x and y extents of the
// picture's curves: so the view can never become too narrow for the single
// precision the fixed range is kept in.
bool AcceptZoom(const PlotView& view, platform::Point a, platform::Point b, const CurveSet& picture,
                DataRange& range);

// The curve with the point nearest to the pixel among the points inside the
// range shown; the first curve keeps a tie; curve 0 when no point is
// inside.
int NearestCurve(const PlotView& view, const CurveSet& picture, platform::Point at);

} // namespace quorbit::app
