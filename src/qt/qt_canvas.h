// platform::Canvas over a QPainter: the same drawing calls land on a widget
// being painted, an image, a printer or PDF page and an SVG file.
//
// Lines, polylines and ellipses are drawn without antialiasing, so that a
// pixel is either drawn or not; the end pixel of a line is left out as the
// canvas rules ask. Xor mode needs a device whose pixels can be read back
// (a widget, an image, a pixmap): the figure is drawn once, opaque, into a
// scratch layer and that layer is combined with the picture by XOR, so every
// covered pixel is flipped exactly once and drawing the figure again puts
// the picture back. A PDF, a printer page or an SVG file cannot be read
// back; there Xor mode draws in copy mode with the colour the figure would
// show on white paper (the complement of the pen and brush colours), which
// is how the marks look over the window's white background.
#pragma once

#include <QImage>
#include <QPainter>
#include <optional>
#include <vector>

#include "platform/canvas.h"

class QPaintDevice;

namespace quorbit::qt {

class QtCanvas : public platform::Canvas {
public:
    // Draws through `painter`, which must be active. The area is the device's
    // whole surface: a widget's client rectangle, an image, the printable
    // area of a page. The painter's own state (pen, brush, font, clip,
    // composition) is put back when the canvas is destroyed; a clip the
    // painter already had (a widget's update region) stays in force.
    explicit QtCanvas(QPainter& painter);
    // The same with an explicit drawing area, for a part of a larger surface.
    QtCanvas(QPainter& painter, const platform::Rect& area);
    // What the device cannot say about itself: a printer set to grey scale
    // looks like any colour device to the painter, so whoever opens the
    // printer says so, and the canvas reports one bit per pixel (plots on it
    // are drawn in black).
    enum class Colours { AsDevice, GreyScale };
    QtCanvas(QPainter& painter, Colours colours);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    // The size and colour depth of a device. A widget reports the whole
    // screen it is on.
    static platform::DeviceCaps CapsOf(const QPaintDevice& device);
    // What CapsOf says of a new image of `size` and `format`, without making
    // one.
    static platform::DeviceCaps CapsOfImage(QSize size, QImage::Format format);
    // Reports `caps` as the device's from now on: a picture drawn straight
    // onto a window as it is drawn into an image of the window's size.
    void SetCaps(const platform::DeviceCaps& caps) { caps_ = caps; }

    // The drawing state as selected through the canvas.
    const platform::Pen& SelectedPen() const { return pen_; }
    const platform::Brush& SelectedBrush() const { return brush_; }
    const platform::Font& SelectedFont() const { return font_; }
    platform::Colour TextColour() const { return textColour_; }
    platform::RasterMode Mode() const { return mode_; }
    const std::optional<platform::Rect>& ClipRect() const { return clip_; }
    // True where Xor mode combines with the pixels already there; false
    // where it falls back to drawing the complement colours.
    bool XorIsExact() const { return xorExact_; }

    platform::DeviceCaps Caps() const override { return caps_; }
    platform::Rect Area() const override { return area_; }

    void SelectPen(const platform::Pen& pen) override;
    void SelectBrush(const platform::Brush& brush) override;
    // Refused when the painter is not active or the height lies beyond what
    // a 16-bit font height can express.
    bool SelectFont(const platform::Font& font) override;
    void SetTextColour(platform::Colour colour) override;
    void SetRasterMode(platform::RasterMode mode) override;
    void SetClipRect(const platform::Rect& rect) override;
    void RemoveClip() override;

    int CharWidth(char c) override;
    platform::Extent TextExtent(std::string_view text) override;

    void Line(platform::Point from, platform::Point to) override;
    void Polyline(std::span<const platform::Point> points) override;
    void Ellipse(const platform::Rect& box) override;
    void SetPixel(platform::Point at, platform::Colour colour) override;
    void FillRect(const platform::Rect& rect, platform::Colour colour) override;
    void FrameRect(const platform::Rect& rect, platform::Colour colour) override;
    void DrawText(const platform::Rect& rect, std::string_view text, unsigned flags) override;
    void DrawImage(const platform::Rect& target, const platform::ImageView& image,
                   const platform::Rect& source) override;

private:
    QPen MakePen(bool forXor) const;
    QBrush MakeBrush(bool forXor) const;
    // Draws a figure with the selected pen and brush, in Xor mode through a
    // scratch layer covering `bounds`.
    template <typename DrawFigure> void DrawFigure(const QRect& bounds, DrawFigure draw);
    void DrawSegments(QPainter& p, std::span<const QPoint> points) const;
    void DrawThinPixels(QPainter& p, std::span<const QPoint> points) const;
    void ApplyClip();

    QPainter& painter_;
    platform::DeviceCaps caps_;
    platform::Rect area_;
    bool xorExact_ = false;
    int dashUnit_ = 1; // pixels per screen pixel of a dash pattern
    bool hadClip_ = false;
    QRegion initialClip_;

    platform::Pen pen_;
    platform::Brush brush_;
    platform::Font font_;
    QFont defaultFont_; // the device's own, for a font of height 0
    QFont qfont_;
    platform::Colour textColour_;
    platform::RasterMode mode_ = platform::RasterMode::Copy;
    std::optional<platform::Rect> clip_;
    // The pixels of thin strokes and the points of a polyline, kept from
    // one drawing call to the next.
    mutable std::vector<QPoint> pixels_;
    std::vector<QPoint> path_;
};

} // namespace quorbit::qt
