/*
 * Shows the temperature from ReadTemperature in a tool window, as text and as a painted column.
 * Toggle opens the dialog; OnInit fills the limit fields, works out where the column lies and
 * starts the timer. A timer tick then leads through OnTimer to Update, which stores level_ and
 * asks for a repaint, and the painter set in OnInit reads level_ when it runs. Typing in a limit
 * field changes tmin_ or tmax_ and the labels at once, while the column follows at the next tick.
 */
#include "thermo/temperature_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "resources/dialog_templates.h"
#include "shell/dialog_fonts.h"
#include "shell/field_helpers.h"
#include "shell/message.h"
#include "shell/tool_window.h"

namespace quorbit::thermo {

namespace mb = platform::mb;

int ColumnLevel(const platform::Rect& column, float kelvin, float tmin, float tmax) {
    int y = (column.top + column.bottom) / 2;
    const double span = double{tmax} - double{tmin};
    // A span under 0.01, including a negative one from swapped limits, skips the division and
    // keeps the middle. Otherwise, with top 0, bottom 201 and a scale of 0 to 300, 75 K fills
    // 50.25 pixels, cut to 50, so y is 151.
    if (span >= 0.01) {
        const double filled = (double{kelvin} - tmin) / span * (column.bottom - column.top);
        // Far outside the scale the two rules below take over; the clamp only
        // keeps the conversion defined.
        y = column.bottom - static_cast<int>(std::trunc(std::clamp(filled, -1e6, 1e6)));
    }
    // With Tmin at 0 the failure codes -1 and -2 end here too and leave the column empty.
    if (kelvin < tmin)
        y = column.bottom;
    if (kelvin > tmax)
        y = column.top;
    return y;
}

void PaintTemperatureColumn(platform::Canvas& canvas, const platform::Rect& c, int level) {
    canvas.FillRect({c.left, level, c.right, c.bottom}, kColumnFilled);
    canvas.FillRect({c.left, c.top, c.right, level}, kColumnEmpty);
    canvas.SelectPen(platform::Pen{platform::LineStyle::Solid, 1, kScaleColour});
    const int x = c.left + 3;
    canvas.Line({x, c.top}, {x, c.bottom});
    for (int i = 0; i <= 100; i += 2) {
        // Multiplying before dividing keeps the integer percentage from collapsing to 0; in a
        // height of 201 the 2 % tick lies at 4.
        const int y = c.top + (c.bottom - c.top) * i / 100;
        const int length = i % 20 == 0 ? 11 : i % 10 == 0 ? 9 : 7;
        canvas.Line({x, y}, {c.left + length, y});
    }
}

void TemperatureWindow::Toggle() {
    ToggleToolWindow(ui_, resources::FindDialogTemplate(kTemperatureTemplate), *this, window_,
                     checked_, [this](platform::Dialog& w) { OnClose(w); });
}

platform::Dialog* TemperatureWindow::Window() const {
    // window_ can still hold a dialog that has been closed, so checked_ decides whether there is a
    // window to give out.
    return checked_ ? window_.get() : nullptr;
}

bool TemperatureWindow::OnInit(platform::Dialog& dialog, std::intptr_t) {
    // The window's numbers and labels (900-1000) in plain type; the font
    // goes with the window.
    SetNormalFontOnLabels(dialog);
    // Filling the limits relabels the scale through their handlers.
    WriteFieldFormatted(dialog, TemperatureMin, "%6.2f", double{tmin_});
    // The handlers read the text back, so opening the window rounds a limit to two decimals: 4.256
    // returns as 4.26.
    WriteFieldFormatted(dialog, TemperatureMax, "%6.2f", double{tmax_});
    const platform::Rect frame = dialog.ControlRect(TemperatureColumn);
    const platform::Rect origin = dialog.ControlRect(TemperatureOrigin);
    // Subtracting the hidden origin control's corner turns the frame into client coordinates; the
    // 1 added to the bottom makes the column one row taller.
    column_ = {frame.left - origin.left, frame.top - origin.top, frame.right - origin.left,
               frame.bottom - origin.top + 1};
    // The column starts empty and stays so until the first tick.
    level_ = column_.bottom;
    dialog.SetControlPainter(
        TemperatureColumn, [this](platform::Canvas& canvas, const platform::Rect&) {
            // The control's own coordinates start at the
            // column's corner.
            const platform::Rect local{0, 0, column_.Width(), column_.Height()};
            // level_ is in window coordinates and the painter's are local: with the column's top
            // at 20, a level of 171 is painted at 151.
            PaintTemperatureColumn(canvas, local, level_ - column_.top);
        });
    // Without a timer the window still opens, but no ticks arrive to update it.
    if (!dialog.SetTimer(kTemperatureTimer, kTemperatureTimerPeriod))
        ShowMessage(ui_.host, dialog.Handle(), "Can't set timer", "Temperature--error", mb::Ok);
    return true;
}

void TemperatureWindow::ReadLimit(platform::Dialog& dialog, int control, float& limit) {
    // What the user is typing may not be a number yet; the limit then stays.
    std::string text = dialog.Text(control);
    if (text.size() > 31)
        text.resize(31);
    double value = 0.0;
    // The bound of 1e30 lies well inside the range of float, so the narrowing stays finite.
    if (ParseRealPrefix(text, value) && std::isfinite(value) && std::fabs(value) < 1e30)
        limit = static_cast<float>(value);
}

void TemperatureWindow::WriteLabels(platform::Dialog& dialog) {
    constexpr int labels[] = {TemperatureLabel20, TemperatureLabel40, TemperatureLabel60,
                              TemperatureLabel80};
    // Label i stands at 20 % times i + 1: limits of 0 and 300 give 60, 120, 180 and 240.
    for (int i = 0; i < 4; ++i)
        WriteFieldFormatted(dialog, labels[i], "%-8.2f",
                            double{tmin_} + (double{tmax_} - tmin_) * 0.2 * (i + 1));
}

void TemperatureWindow::OnCommand(platform::Dialog& dialog, int control, int) {
    if (control == TemperatureMax)
        ReadLimit(dialog, control, tmax_);
    else if (control == TemperatureMin)
        ReadLimit(dialog, control, tmin_);
    else
        return;
    WriteLabels(dialog);
}

void TemperatureWindow::OnTimer(platform::Dialog& dialog, int timer) {
    if (timer == kTemperatureTimer)
        Update(dialog);
}

void TemperatureWindow::Update(platform::Dialog& dialog) {
    const float kelvin = ReadTemperature(daq_, &thermometer_);
    // Minimised, the column is left alone and the number goes into the caption as well; level_
    // keeps its old value until the first tick after restoring, and OnRestore puts the plain title
    // back.
    if (dialog.IsMinimised()) {
        char text[64];
        std::snprintf(text, sizeof text, "%8.2f", static_cast<double>(kelvin));
        dialog.SetText(TemperatureText999, text);
        dialog.SetCaption(std::string(text) + "\u00B0K");
        return;
    }
    level_ = ColumnLevel(column_, kelvin, tmin_, tmax_);
    dialog.RepaintControl(TemperatureColumn);
    dialog.SetText(TemperatureText999, TemperatureText(kelvin));
}

void TemperatureWindow::OnClose(platform::Dialog& dialog) {
    // The dialog object stays until the next toggle: its handler may be
    // the one running now.
    checked_ = false;
    dialog.KillTimer(kTemperatureTimer);
    dialog.EndDialog(0);
}

} // namespace quorbit::thermo
