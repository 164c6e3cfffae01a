// The commands of the Math menu (and Options > Math) as the main window's
// dispatcher runs them. Each returns 1 when it changed the picture and the
// dispatcher is to redraw every view, 0 when it stopped or changed nothing
// to redraw, -1 when memory was refused on the way (the picture as it was).
//
// A command that asks for its parameter first runs its table dialog through
// `runTableDialog`; the part after the dialog said OK is a function of its
// own (ApplySmooth ...), so it can also run on values set by other means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "curves/curve_store.h"
#include "curves/pictures.h"
#include "math/math_settings.h"
#include "math/point_transforms.h"
#include "settings/setting_table.h"
#include "shell/ui.h"

namespace quorbit {

// The plot's scaling state that the math commands change: automatic
// scaling, and the fixed view range used while it is off.
struct PlotScaling {
    bool& autoScale;
    float& fixedMinX;
    float& fixedMaxX;
    float& fixedMinY;
    float& fixedMaxY;
};

// What the math commands work on, and the services of other parts of the
// program they call. The undo snapshot is TakeUndoSnapshot on `pictures`.
struct MathContext {
    Ui& ui;
    Pictures& pictures;
    MathSettings& settings;
    MathSettingTables& tables;
    PlotScaling scaling;

    // RunTableDialog with the template number and the table: 1 when the
    // user pressed OK and the values were applied, 0 Cancel, -1 when the
    // dialog could not be created. When empty every dialog counts as
    // cancelled.
    std::function<int(int templateNumber, SettingTable& table)> runTableDialog;
    // Picks the reference curve of Relative to Curve: the index chosen, or
    // -1. When empty, the Choose Curve dialog (template 168) on the picture.
    std::function<int()> chooseCurve;
    // Toggles the derivative window of the kind (commands 180, 181): opening
    // it fills its set by ComputeDerivative, closing it leaves the set as it
    // was. When empty the derivative commands compute the set themselves,
    // as opening a closed window would.
    std::function<void(DerivativeKind)> toggleDerivativeWindow;
};

// Command 101 "&Smooth": dialog 1553, then ApplySmooth.
int SmoothCommand(MathContext& ctx);
// Command 100 "&Filter": dialog 1555, then ApplyFilter.
int FilterCommand(MathContext& ctx);
// Command 184 "Skip Extra Points": dialog 1554, then ApplySkipExtraPoints.
int SkipExtraPointsCommand(MathContext& ctx);

// After OK: the undo snapshot, then every curve in order with the current
// setting. A curve whose working memory is refused stays as it was.
int ApplySmooth(MathContext& ctx);
int ApplyFilter(MathContext& ctx);
// Also reports each curve's counts in a "Skip Results" box.
int ApplySkipExtraPoints(MathContext& ctx);

// Command 216 "S&hift": snapshot, dialog 201 (values starting at 0 every
// time; Cancel keeps them 0), then the shift. Command 217 "S&cale": the same
// with dialog 1552 and factors starting at 1.
int ShiftCommand(MathContext& ctx);
int ScaleCommand(MathContext& ctx);

// Command 144 "X <--> Y": also exchanges the fixed view range's x and y
// limits while automatic scaling is off, so a zoomed view stays on the same
// data. No snapshot.
int ExchangeAxesCommand(MathContext& ctx);
// Command 156 "First pt <--> Last pt". No snapshot.
int ReversePointsCommand(MathContext& ctx);

// Commands 204 "(Y-Ymin) / Ymin" and 205 "(Y-Ymin) / Ymax". A curve whose
// divisor is 0 stops the command with a message and exchanges the picture
// with the undo set, so the picture is again the one from before the command
// (which the screen still shows: the result is 0 and nothing is redrawn);
// the undo set then holds the partly processed picture.
int NormaliseCommand(MathContext& ctx, NormaliseKind kind);

// Command 158 "Relative to Curve": the warnings, the choice of the reference
// curve, the snapshot, then every other curve plotted against it.
int RelativeToCurveCommand(MathContext& ctx);

// Commands 145 "Derivative dY/dX (X)" and 183 "Derivative dY/dX (Y)": the
// snapshot, then the picture is replaced by the curves of the derivative set
// of that kind, as the derivative window sees them.
int DerivativeCommand(MathContext& ctx, DerivativeKind kind);

// Command 139 "&Math": the Math Setup dialog (template 151). Nothing is
// redrawn; the derivative windows use the new values at their next refresh.
int MathSetupCommand(MathContext& ctx);

// Command 110 "Resistance && Ic": the text the new "Calculated Curve Params"
// window shows in its control 1105.
std::string ResistanceIcText(const MathContext& ctx);

} // namespace quorbit
