#include "plot/plot_export_drawing.h"

#include <algorithm>

#include "plot/device_units.h"

#include <optional>

namespace quorbit {

bool ExportPicture(platform::PlotExporter& exporter, std::string_view path,
                   platform::PlotFileFormat format, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize) {
    return exporter.Export(path, format, windowSize, [&](platform::Canvas& canvas, bool onPage) {
        // Only the main window's own paint may move the mapping the mouse
        // works through; a file is not what the screen shows.
        PlotView unused;
        DrawPicture(onPage ? PlotTarget::Printer : PlotTarget::MainWindow, canvas, set, settings,
                    unused);
    });
}

namespace {

// A canvas that offers a smaller drawing area than its device and passes
// every drawing on unchanged.
class InsetCanvas final : public platform::Canvas {
public:
    InsetCanvas(platform::Canvas& to, const platform::Rect& area) : to_(to), area_(area) {}

    platform::DeviceCaps Caps() const override { return to_.Caps(); }
    platform::Rect Area() const override { return area_; }
    void SelectPen(const platform::Pen& pen) override { to_.SelectPen(pen); }
    void SelectBrush(const platform::Brush& brush) override { to_.SelectBrush(brush); }
    bool SelectFont(const platform::Font& font) override { return to_.SelectFont(font); }
    void SetTextColour(platform::Colour colour) override { to_.SetTextColour(colour); }
    void SetRasterMode(platform::RasterMode mode) override { to_.SetRasterMode(mode); }
    void SetClipRect(const platform::Rect& rect) override { to_.SetClipRect(rect); }
    void RemoveClip() override { to_.RemoveClip(); }
    int CharWidth(char c) override { return to_.CharWidth(c); }
    platform::Extent TextExtent(std::string_view text) override { return to_.TextExtent(text); }
    void Line(platform::Point from, platform::Point to) override { to_.Line(from, to); }
    void Polyline(std::span<const platform::Point> points) override { to_.Polyline(points); }
    void Ellipse(const platform::Rect& box) override { to_.Ellipse(box); }
    void SetPixel(platform::Point at, platform::Colour colour) override {
        to_.SetPixel(at, colour);
    }
    void FillRect(const platform::Rect& rect, platform::Colour colour) override {
        to_.FillRect(rect, colour);
    }
    void FrameRect(const platform::Rect& rect, platform::Colour colour) override {
        to_.FrameRect(rect, colour);
    }
    void DrawText(const platform::Rect& rect, std::string_view text, unsigned flags) override {
        to_.DrawText(rect, text, flags);
    }

private:
    platform::Canvas& to_;
    platform::Rect area_;
};

} // namespace

int ExportBorderPixels(const PlotSettings& settings, const platform::DeviceCaps& caps) {
    return std::max(PointsToPixels(settings.axes.AxesCaptionFontSize, caps), 1);
}

bool ExportPictureAtSize(platform::PlotExporter& exporter, std::string_view path,
                         platform::PlotFileFormat format, const CurveSet& set,
                         const PlotSettings& settings, platform::Extent pixels, int dotsPerInch) {
    return exporter.ExportAtSize(path, format, pixels, dotsPerInch, [&](platform::Canvas& canvas) {
        // The window's own layout puts the top unit label half above the
        // frame and the y labels right up to the left edge: on screen the
        // window's edge is the frame of the picture, in a file it would cut
        // them. So the plot is laid out inside a border.
        const platform::Rect whole = canvas.Area();
        const int b = ExportBorderPixels(settings, canvas.Caps());
        InsetCanvas inset(canvas,
                          {whole.left + b, whole.top + b, whole.right - b, whole.bottom - b / 2});
        PlotView unused;
        DrawPicture(PlotTarget::MainWindow, inset, set, settings, unused);
    });
}

bool ExportPicture(platform::PlotExporter& exporter, std::string_view path, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize) {
    const std::optional<platform::PlotFileFormat> format = platform::PlotFileFormatOf(path);
    if (!format)
        return false;
    return ExportPicture(exporter, path, *format, set, settings, windowSize);
}

} // namespace quorbit
