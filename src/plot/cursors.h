// The Cursors tool window (template 1547): two cursors on the points of one
// curve of the picture, marked on the main window's plot, with their
// coordinates, the differences and the two slopes. The cursor curve and
// positions outlive the window, so reopening it puts the cursors back where
// they were.
//
// The marks are drawn in XOR mode on what the main window shows, so a
// second drawing takes a mark out again; `shown` records which marks are on
// the screen. A repaint of the main window draws over them, and the refresh
// that follows it clears the flags and draws the marks anew.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "platform/dialog.h"
#include "plot/plot_view.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int kCursorsTemplate = 1547;

// Controls of template 1547.
enum CursorsControl : int {
    CursorScroll1 = 1000,
    CursorScroll2 = 1001,
    CursorX1 = 1002,
    CursorX2 = 1003,
    CursorY1 = 1004,
    CursorY2 = 1005,
    CursorDyDx = 1057, // (y2 - y1) / (x2 - x1)
    CursorDx = 1059,   // x2 - x1
    CursorDy = 1060,   // y2 - y1
    CursorDxDy = 1061, // (x2 - x1) / (y2 - y1)
    CursorCurveButton = 1062,
};

// The window menu's item of curve k is kCursorCurveItem + k.
constexpr int kCursorCurveItem = 1000;

struct CursorState {
    std::uint16_t curve = 0;                 // the curve the cursors sit on
    std::array<std::uint16_t, 2> position{}; // point index of cursor 1 and 2
    std::array<bool, 2> shown{};             // the mark is on the main window now
};

// Cursor 1 cyan, cursor 2 magenta, both solid and two pixels wide.
constexpr std::array<platform::Pen, 2> kCursorPens{
    platform::Pen{platform::LineStyle::Solid, 2, platform::Rgb(0, 255, 255)},
    platform::Pen{platform::LineStyle::Solid, 2, platform::Rgb(255, 0, 255)},
};

// The mark of a data point on the main window: four strokes of an X, each
// 7 pixels long and starting 2 pixels away from the point, so the point
// itself stays visible. Drawn in XOR mode with the pen; the canvas is left
// in copy mode.
void DrawCursorMark(platform::Canvas& canvas, const PlotView& view, double x, double y,
                    const platform::Pen& pen);

// One item per curve, "%03u (%4u)" with its index and number of points,
// the cursor curve checked; a new column starts at curve 0 and at every 10th
// curve after it, every 20th when there are more than 60 curves.
std::vector<platform::WindowMenuItem> CursorCurveMenu(const CurveSet& picture,
                                                      std::uint16_t cursorCurve);

// The eight value fields as the window writes them (in the order x1, x2, y1,
// y2, dX, dY, dX/dY, dY/dX), for the cursor state on the picture.
struct CursorTexts {
    std::string x1, x2, y1, y2, dx, dy, dxdy, dydx;
};
CursorTexts FormatCursorTexts(const CurveSet& picture, const CursorState& state,
                              platform::Host& host);

// What the window needs from the main window.
struct CursorsWindowServices {
    // Draws on what the main window shows now (not at all when it has none).
    std::function<void(const std::function<void(platform::Canvas&)>&)> drawOnMainWindow;
    // The check mark of command 132 changed.
    std::function<void()> checkChanged;
};

class CursorsWindow final : public platform::DialogProcedure {
public:
    // `picture` is CurrentPicture and `view` the main window's PlotView;
    // both must outlive the window.
    CursorsWindow(Ui& ui, const CurveSet& picture, const PlotView& view,
                  CursorsWindowServices services);

    // Command 132: closes the open window, or opens it and sets the check
    // mark. A window that cannot be created leaves the item unchecked.
    void Toggle();
    bool Checked() const { return checked_; }
    platform::Dialog* Window() const { return checked_ ? window_.get() : nullptr; }
    CursorState& State() { return state_; }
    const CursorState& State() const { return state_; }

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnScroll(platform::Dialog& dialog, int control, int code, int position) override;
    void OnClose(platform::Dialog& dialog) override { Close(dialog); }
    void OnRefresh(platform::Dialog& dialog) override { Refresh(dialog); }
    void OnWindowMenu(platform::Dialog& dialog, int item) override;
    void OnActivate(platform::Dialog& dialog, bool active) override {
        SetActiveModelessDialog(ui_, dialog.Handle(), active);
    }

private:
    void Refresh(platform::Dialog& dialog);
    void SelectCurve(platform::Dialog& dialog, std::uint16_t curve);
    void ScrollCursor(platform::Dialog& dialog, int cursor, int code, int position);
    // Draws or erases cursor b's mark until its shown flag is `wanted`.
    void ShowMark(int cursor, bool wanted);
    void WriteFields(platform::Dialog& dialog);
    void WriteTitle(platform::Dialog& dialog);
    void Close(platform::Dialog& dialog);

    Ui& ui_;
    const CurveSet& picture_;
    const PlotView& view_;
    CursorsWindowServices services_;
    CursorState state_;
    std::unique_ptr<platform::Dialog> window_;
    bool checked_ = false;
};

} // namespace quorbit
