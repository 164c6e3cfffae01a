/*
 * Runs a tool window that derives one curve set from another and draws the result. Opening it goes
 * through OnInit, which installs the painter and computes the set by calling OnRefresh; later
 * refreshes repeat the computation, while Paint just draws what the set holds. The close box,
 * Escape and the menu command share Close.
 */
#include "plot/derivative_window.h"

#include "resources/dialog_templates.h"
#include "shell/tool_window.h"

namespace quorbit {

DerivativeWindow::DerivativeWindow(Ui& ui, DerivativeKind kind, const CurveSet& source,
                                   CurveSet& set, const MathSettings& settings,
                                   std::function<PlotSettings()> plotSettings,
                                   std::function<void()> checkChanged)
    : ui_(ui), kind_(kind), source_(source), set_(set), settings_(settings),
      plotSettings_(std::move(plotSettings)), checkChanged_(std::move(checkChanged)) {}

const char* DerivativeWindow::Caption() const {
    return kind_ == DerivativeKind::X ? "Derivative dY/dX (X)" : "Derivative dY/dX (Y)";
}

void DerivativeWindow::Toggle() {
    ToggleToolWindow(ui_, resources::FindDialogTemplate(kDerivativeTemplate), *this, window_,
                     checked_, [this](platform::Dialog& w) { Close(w); });
}

bool DerivativeWindow::OnInit(platform::Dialog& dialog, std::intptr_t) {
    dialog.SetCaption(Caption());
    // The painter captures this object, which therefore has to outlive the dialog.
    dialog.SetControlPainter(
        kDerivativePlotControl,
        [this](platform::Canvas& canvas, const platform::Rect& client) { Paint(canvas, client); });
    OnRefresh(dialog);
    return true;
}

void DerivativeWindow::OnCommand(platform::Dialog& dialog, int control, int notification) {
    // Escape closes the window as its close box does.
    if (control == platform::IdCancel && notification == platform::notify::Clicked)
        Close(dialog);
}

void DerivativeWindow::OnRefresh(platform::Dialog& dialog) {
    // The set is recomputed before the repaint is requested, so the next paint shows the new
    // values.
    ComputeDerivative(ui_, source_, settings_, kind_, set_);
    dialog.RepaintControl(kDerivativePlotControl);
}

void DerivativeWindow::Paint(platform::Canvas& canvas, const platform::Rect& client) {
    canvas.FillRect(client, platform::Rgb(255, 255, 255));
    // Calling an empty std::function would throw; the window then stays white.
    if (!plotSettings_)
        return;
    // The derivative windows scale to their own data and leave the main
    // window's PlotView alone: the renderer sees to both for this target.
    PlotView unused;
    DrawPicture(PlotTarget::DerivativeWindow, canvas, set_, plotSettings_(), unused);
}

void DerivativeWindow::Close(platform::Dialog& dialog) {
    // Cleared before the owner is told, so that its callback already sees Checked() false and
    // Window() null.
    checked_ = false;
    dialog.EndDialog(0);
    if (checkChanged_)
        checkChanged_();
}

} // namespace quorbit
