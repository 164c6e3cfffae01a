// A tiny pixel buffer behind the canvas interface, for tests that compare
// what two ways of drawing leave on the screen. Lines are one pixel wide
// whatever the pen says, drawn with Bresenham's steps from the start pixel
// up to but not including the end pixel, as the canvas contract has it; a
// polyline is its strokes in order. Text is not rendered.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/canvas.h"

namespace quorbit::testing_raster {

// The drawing methods that paint all end in Plot, which drops what lies outside the buffer or the
// clip and applies the raster mode. Pen drawing obeys Xor; pixels, filled and framed rectangles
// overwrite in either mode.
class RasterCanvas : public platform::Canvas {
public:
    RasterCanvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}

    // 200 pixels over 50 mm make 4 pixels per millimetre. The figures do not follow the buffer's
    // size, so a test that needs them to agree must set them.
    platform::DeviceCaps caps{50, 50, 200, 200, 24, 1};

    // Does no range check: x and y must lie inside the buffer.
    platform::Colour At(int x, int y) const { return pixels_[Index(x, y)]; }
    const std::vector<platform::Colour>& Pixels() const { return pixels_; }
    // Counts pixels that differ from a default Colour. One painted in that very colour, or brought
    // back to it by a second Xor, does not count.
    int Painted() const {
        return static_cast<int>(
            std::count_if(pixels_.begin(), pixels_.end(),
                          [](platform::Colour c) { return c != platform::Colour{}; }));
    }

    platform::DeviceCaps Caps() const override { return caps; }
    platform::Rect Area() const override { return {0, 0, width_, height_}; }
    void SelectPen(const platform::Pen& pen) override { pen_ = pen; }
    void SelectBrush(const platform::Brush& brush) override { brush_ = brush; }
    bool SelectFont(const platform::Font&) override { return true; }
    void SetTextColour(platform::Colour) override {}
    void SetRasterMode(platform::RasterMode mode) override { mode_ = mode; }
    void SetClipRect(const platform::Rect& rect) override { clip_ = rect; }
    void RemoveClip() override { clip_.reset(); }
    int CharWidth(char) override { return 6; }
    platform::Extent TextExtent(std::string_view text) override {
        return {static_cast<int>(text.size()) * 6, 10};
    }

    void Line(platform::Point from, platform::Point to) override {
        if (pen_.style == platform::LineStyle::Null)
            return;
        int x = from.x;
        int y = from.y;
        const int dx = std::abs(to.x - x);
        const int dy = -std::abs(to.y - y);
        const int sx = x < to.x ? 1 : -1;
        const int sy = y < to.y ? 1 : -1;
        // From (0,0) to (4,2), dx is 4, dy is -2 and err starts at 2; the pixels painted are
        // (0,0), (1,1), (2,1) and (3,2).
        int err = dx + dy;
        // Stopping before the end pixel lets the next stroke of a polyline paint the joint once;
        // painted twice under Xor, it would vanish. A line with equal ends paints nothing.
        while (x != to.x || y != to.y) {
            Plot(x, y, pen_.colour, true);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            // Compares e2 from before the x step changed err, so both steps can happen in one
            // round and give a diagonal move.
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    void Polyline(std::span<const platform::Point> points) override {
        // Starting at 1 makes an empty span or a single point draw nothing, and keeps the unsigned
        // size from being reduced below zero.
        for (std::size_t i = 1; i < points.size(); ++i)
            Line(points[i - 1], points[i]);
    }
    // The box filled with the brush, outlined with the pen: enough to show
    // what covers what.
    void Ellipse(const platform::Rect& box) override {
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                // Right and bottom are exclusive, hence the - 1. Each pixel is plotted at most
                // once, so drawing the same box again under Xor restores the picture.
                const bool edge =
                    x == box.left || x == box.right - 1 || y == box.top || y == box.bottom - 1;
                if (edge)
                    Plot(x, y, pen_.colour, true);
                else if (!brush_.hollow)
                    Plot(x, y, brush_.colour, true);
            }
    }
    void SetPixel(platform::Point at, platform::Colour colour) override {
        Plot(at.x, at.y, colour, false);
    }
    void FillRect(const platform::Rect& rect, platform::Colour colour) override {
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                Plot(x, y, colour, false);
    }
    void FrameRect(const platform::Rect& rect, platform::Colour colour) override {
        for (int x = rect.left; x < rect.right; ++x) {
            // The corners are visited by both loops, which does no harm because a frame overwrites
            // and is not combined by Xor.
            Plot(x, rect.top, colour, false);
            Plot(x, rect.bottom - 1, colour, false);
        }
        for (int y = rect.top; y < rect.bottom; ++y) {
            Plot(rect.left, y, colour, false);
            Plot(rect.right - 1, y, colour, false);
        }
    }
    void DrawText(const platform::Rect&, std::string_view, unsigned) override {}

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }

    void Plot(int x, int y, platform::Colour colour, bool penDrawing) {
        // Must come before Index: a negative x would otherwise land in the row above, and a
        // negative y outside the vector.
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        if (clip_ && (x < clip_->left || x >= clip_->right || y < clip_->top || y >= clip_->bottom))
            return;
        platform::Colour& p = pixels_[Index(x, y)];
        // Xor with the same colour twice gives back the old value: 200 ^ 50 is 250, and 250 ^ 50
        // is 200. The casts are needed because ^ yields int and the braces refuse to narrow it.
        if (penDrawing && mode_ == platform::RasterMode::Xor)
            p = {static_cast<std::uint8_t>(p.red ^ colour.red),
                 static_cast<std::uint8_t>(p.green ^ colour.green),
                 static_cast<std::uint8_t>(p.blue ^ colour.blue)};
        else
            p = colour;
    }

    int width_;
    int height_;
    std::vector<platform::Colour> pixels_;
    platform::Pen pen_;
    platform::Brush brush_;
    platform::RasterMode mode_ = platform::RasterMode::Copy;
    // Empty means that only the buffer's own edges limit the drawing.
    std::optional<platform::Rect> clip_;
};

} // namespace quorbit::testing_raster
