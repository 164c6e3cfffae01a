#include "fakes/recording_canvas.h"

namespace quorbit::fakes {

CanvasCall& RecordingCanvas::Record(CanvasOp op) {
    CanvasCall& call = calls.emplace_back();
    call.op = op;
    call.pen = pen;
    call.brush = brush;
    call.font = font;
    call.textColour = textColour;
    call.rasterMode = rasterMode;
    call.clip = clip;
    return call;
}

std::vector<CanvasCall> RecordingCanvas::Calls(CanvasOp op) const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& call : calls)
        if (call.op == op)
            out.push_back(call);
    return out;
}

std::vector<std::string> RecordingCanvas::Texts() const {
    std::vector<std::string> out;
    for (const CanvasCall& call : calls)
        if (call.op == CanvasOp::DrawText)
            out.push_back(call.text);
    return out;
}

void RecordingCanvas::SelectPen(const platform::Pen& p) {
    pen = p;
    Record(CanvasOp::SelectPen);
}

void RecordingCanvas::SelectBrush(const platform::Brush& b) {
    brush = b;
    Record(CanvasOp::SelectBrush);
}

bool RecordingCanvas::SelectFont(const platform::Font& f) {
    if (refuseFonts)
        return false;
    font = f;
    Record(CanvasOp::SelectFont);
    return true;
}

void RecordingCanvas::SetTextColour(platform::Colour c) {
    textColour = c;
    Record(CanvasOp::SetTextColour).colour = c;
}

void RecordingCanvas::SetRasterMode(platform::RasterMode mode) {
    rasterMode = mode;
    Record(CanvasOp::SetRasterMode);
}

void RecordingCanvas::SetClipRect(const platform::Rect& rect) {
    clip = rect;
    Record(CanvasOp::SetClipRect).rect = rect;
}

void RecordingCanvas::RemoveClip() {
    clip.reset();
    Record(CanvasOp::RemoveClip);
}

platform::Extent RecordingCanvas::TextExtent(std::string_view text) {
    return {static_cast<int>(text.size()) * charWidth, charHeight};
}

void RecordingCanvas::Line(platform::Point from, platform::Point to) {
    Record(CanvasOp::Line).points = {from, to};
}

void RecordingCanvas::Polyline(std::span<const platform::Point> points) {
    Record(CanvasOp::Polyline).points.assign(points.begin(), points.end());
}

void RecordingCanvas::Ellipse(const platform::Rect& box) {
    Record(CanvasOp::Ellipse).rect = box;
}

void RecordingCanvas::SetPixel(platform::Point at, platform::Colour c) {
    CanvasCall& call = Record(CanvasOp::SetPixel);
    call.points = {at};
    call.colour = c;
}

void RecordingCanvas::FillRect(const platform::Rect& rect, platform::Colour c) {
    CanvasCall& call = Record(CanvasOp::FillRect);
    call.rect = rect;
    call.colour = c;
}

void RecordingCanvas::FrameRect(const platform::Rect& rect, platform::Colour c) {
    CanvasCall& call = Record(CanvasOp::FrameRect);
    call.rect = rect;
    call.colour = c;
}

void RecordingCanvas::DrawText(const platform::Rect& rect, std::string_view text, unsigned flags) {
    CanvasCall& call = Record(CanvasOp::DrawText);
    call.rect = rect;
    call.text = std::string(text);
    call.flags = flags;
}

} // namespace quorbit::fakes
