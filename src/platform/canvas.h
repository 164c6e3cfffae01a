// A drawing surface: a window's client area, a printer page, or an image or
// PDF file. The plot renderer, the cursor marks, the zoom rectangle and the
// Indicator control draw through it, so one piece of drawing code serves
// every target.
//
// Coordinates are device pixels, x to the right and y downwards, with the
// origin at the upper-left corner of the surface. Drawing state (pen, brush,
// font, text colour, raster mode, clip) stays selected until it is changed.
// A fresh canvas has a solid black pen one pixel wide, a solid white brush,
// the device's default font, black text, copy mode and no clip.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace quorbit::platform {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // From the 0x00BBGGRR word in which the program's colour tables are kept.
    static constexpr Colour FromColorRef(std::uint32_t bgr) {
        return Colour{static_cast<std::uint8_t>(bgr & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 8) & 0xFF),
                      static_cast<std::uint8_t>((bgr >> 16) & 0xFF)};
    }
    friend bool operator==(const Colour&, const Colour&) = default;
};

constexpr Colour Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Colour{red, green, blue};
}

// The six pen styles, numbered as the curve styles of the settings file
// number them. Nothing is drawn in the gaps of a broken line.
enum class LineStyle : std::uint8_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5, // draws nothing
};

struct Pen {
    LineStyle style = LineStyle::Solid;
    int width = 1; // pixels; 0 and 1 both draw one pixel wide
    Colour colour;
    friend bool operator==(const Pen&, const Pen&) = default;
};

// What the inside of an ellipse is filled with.
struct Brush {
    bool hollow = false; // true: the inside is left as it is
    Colour colour = Rgb(255, 255, 255);
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
    std::string face; // a face the device lacks is replaced by a similar one
    // Negative: the character height (em size) is -height pixels. Positive:
    // the cell height, internal leading included. 0: the default size.
    int height = 0;
    int weight = 0; // 0 default, 100 thin ... 400 normal ... 700 bold
    friend bool operator==(const Font&, const Font&) = default;
};

// How lines, polylines and ellipses combine with the pixels already there.
// In Xor mode every drawn pixel becomes (its colour XOR the old pixel), so
// drawing the same figure twice restores the picture: the cursor marks and
// the zoom rectangle rely on it. Pixels, rectangles and text always copy.
enum class RasterMode : std::uint8_t { Copy, Xor };

// Flags of Canvas::DrawText. Text is one line, aligned in the rectangle as
// the flags say (left and top when none is given), with a transparent
// background, in the text colour.
namespace text {
constexpr unsigned Left = 0x00;
constexpr unsigned Center = 0x01;
constexpr unsigned Right = 0x02;
constexpr unsigned HorizontalMask = 0x03;
constexpr unsigned Top = 0x00;
constexpr unsigned VCenter = 0x04;
constexpr unsigned Bottom = 0x08;
constexpr unsigned VerticalMask = 0x0C;
// Without it the text is cut at the rectangle.
constexpr unsigned NoClip = 0x10;
// Without it '&' marks the next character as a mnemonic (underlined) and
// "&&" stands for one '&'.
constexpr unsigned NoPrefix = 0x20;
// Several lines broken between words to the rectangle's width, from its
// top; the vertical alignment flags do not apply.
constexpr unsigned WordBreak = 0x40;
} // namespace text

// The device's size and colour depth, as the system's device queries report
// them. On screen the sizes are those of the whole display, not of a window.
struct DeviceCaps {
    int horzSizeMm = 0; // width of the device in millimetres
    int vertSizeMm = 0;
    int horzRes = 0; // width of the device in pixels
    int vertRes = 0;
    int bitsPixel = 0; // colour bits per pixel in one plane
    int planes = 0;
    bool IsMonochrome() const { return bitsPixel * planes == 1; }
    friend bool operator==(const DeviceCaps&, const DeviceCaps&) = default;
};

struct Extent {
    int width = 0;
    int height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// A block of pixels in memory, 0xAARRGGBB words row by row from the top,
// `stride` words from one row to the next. Alpha is ignored: every pixel is
// opaque.
struct ImageView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual DeviceCaps Caps() const = 0;
    // The rectangle there is to draw in: a window's client rectangle, or
    // (0, 0, horzRes, vertRes) for a page.
    virtual Rect Area() const = 0;

    virtual void SelectPen(const Pen& pen) = 0;
    virtual void SelectBrush(const Brush& brush) = 0;
    // False when no font can be made; the previous font stays selected.
    virtual bool SelectFont(const Font& font) = 0;
    virtual void SetTextColour(Colour colour) = 0;
    virtual void SetRasterMode(RasterMode mode) = 0;
    // Later drawing reaches only the pixels inside the rectangle.
    virtual void SetClipRect(const Rect& rect) = 0;
    virtual void RemoveClip() = 0;

    // Measured with the selected font.
    virtual int CharWidth(char c) = 0;
    virtual Extent TextExtent(std::string_view text) = 0;

    // With the selected pen. A line covers its start pixel but not its end
    // pixel, so the strokes of a polyline or of a closed figure never cover
    // a pixel twice (which in Xor mode would take it out again).
    virtual void Line(Point from, Point to) = 0;
    virtual void Polyline(std::span<const Point> points) = 0;
    // Outlined with the pen and filled with the brush; the box's right and
    // bottom edges lie just outside the ellipse.
    virtual void Ellipse(const Rect& box) = 0;
    virtual void SetPixel(Point at, Colour colour) = 0;
    // Solid fill of the rectangle, and a one-pixel frame just inside it.
    virtual void FillRect(const Rect& rect, Colour colour) = 0;
    virtual void FrameRect(const Rect& rect, Colour colour) = 0;
    // With the selected font and text colour; flags from namespace text.
    virtual void DrawText(const Rect& rect, std::string_view text, unsigned flags) = 0;

    // The `source` part of the image stretched over `target`, each target
    // pixel taking the source pixel its centre falls on (no smoothing, so a
    // colour map keeps its cells). Devices that can place an image whole do
    // so; this fallback fills runs of equal pixels.
    virtual void DrawImage(const Rect& target, const ImageView& image, const Rect& source) {
        const int tw = target.Width(), th = target.Height();
        const int sw = source.Width(), sh = source.Height();
        if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0 || image.pixels == nullptr)
            return;
        for (int y = 0; y < th; ++y) {
            const int sy = source.top + static_cast<int>((2LL * y + 1) * sh / (2LL * th));
            const std::uint32_t* row = image.pixels + static_cast<long long>(sy) * image.stride;
            int run = 0;
            for (int x = 1; x <= tw; ++x) {
                const auto at = [&](int px) {
                    return row[source.left + static_cast<int>((2LL * px + 1) * sw / (2LL * tw))];
                };
                if (x < tw && at(x) == at(run))
                    continue;
                const std::uint32_t c = at(run);
                FillRect({target.left + run, target.top + y, target.left + x, target.top + y + 1},
                         Rgb(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)));
                run = x;
            }
        }
    }
};

} // namespace quorbit::platform
