#include "math/math_commands.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "curves/choose_curve.h"
#include "curves/undo.h"
#include "math/resistance_ic.h"
#include "math/smooth_filter.h"
#include "platform/host.h"
#include "shell/message.h"

namespace quorbit {

namespace {

namespace mb = platform::mb;

int Snapshot(MathContext& ctx) {
    return TakeUndoSnapshot(ctx.ui, ctx.pictures);
}

int RunDialog(MathContext& ctx, int templateNumber, SettingTable& table) {
    return ctx.runTableDialog ? ctx.runTableDialog(templateNumber, table) : 0;
}

void ShowError(MathContext& ctx, const char* text, const char* title) {
    ShowMessage(ctx.ui.host, ctx.ui.mainWindow, text, title, mb::Ok | mb::IconHand);
}

template <class F>
int DialogThen(MathContext& ctx, int templateNumber, SettingTable& table, F apply) {
    if (RunDialog(ctx, templateNumber, table) != 1)
        return 0;
    return apply(ctx);
}

} // namespace

int SmoothCommand(MathContext& ctx) {
    return DialogThen(ctx, kSmoothTemplate, ctx.tables.smoothing, ApplySmooth);
}

int FilterCommand(MathContext& ctx) {
    return DialogThen(ctx, kFilterTemplate, ctx.tables.filter, ApplyFilter);
}

int SkipExtraPointsCommand(MathContext& ctx) {
    return DialogThen(ctx, kSkipExtraPointsTemplate, ctx.tables.skipExtraPoints,
                      ApplySkipExtraPoints);
}

int ApplySmooth(MathContext& ctx) {
    if (Snapshot(ctx) == 0)
        return 0;
    CurveSet& picture = ctx.pictures.CurrentPicture;
    for (std::size_t i = 0; i < picture.count; ++i)
        SmoothCurve(picture.curves[i], ctx.settings.smoothParameter);
    return 1;
}

int ApplyFilter(MathContext& ctx) {
    if (Snapshot(ctx) == 0)
        return 0;
    CurveSet& picture = ctx.pictures.CurrentPicture;
    for (std::size_t i = 0; i < picture.count; ++i)
        FilterCurve(picture.curves[i], ctx.settings.filterParameter);
    return 1;
}

int ApplySkipExtraPoints(MathContext& ctx) {
    if (Snapshot(ctx) == 0)
        return 0;
    CurveSet& picture = ctx.pictures.CurrentPicture;
    // One report for the whole picture: a family of 32 curves would
    // otherwise ask for 32 clicks.
    int before = 0, after = 0;
    int thinned = 0;
    for (std::size_t i = 0; i < picture.count; ++i) {
        Curve& curve = picture.curves[i];
        const int count = curve.count;
        const int left = SkipExtraPoints(curve, ctx.settings.sepCriticalAngle);
        if (left < 0)
            continue; // nothing was thinned, so there is nothing to report
        before += count;
        after += left;
        ++thinned;
    }
    if (thinned > 0) {
        std::string text = SkipReportText(before, after);
        if (thinned > 1)
            text += "\n(" + std::to_string(thinned) + " curves)";
        ShowMessage(ctx.ui.host, ctx.ui.mainWindow, text, "Skip Results",
                    mb::Ok | mb::IconAsterisk);
    }
    return 1;
}

int ShiftCommand(MathContext& ctx) {
    if (Snapshot(ctx) == 0)
        return 0;
    ShiftValues values;
    SettingTable table = MakeShiftTable(values);
    RunDialog(ctx, kShiftTemplate, table);
    ShiftPicture(ctx.pictures.CurrentPicture, values);
    return 1;
}

int ScaleCommand(MathContext& ctx) {
    if (Snapshot(ctx) == 0)
        return 0;
    ScaleValues values;
    SettingTable table = MakeScaleTable(values);
    RunDialog(ctx, kScaleTemplate, table);
    ScalePicture(ctx.pictures.CurrentPicture, values);
    return 1;
}

int ExchangeAxesCommand(MathContext& ctx) {
    PlotScaling& s = ctx.scaling;
    if (!s.autoScale) {
        std::swap(s.fixedMinX, s.fixedMinY);
        std::swap(s.fixedMaxX, s.fixedMaxY);
    }
    ExchangeAxes(ctx.pictures.CurrentPicture);
    return 1;
}

int ReversePointsCommand(MathContext& ctx) {
    ReversePoints(ctx.pictures.CurrentPicture);
    return 1;
}

int NormaliseCommand(MathContext& ctx, NormaliseKind kind) {
    if (Snapshot(ctx) == 0)
        return 0;
    CurveSet& picture = ctx.pictures.CurrentPicture;
    for (std::size_t i = 0; i < picture.count; ++i) {
        if (NormaliseCurve(picture.curves[i], kind))
            continue;
        if (kind == NormaliseKind::ByYmin)
            ShowError(ctx, "Can not calculate DeltaY/Ymin\nsince Ymin=0", "Error in DeltaY/Ymin");
        else
            ShowError(ctx, "Can not calculate DeltaY/Ymin\nsince Ymax=0", "Error in DeltaY/Ymax");
        // The curves done so far are changed already; the snapshot holds
        // the picture from before the command.
        SwapWithUndo(ctx.pictures);
        return 0;
    }
    picture.info.yUnit.Assign("%");
    ctx.scaling.autoScale = true;
    return 1;
}

int RelativeToCurveCommand(MathContext& ctx) {
    CurveSet& picture = ctx.pictures.CurrentPicture;
    if (picture.count < 2) {
        ShowError(ctx, "Not applicable to 0 or 1 curve", "Error");
        return 0;
    }
    // The curves are compared point by point with the reference, so
    // unequal counts or X values make the result doubtful; each problem is
    // told once, in one box, before the choice of the reference.
    const std::uint16_t n = picture.curves[0].count;
    bool differentCounts = false, differentX = false;
    const Curve& first = picture.curves[0];
    for (std::size_t k = 1; k < picture.count; ++k) {
        const Curve& curve = picture.curves[k];
        differentCounts = differentCounts || curve.count != n;
        const std::size_t m = std::min<std::size_t>(n, curve.count);
        for (std::size_t j = 0; j < m && !differentX; ++j)
            differentX = curve.points[j].x != first.points[j].x;
    }
    if (differentCounts || differentX) {
        std::string text;
        if (differentCounts)
            text = "Curves have a different number of points";
        if (differentX)
            text += std::string(text.empty() ? "" : "\n") + "Curves have a different X coords";
        ShowError(ctx, text.c_str(), "Error");
    }
    const int chosen = ctx.chooseCurve ? ctx.chooseCurve() : RunChooseCurve(ctx.ui, picture, 0);
    // The dialog may have reordered or deleted curves; only a curve that
    // exists now can be the reference.
    if (chosen < 0 || chosen >= picture.count)
        return 0;
    if (Snapshot(ctx) == 0)
        return 0;
    PlotAgainstCurve(picture, static_cast<std::uint16_t>(chosen), n);
    return 1;
}

int DerivativeCommand(MathContext& ctx, DerivativeKind kind) {
    if (Snapshot(ctx) == 0)
        return 0;
    CurveSet& derivative = kind == DerivativeKind::X ? ctx.pictures.DerivativeXPicture
                                                     : ctx.pictures.DerivativeYPicture;
    if (ctx.toggleDerivativeWindow)
        ctx.toggleDerivativeWindow(kind);
    else
        ComputeDerivative(ctx.ui, ctx.pictures.CurrentPicture, ctx.settings, kind, derivative);
    const int copied = CopyDerivativeIntoPicture(derivative, ctx.pictures.CurrentPicture);
    if (ctx.toggleDerivativeWindow)
        ctx.toggleDerivativeWindow(kind);
    return copied == 1 ? 1 : -1;
}

int MathSetupCommand(MathContext& ctx) {
    RunDialog(ctx, kMathSetupTemplate, ctx.tables.mathSetup);
    return 0;
}

std::string ResistanceIcText(const MathContext& ctx) {
    return ResistanceIcListing(ctx.pictures.CurrentPicture, ctx.settings.icCriterion);
}

} // namespace quorbit
