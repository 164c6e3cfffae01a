/*
 * Turns the main window's paint and mouse events into drawing, zooming and curve picking.
 * PaintMainWindow lets DrawPicture work with plotView, and the mouse functions map between pixels
 * and data through that same view, so they refer to the picture as last drawn. Button down, move
 * and up share program.zoom and belong together in that order. A zoom that is taken goes into
 * fixedView with AutoScale off; the right button turns AutoScale on again.
 */
#include "app/main_window_logic.h"

#include <algorithm>
#include <cstdint>

#include "app/commands.h"
#include "curves/choose_curve.h"
#include "curves/undo.h"
#include "plot/renderer.h"
#include "shell/report_text.h"

namespace quorbit::app {
namespace {

constexpr int kSmallestZoom = 10;  // pixels, in each direction
constexpr double kZoomLimit = 1e5; // data extent per zoomed extent

// Drawing the same two corners again in XOR mode takes the rectangle out, so callers must remember
// exactly what they drew last. The outline needs five points, the first repeated, to be closed.
void DrawZoomRectangle(Program& p, platform::Point a, platform::Point b) {
    if (!p.window)
        return;
    p.window->DrawOnWindow([&](platform::Canvas& c) {
        c.SetRasterMode(platform::RasterMode::Xor);
        c.SelectPen(platform::Pen{platform::LineStyle::Solid, 1, kZoomRectangleColour});
        const platform::Point corners[] = {
            {a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
        c.Polyline(corners);
        c.SetRasterMode(platform::RasterMode::Copy);
    });
}

void Capture(Program& p, bool on) {
    if (p.window)
        p.window->SetMouseCapture(on);
}

} // namespace

void PaintMainWindow(Program& program, platform::Canvas& canvas) {
    if (program.window)
        program.window->SetBusyCursor(true);
    PlotSettings settings = program.MakePlotSettings();
    const CurveSet* shown = &program.pictures.CurrentPicture;
    // During a live measurement the points so far replace the picture, and their own scaling flag
    // overrides the one from MakePlotSettings.
    if (program.livePicture) {
        shown = program.livePicture;
        settings.autoScale = program.liveAutoScale;
    }
    if (DrawPicture(PlotTarget::MainWindow, canvas, *shown, settings, program.plotView) ==
        kPictureHasNoCurves)
        DrawReportText(canvas, canvas.Area(), program.discoveryReport.view(), kReportColour,
                       program.window ? program.window->NormalTextPixels() : 0);
    if (program.window)
        program.window->SetBusyCursor(false);
}

void MainWindowSized(Program& program) {
    RefreshAllViews(program);
}

// The corners may come in either order. Pixel y grows downwards, so the larger y gives minY:
// corners (300, 50) and (100, 200) take x from pixels 100 to 300, minY from pixel 200 and maxY
// from pixel 50.
DataRange ZoomToData(const PlotView& view, platform::Point a, platform::Point b) {
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    return DataRange{PixelToDataX(view, left), PixelToDataX(view, right),
                     PixelToDataY(view, bottom), PixelToDataY(view, top)};
}

bool AcceptZoom(const PlotView& view, platform::Point a, platform::Point b, const CurveSet& picture,
                DataRange& range) {
    const int width = a.x > b.x ? a.x - b.x : b.x - a.x;
    const int height = a.y > b.y ? a.y - b.y : b.y - a.y;
    if (width < kSmallestZoom || height < kSmallestZoom)
        return false;
    const DataRange r = ZoomToData(view, a, b);
    const double xExtent =
        static_cast<double>(CurveSetMaxX(picture)) - static_cast<double>(CurveSetMinX(picture));
    const double yExtent =
        static_cast<double>(CurveSetMaxY(picture)) - static_cast<double>(CurveSetMinY(picture));
    // With curves spanning 0 to 10 in x, the zoom must be wider than 0.0001. The negated
    // comparisons also refuse a range that is not a number; range is left untouched on every
    // refusal.
    if (!((r.maxX - r.minX) * kZoomLimit > xExtent) || !((r.maxY - r.minY) * kZoomLimit > yExtent))
        return false;
    range = r;
    return true;
}

int NearestCurve(const PlotView& view, const CurveSet& picture, platform::Point at) {
    int best = 0;
    bool found = false;
    std::int64_t bestDistance = 0;
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& curve = picture.curves[i];
        for (std::uint16_t k = 0; k < curve.count; ++k) {
            const CurvePoint& pt = curve.points[k];
            const double x = pt.x, y = pt.y;
            // Written as a negation so that a point with a coordinate that is not a number is
            // skipped too.
            if (!(view.minX <= x && x <= view.maxX && view.minY <= y && y <= view.maxY))
                continue;
            platform::Point px;
            if (!MapToPixel(view, x, y, px))
                continue;
            const std::int64_t dx = px.x - at.x, dy = px.y - at.y;
            // The squared distance orders points as the distance itself would, without a root: 3
            // pixels across and 4 down give 25. The squares are formed in 64 bits so that far-off
            // pixels do not overflow.
            const std::int64_t d = dx * dx + dy * dy;
            if (!found || d < bestDistance) {
                found = true;
                bestDistance = d;
                best = i;
            }
        }
    }
    return best;
}

void LeftButtonDown(Program& program, platform::Point at) {
    ZoomState& z = program.zoom;
    z.anchor = z.corner = at;
    Capture(program, true);
    z.dragging = true;
}

void MouseMoved(Program& program, platform::Point at) {
    ZoomState& z = program.zoom;
    if (!z.dragging)
        return;
    // The old rectangle must be taken out before corner changes, as corner is the only record of
    // where it was drawn.
    DrawZoomRectangle(program, z.anchor, z.corner);
    z.corner = at;
    DrawZoomRectangle(program, z.anchor, z.corner);
}

void LeftButtonUp(Program& program, platform::Point at) {
    ZoomState& z = program.zoom;
    // The rectangle on the screen is the one of the last move.
    const platform::Point shown = z.corner;
    z.corner = at;
    if (z.dragging) {
        DataRange r;
        if (AcceptZoom(program.plotView, z.anchor, z.corner, program.pictures.CurrentPicture, r)) {
            program.AutoScale = false;
            program.fixedView =
                FixedViewRange{static_cast<float>(r.minX), static_cast<float>(r.maxX),
                               static_cast<float>(r.minY), static_cast<float>(r.maxY)};
            RefreshAllViews(program);
        } else {
            program.host.Beep(platform::BeepKind::Default);
            // A refused zoom triggers no refresh, so the rectangle is removed by drawing it once
            // more at the corner of the last move, not at the release point.
            DrawZoomRectangle(program, z.anchor, shown);
        }
        Capture(program, false);
    }
    z.dragging = false;
}

// Also abandons a left-button drag in progress: with dragging off, the later left release no
// longer zooms. fixedView keeps its range, but AutoScale now takes precedence.
void RightButtonUp(Program& program) {
    program.zoom.dragging = false;
    Capture(program, false);
    program.AutoScale = true;
    RefreshAllViews(program);
}

void LeftButtonDoubleClick(Program& program, platform::Point at) {
    Capture(program, false);
    // The release that follows a double click then finds no drag and cannot be taken for a zoom.
    program.zoom.dragging = false;
    const int curve = NearestCurve(program.plotView, program.pictures.CurrentPicture, at);
    // Without a snapshot the choice is not offered at all, so the picture is not changed here
    // unless the undo step succeeded.
    if (TakeUndoSnapshot(program.ui, program.pictures) != 1)
        return;
    RunChooseCurve(program.ui, program.pictures.CurrentPicture, static_cast<std::uint16_t>(curve));
    RefreshAllViews(program);
    if (program.window)
        program.window->MenuStateChanged();
}

} // namespace quorbit::app
