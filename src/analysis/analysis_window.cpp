#include "analysis/analysis_window.h"

#include <cstdio>
#include <utility>

#include "curves/undo.h"
#include "platform/host.h"
#include "resources/dialog_templates.h"
#include "shell/field_helpers.h"
#include "shell/message.h"

namespace quorbit::analysis {

namespace {

namespace mb = platform::mb;

void WriteNumber(platform::Dialog& dialog, int control, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%G", static_cast<double>(value));
    dialog.SetText(control, text);
}

} // namespace

AnalysisWindowProcedure::AnalysisWindowProcedure(AnalysisWindowContext context)
    : ctx_(std::move(context)) {}

bool AnalysisWindowProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    WriteControls(dialog);
    // The table of results lines up in a fixed-width font.
    dialog.SetControlFont(kAnalysisResults, platform::DialogFont{"Monospace", 9, 400});
    Analyse(dialog);
    CenterOverWindow(ctx_.ui.host, dialog.Handle(), ctx_.ui.mainWindow);
    return true;
}

void AnalysisWindowProcedure::WriteControls(platform::Dialog& dialog) {
    const AnalysisSettings& s = ctx_.settings;
    dialog.SetCheck(kAnalysisIv, s.kind == 0);
    dialog.SetCheck(kAnalysisFraunhofer, s.kind == 1);
    dialog.SetCheck(kAnalysisThreshold, s.criterion == 0);
    dialog.SetCheck(kAnalysisDvDi, s.criterion == 1);
    dialog.SetCheck(kAnalysisJump, s.criterion == 2);
    dialog.SetCheck(kAnalysisRsjFit, s.rsjFit != 0);
    WriteNumber(dialog, kAnalysisThresholdVolts, s.threshold);
    WriteNumber(dialog, kAnalysisJumpFraction, s.jumpFraction);
    WriteNumber(dialog, kAnalysisRnFromIc, s.rnFromIc);
    WriteNumber(dialog, kAnalysisFieldCalibration, s.fieldCalibration);
    WriteNumber(dialog, kAnalysisFieldFrom, s.fieldFrom);
    WriteNumber(dialog, kAnalysisFieldTo, s.fieldTo);
}

bool AnalysisWindowProcedure::ReadControls(platform::Dialog& dialog) {
    platform::Host& host = ctx_.ui.host;
    // Every field first, so that a bad one leaves the settings as they were.
    const struct {
        int control;
        double low, high;
    } fields[] = {{kAnalysisThresholdVolts, 0.0, 1e10}, {kAnalysisJumpFraction, 0.0, 1.0},
                  {kAnalysisRnFromIc, 0.0, 1e6},        {kAnalysisFieldCalibration, 0.0, 1e10},
                  {kAnalysisFieldFrom, -1e10, 1e10},    {kAnalysisFieldTo, -1e10, 1e10}};
    double values[6];
    for (int i = 0; i < 6; ++i)
        if (!ReadRealFieldInRange(host, dialog, fields[i].control, values[i], fields[i].low,
                                  fields[i].high))
            return false;
    AnalysisSettings& s = ctx_.settings;
    s.kind = dialog.CheckState(kAnalysisFraunhofer) ? 1 : 0;
    s.criterion = dialog.CheckState(kAnalysisDvDi) ? 1 : (dialog.CheckState(kAnalysisJump) ? 2 : 0);
    s.rsjFit = dialog.CheckState(kAnalysisRsjFit) ? 1 : 0;
    s.threshold = static_cast<float>(values[0]);
    s.jumpFraction = static_cast<float>(values[1]);
    s.rnFromIc = static_cast<float>(values[2]);
    s.fieldCalibration = static_cast<float>(values[3]);
    s.fieldFrom = static_cast<float>(values[4]);
    s.fieldTo = static_cast<float>(values[5]);
    return true;
}

void AnalysisWindowProcedure::Analyse(platform::Dialog& dialog) {
    const AnalysisOptions options = MakeAnalysisOptions(ctx_.settings, ctx_.icHCriterion);
    listing_ = ReportText(AnalysePicture(ctx_.pictures.CurrentPicture, options), options);
    dialog.SetText(kAnalysisResults, listing_);
}

void AnalysisWindowProcedure::AddCurvesToPicture(platform::Dialog& dialog) {
    CurveSet& picture = ctx_.pictures.CurrentPicture;
    const AnalysisOptions options = MakeAnalysisOptions(ctx_.settings, ctx_.icHCriterion);
    const auto results = AnalysePicture(picture, options);
    const auto curves = FittedCurves(picture, results);
    if (curves.empty()) {
        ShowMessage(ctx_.ui.host, dialog.Handle(), "No curve could be analysed: nothing to add.",
                    "Analysis", mb::Ok | mb::IconAsterisk);
        return;
    }
    if (TakeUndoSnapshot(ctx_.ui, ctx_.pictures) == 0)
        return;
    if (AddCurves(picture, curves) < 0) {
        ShowMessage(ctx_.ui.host, dialog.Handle(), "Not enough memory for the fitted curves.",
                    "Analysis", mb::Ok | mb::IconHand);
        return;
    }
    const int left = AppendToComment(picture.info, CommentLines(results));
    if (left > 0)
        ShowMessage(ctx_.ui.host, dialog.Handle(),
                    "The comment is full: " + std::to_string(left) +
                        " result line(s) were not added to it.",
                    "Analysis", mb::Ok | mb::IconAsterisk);
    if (ctx_.pictureChanged)
        ctx_.pictureChanged();
    if (ctx_.resultsAdded)
        ctx_.resultsAdded(results);
}

void AnalysisWindowProcedure::OnCommand(platform::Dialog& dialog, int control, int notification) {
    if (notification != platform::notify::Clicked)
        return;
    switch (control) {
    case platform::IdCancel:
        OnClose(dialog);
        return;
    case kAnalysisIv:
    case kAnalysisFraunhofer:
    case kAnalysisThreshold:
    case kAnalysisDvDi:
    case kAnalysisJump:
    case kAnalysisRsjFit:
    case kAnalysisRun:
        if (ReadControls(dialog))
            Analyse(dialog);
        return;
    case kAnalysisAddCurves:
        if (ReadControls(dialog))
            AddCurvesToPicture(dialog);
        return;
    default:
        return;
    }
}

void AnalysisWindowProcedure::OnRefresh(platform::Dialog& dialog) {
    Analyse(dialog);
}

void AnalysisWindowProcedure::OnClose(platform::Dialog& dialog) {
    closed_ = true;
    dialog.EndDialog(0);
}

bool OpenAnalysisWindow(AnalysisWindow& window, const AnalysisWindowContext& context) {
    if (window.Open()) {
        window.procedure->OnRefresh(*window.dialog);
        return true;
    }
    window.dialog.reset();
    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(kAnalysisTemplate);
    if (tmpl == nullptr)
        return false;
    window.procedure = std::make_unique<AnalysisWindowProcedure>(context);
    window.dialog =
        context.ui.host.CreateModelessDialog(*tmpl, context.ui.mainWindow, *window.procedure, 0);
    return window.dialog != nullptr;
}

} // namespace quorbit::analysis
