// The "Calculated Curve Params" window of command 110 "Resistance && Ic": a
// modeless window (template 158) owned by the main window that lists Rn and
// Ic of every curve as they were when it opened. Each use opens a window of
// its own; nothing keeps track of them but their owner.
#pragma once

#include <memory>
#include <string>

#include "math/math_commands.h"
#include "platform/dialog.h"
#include "platform/host.h"

namespace quorbit {

constexpr int kCalculatedParamsTemplate = 158;
constexpr int kCalculatedParamsList = 1105; // read-only, one line per curve

// Handles the initialisation (the listing goes into control 1105, then the
// window is centred over its owner) and the close box (the window closes);
// nothing else.
class CalculatedCurveParamsProcedure final : public platform::DialogProcedure {
public:
    CalculatedCurveParamsProcedure(platform::Host& host, platform::WindowHandle owner,
                                   std::string listing);

    bool OnInit(platform::Dialog& dialog, std::intptr_t param) override;
    void OnClose(platform::Dialog& dialog) override;
    // "&Close" and Escape close the window as its close box does.
    void OnCommand(platform::Dialog& dialog, int control, int notification) override;

    // The user closed the window; its owner may let it go.
    bool Closed() const { return closed_; }

private:
    platform::Host& host_;
    platform::WindowHandle owner_;
    std::string listing_;
    bool closed_ = false;
};

struct CalculatedCurveParamsWindow {
    std::unique_ptr<CalculatedCurveParamsProcedure> procedure;
    std::unique_ptr<platform::Dialog> dialog; // null when it could not be created
};

// Opens a new window over the current picture with the "Ic_Criterion" now
// in force, owned by the main window. The procedure must outlive the dialog.
CalculatedCurveParamsWindow CreateCalculatedCurveParamsWindow(MathContext& ctx);

} // namespace quorbit
