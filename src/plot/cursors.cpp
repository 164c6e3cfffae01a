#include "plot/cursors.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "resources/dialog_templates.h"
#include "shell/tool_window.h"
#include "shell/unit_prefix.h"

namespace quorbit {

namespace scroll = platform::scroll;

void DrawCursorMark(platform::Canvas& canvas, const PlotView& view, double x, double y,
                    const platform::Pen& pen) {
    platform::Point p;
    if (!MapToPixel(view, x, y, p))
        return;
    canvas.SetRasterMode(platform::RasterMode::Xor);
    canvas.SelectPen(pen);
    canvas.Line({p.x + 2, p.y + 2}, {p.x + 9, p.y + 9});
    canvas.Line({p.x - 2, p.y + 2}, {p.x - 9, p.y + 9});
    canvas.Line({p.x - 2, p.y - 2}, {p.x - 9, p.y - 9});
    canvas.Line({p.x + 2, p.y - 2}, {p.x + 9, p.y - 9});
    canvas.SetRasterMode(platform::RasterMode::Copy);
}

std::vector<platform::WindowMenuItem> CursorCurveMenu(const CurveSet& picture,
                                                      std::uint16_t cursorCurve) {
    std::vector<platform::WindowMenuItem> items;
    items.reserve(picture.count);
    const unsigned perColumn = picture.count > 60 ? 20 : 10;
    for (unsigned k = 0; k < picture.count; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%03u (%4u)", k, unsigned{picture.curves[k].count});
        items.push_back(platform::WindowMenuItem{kCursorCurveItem + static_cast<int>(k), text,
                                                 k % perColumn == 0, k == cursorCurve});
    }
    return items;
}

CursorTexts FormatCursorTexts(const CurveSet& picture, const CursorState& state,
                              platform::Host& host) {
    const Curve& curve = CurveAt(picture, state.curve);
    const CurvePoint a = PointAt(curve, state.position[0], host);
    const CurvePoint b = PointAt(curve, state.position[1], host);
    const std::string_view xUnit = picture.info.xUnit.view();
    const std::string_view yUnit = picture.info.yUnit.view();
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const std::string yPerX = std::string(yUnit) + "/" + std::string(xUnit);
    const std::string xPerY = std::string(xUnit) + "/" + std::string(yUnit);
    CursorTexts t;
    t.x1 = FormatWithUnitPrefix(a.x, xUnit);
    t.x2 = FormatWithUnitPrefix(b.x, xUnit);
    t.y1 = FormatWithUnitPrefix(a.y, yUnit);
    t.y2 = FormatWithUnitPrefix(b.y, yUnit);
    t.dx = FormatWithUnitPrefix(static_cast<float>(dx), xUnit);
    t.dy = FormatWithUnitPrefix(static_cast<float>(dy), yUnit);
    t.dxdy = std::fabs(dy) < 1e-12 ? "infinity"
                                   : FormatWithUnitPrefix(static_cast<float>(dx / dy), xPerY);
    t.dydx = std::fabs(dx) < 1e-12 ? "infinity"
                                   : FormatWithUnitPrefix(static_cast<float>(dy / dx), yPerX);
    return t;
}

CursorsWindow::CursorsWindow(Ui& ui, const CurveSet& picture, const PlotView& view,
                             CursorsWindowServices services)
    : ui_(ui), picture_(picture), view_(view), services_(std::move(services)) {}

void CursorsWindow::Toggle() {
    ToggleToolWindow(ui_, resources::FindDialogTemplate(kCursorsTemplate), *this, window_, checked_,
                     [this](platform::Dialog& w) { Close(w); });
}

bool CursorsWindow::OnInit(platform::Dialog& dialog, std::intptr_t) {
    Refresh(dialog);
    return true;
}

void CursorsWindow::OnCommand(platform::Dialog& dialog, int control, int notification) {
    // "&Close", and Escape, close the window as command 132 does.
    if (control == platform::IdCancel && notification == platform::notify::Clicked)
        Close(dialog);
}

void CursorsWindow::OnScroll(platform::Dialog& dialog, int control, int code, int position) {
    if (control == CursorScroll1)
        ScrollCursor(dialog, 0, code, position);
    else if (control == CursorScroll2)
        ScrollCursor(dialog, 1, code, position);
}

void CursorsWindow::OnWindowMenu(platform::Dialog& dialog, int item) {
    const int k = item - kCursorCurveItem;
    if (k >= 0 && k < picture_.count)
        SelectCurve(dialog, static_cast<std::uint16_t>(k));
}

void CursorsWindow::Refresh(platform::Dialog& dialog) {
    if (state_.curve >= picture_.count)
        state_.curve = 0;
    dialog.SetWindowMenu(CursorCurveMenu(picture_, state_.curve));
    // The main window has just been drawn again, without the marks.
    state_.shown = {false, false};
    if (picture_.count > 0)
        SelectCurve(dialog, state_.curve);
    WriteTitle(dialog);
}

void CursorsWindow::SelectCurve(platform::Dialog& dialog, std::uint16_t curve) {
    ShowMark(0, false);
    ShowMark(1, false);
    const bool moved = curve != state_.curve;
    state_.curve = curve;
    if (moved)
        dialog.SetWindowMenu(CursorCurveMenu(picture_, state_.curve));
    const std::uint16_t count = CurveAt(picture_, curve).count;
    const int last = count > 0 ? count - 1 : 0;
    const int bars[2] = {CursorScroll1, CursorScroll2};
    for (int b = 0; b < 2; ++b) {
        dialog.SetScrollRange(bars[b], 0, last);
        if (state_.position[b] > last)
            state_.position[b] = static_cast<std::uint16_t>(last);
        dialog.SetScrollPos(bars[b], state_.position[b]);
    }
    for (int b = 0; b < 2; ++b)
        ScrollCursor(dialog, b, scroll::ThumbPosition, state_.position[b]);
}

void CursorsWindow::ScrollCursor(platform::Dialog& dialog, int cursor, int code, int thumb) {
    if (picture_.count == 0 || CurveAt(picture_, state_.curve).count == 0) {
        ui_.host.Beep(platform::BeepKind::Default);
        return;
    }
    const int count = CurveAt(picture_, state_.curve).count;
    for (auto& p : state_.position)
        if (p >= count)
            p = static_cast<std::uint16_t>(count - 1);

    ShowMark(cursor, false);
    int pos = state_.position[cursor];
    switch (code) {
    case scroll::LineUp:
        pos -= 1;
        break;
    case scroll::LineDown:
        pos += 1;
        break;
    case scroll::PageUp:
        pos -= 4;
        break;
    case scroll::PageDown:
        pos += 4;
        break;
    case scroll::ThumbPosition:
        pos = thumb;
        break;
    default:
        break;
    }
    if (pos < 0) {
        ui_.host.Beep(platform::BeepKind::Default);
        pos = 0;
    } else if (pos >= count) {
        ui_.host.Beep(platform::BeepKind::Default);
        pos = count - 1;
    }
    state_.position[cursor] = static_cast<std::uint16_t>(pos);
    dialog.SetScrollPos(cursor == 0 ? CursorScroll1 : CursorScroll2, pos);

    // Two cursors on one point show one mark, the one of the cursor that was
    // there first; the other cursor's mark stays where it is in any case.
    const int other = 1 - cursor;
    ShowMark(other, true);
    if (pos != state_.position[other])
        ShowMark(cursor, true);
    WriteFields(dialog);
    WriteTitle(dialog);
}

void CursorsWindow::ShowMark(int cursor, bool wanted) {
    if (state_.shown[cursor] == wanted)
        return;
    const Curve& curve = CurveAt(picture_, state_.curve);
    if (wanted && (picture_.count == 0 || curve.count == 0))
        return;
    const CurvePoint p = PointAt(curve, state_.position[cursor], ui_.host);
    if (services_.drawOnMainWindow) {
        const PlotView& view = view_;
        const platform::Pen pen = kCursorPens[cursor];
        services_.drawOnMainWindow(
            [&](platform::Canvas& canvas) { DrawCursorMark(canvas, view, p.x, p.y, pen); });
    }
    state_.shown[cursor] = wanted;
}

void CursorsWindow::WriteFields(platform::Dialog& dialog) {
    const CursorTexts t = FormatCursorTexts(picture_, state_, ui_.host);
    dialog.SetText(CursorX1, t.x1);
    dialog.SetText(CursorX2, t.x2);
    dialog.SetText(CursorY1, t.y1);
    dialog.SetText(CursorY2, t.y2);
    dialog.SetText(CursorDx, t.dx);
    dialog.SetText(CursorDy, t.dy);
    dialog.SetText(CursorDxDy, t.dxdy);
    dialog.SetText(CursorDyDx, t.dydx);
}

void CursorsWindow::WriteTitle(platform::Dialog& dialog) {
    char title[64];
    std::snprintf(title, sizeof title, "Cursor %-d:(%d,%d)", int{state_.curve},
                  int{state_.position[0]}, int{state_.position[1]});
    dialog.SetCaption(title);
}

void CursorsWindow::Close(platform::Dialog& dialog) {
    ShowMark(0, false);
    ShowMark(1, false);
    // The dialog object stays until the next toggle: its handler may be the
    // one running now.
    checked_ = false;
    dialog.EndDialog(0);
    if (services_.checkChanged)
        services_.checkChanged();
}

} // namespace quorbit
