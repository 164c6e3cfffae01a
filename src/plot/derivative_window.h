// The derivative windows dY/dX (X) and dY/dX (Y) (template 140, sizeable):
// the numerical derivative of every curve of the picture, against x or
// against y, drawn by the plot renderer into the whole client area. Each
// window recomputes its set on every refresh, so it always shows the
// derivative of the current picture with the current Math settings; the
// set keeps its last contents when the window closes, which the derivative
// commands of the Math menu rely on.
#pragma once

#include <functional>
#include <memory>

#include "curves/curve_store.h"
#include "math/math_settings.h"
#include "math/point_transforms.h"
#include "platform/dialog.h"
#include "plot/renderer.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int kDerivativeTemplate = 140;
constexpr int kDerivativePlotControl = 100; // the plot, filling the window

class DerivativeWindow final : public platform::DialogProcedure {
public:
    // `source` is CurrentPicture, `set` DerivativeXPicture or
    // DerivativeYPicture; `plotSettings` gives what the renderer reads at
    // each paint. All must outlive the window.
    DerivativeWindow(Ui& ui, DerivativeKind kind, const CurveSet& source, CurveSet& set,
                     const MathSettings& settings, std::function<PlotSettings()> plotSettings,
                     std::function<void()> checkChanged);

    // Commands 180 and 181: closes the open window, or opens it (computing
    // the derivative) and sets the check mark.
    void Toggle();
    bool Checked() const { return checked_; }
    platform::Dialog* Window() const { return checked_ ? window_.get() : nullptr; }
    DerivativeKind Kind() const { return kind_; }
    // "Derivative dY/dX (X)" or "Derivative dY/dX (Y)".
    const char* Caption() const;

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;
    void OnClose(platform::Dialog& dialog) override { Close(dialog); }
    void OnRefresh(platform::Dialog& dialog) override;
    void OnActivate(platform::Dialog& dialog, bool active) override {
        SetActiveModelessDialog(ui_, dialog.Handle(), active);
    }

    // What the plot control shows: the set, drawn by the renderer on white.
    void Paint(platform::Canvas& canvas, const platform::Rect& client);

private:
    void Close(platform::Dialog& dialog);

    Ui& ui_;
    DerivativeKind kind_;
    const CurveSet& source_;
    CurveSet& set_;
    const MathSettings& settings_;
    std::function<PlotSettings()> plotSettings_;
    std::function<void()> checkChanged_;
    std::unique_ptr<platform::Dialog> window_;
    bool checked_ = false;
};

} // namespace quorbit
