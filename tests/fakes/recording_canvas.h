// A canvas that draws nothing and records every call with the drawing state
// in force at the time, so tests can check what was drawn where, with which
// pen, font, alignment and clip. Text is measured as a fixed-pitch font
// would be: every character charWidth wide, every text charHeight high.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace quorbit::fakes {

enum class CanvasOp {
    SelectPen,
    SelectBrush,
    SelectFont,
    SetTextColour,
    SetRasterMode,
    SetClipRect,
    RemoveClip,
    Line,
    Polyline,
    Ellipse,
    SetPixel,
    FillRect,
    FrameRect,
    DrawText,
};

struct CanvasCall {
    CanvasOp op;
    // Line: from and to; Polyline: every point; SetPixel: the pixel.
    std::vector<platform::Point> points;
    // Ellipse, FillRect, FrameRect, DrawText, SetClipRect.
    platform::Rect rect;
    std::string text;   // DrawText
    unsigned flags = 0; // DrawText
    // SetPixel, FillRect, FrameRect, SetTextColour: the colour passed.
    platform::Colour colour;
    // The state after the call (for a Select... call, what it selected).
    platform::Pen pen;
    platform::Brush brush;
    platform::Font font;
    platform::Colour textColour;
    platform::RasterMode rasterMode = platform::RasterMode::Copy;
    std::optional<platform::Rect> clip;
};

class RecordingCanvas : public platform::Canvas {
public:
    // A screen-like device of 4 pixels per millimetre in true colour.
    platform::DeviceCaps caps{300, 250, 1200, 1000, 24, 1};
    platform::Rect area{0, 0, 640, 480};
    int charWidth = 6;
    int charHeight = 10;
    bool refuseFonts = false; // SelectFont fails and records nothing

    std::vector<CanvasCall> calls;

    // The drawing state as the calls left it.
    platform::Pen pen;
    platform::Brush brush;
    platform::Font font;
    platform::Colour textColour;
    platform::RasterMode rasterMode = platform::RasterMode::Copy;
    std::optional<platform::Rect> clip;

    // The recorded calls of one kind, in order.
    std::vector<CanvasCall> Calls(CanvasOp op) const;
    // The texts of the DrawText calls, in order.
    std::vector<std::string> Texts() const;

    platform::DeviceCaps Caps() const override { return caps; }
    platform::Rect Area() const override { return area; }
    void SelectPen(const platform::Pen& p) override;
    void SelectBrush(const platform::Brush& b) override;
    bool SelectFont(const platform::Font& f) override;
    void SetTextColour(platform::Colour c) override;
    void SetRasterMode(platform::RasterMode mode) override;
    void SetClipRect(const platform::Rect& rect) override;
    void RemoveClip() override;
    int CharWidth(char c) override { return charWidth; }
    platform::Extent TextExtent(std::string_view text) override;
    void Line(platform::Point from, platform::Point to) override;
    void Polyline(std::span<const platform::Point> points) override;
    void Ellipse(const platform::Rect& box) override;
    void SetPixel(platform::Point at, platform::Colour c) override;
    void FillRect(const platform::Rect& rect, platform::Colour c) override;
    void FrameRect(const platform::Rect& rect, platform::Colour c) override;
    void DrawText(const platform::Rect& rect, std::string_view text, unsigned flags) override;

private:
    CanvasCall& Record(CanvasOp op);
};

} // namespace quorbit::fakes
