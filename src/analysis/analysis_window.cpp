/*
 * Runs the modeless window that analyses the current picture and lists the outcome as text.
 * Controls are read into the shared settings, the settings become options, and the report of the
 * run fills the listing. The kind of analysis is held apart from the settings, because the picture
 * may impose one that the user never picked. Adding curves runs the analysis afresh and then
 * changes the picture, its comment and whatever the callbacks keep.
 */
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

// %G writes at most six significant digits, so 2e-6 shows as 2E-06 and any float fits the buffer.
void WriteNumber(platform::Dialog& dialog, int control, float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%G", static_cast<double>(value));
    dialog.SetText(control, text);
}

} // namespace

// The context is the window's own, but its reference members still point at the caller's objects,
// which must outlive the procedure.
AnalysisWindowProcedure::AnalysisWindowProcedure(AnalysisWindowContext context)
    : ctx_(std::move(context)) {}

bool AnalysisWindowProcedure::OnInit(platform::Dialog& dialog, std::intptr_t) {
    // Kept beside kind_ so that OnRefresh can tell a picture of a new kind from one more of the
    // same.
    pictureKind_ = KindOfGraph(ctx_.pictures.CurrentPicture.info.graphName.view());
    kind_ = pictureKind_.value_or(ctx_.settings.kind == 1 ? AnalysisKind::Fraunhofer
                                                          : AnalysisKind::Iv);
    // Needs kind_ settled above, since ShowKind checks the radio button from it.
    WriteControls(dialog);
    // The table of results lines up in a fixed-width font.
    dialog.SetControlFont(kAnalysisResults, platform::DialogFont{"Monospace", 9, 400});
    Analyse(dialog);
    CenterOverWindow(ctx_.ui.host, dialog.Handle(), ctx_.ui.mainWindow);
    return true;
}

void AnalysisWindowProcedure::WriteControls(platform::Dialog& dialog) {
    const AnalysisSettings& s = ctx_.settings;
    ShowKind(dialog);
    dialog.SetCheck(kAnalysisThreshold, s.criterion == 0);
    dialog.SetCheck(kAnalysisDvDi, s.criterion == 1);
    dialog.SetCheck(kAnalysisJump, s.criterion == 2);
    dialog.SetCheck(kAnalysisRsjFit, s.rsjFit != 0);
    dialog.SetCheck(kAnalysisAddProfile, s.addProfile != 0);
    // Shows the stored value: a 0 stays 0 here, although the run then uses the Ic(H) criterion.
    WriteNumber(dialog, kAnalysisThresholdVolts, s.threshold);
    WriteNumber(dialog, kAnalysisJumpFraction, s.jumpFraction);
    WriteNumber(dialog, kAnalysisRnFromIc, s.rnFromIc);
    WriteNumber(dialog, kAnalysisFieldCalibration, s.fieldCalibration);
    WriteNumber(dialog, kAnalysisFieldFrom, s.fieldFrom);
    WriteNumber(dialog, kAnalysisFieldTo, s.fieldTo);
}

void AnalysisWindowProcedure::ShowKind(platform::Dialog& dialog) {
    dialog.SetCheck(kAnalysisIv, kind_ == AnalysisKind::Iv);
    dialog.SetCheck(kAnalysisFraunhofer, kind_ == AnalysisKind::Fraunhofer);
}

// Returns false at the first field that is not a number in its range, with settings and kind_
// untouched; callers then skip the analysis.
bool AnalysisWindowProcedure::ReadControls(platform::Dialog& dialog) {
    platform::Host& host = ctx_.ui.host;
    // Every field first, so that a bad one leaves the settings as they were.
    const struct {
        int control;
        double low, high;
    } fields[] = {{kAnalysisThresholdVolts, 0.0, 1e10}, {kAnalysisJumpFraction, 0.0, 1.0},
                  {kAnalysisRnFromIc, 0.0, 1e6},        {kAnalysisFieldCalibration, 0.0, 1e10},
                  {kAnalysisFieldFrom, -1e10, 1e10},    {kAnalysisFieldTo, -1e10, 1e10}};
    // Filled in the order of the fields table, from values[0], the threshold, to values[5], the
    // upper field; a new field needs its place in both and in the loop's count.
    double values[6];
    for (int i = 0; i < 6; ++i)
        if (!ReadRealFieldInRange(host, dialog, fields[i].control, values[i], fields[i].low,
                                  fields[i].high))
            return false;
    // The kind is kept only when the user picks one (OnCommand).
    kind_ = dialog.CheckState(kAnalysisFraunhofer) ? AnalysisKind::Fraunhofer : AnalysisKind::Iv;
    AnalysisSettings& s = ctx_.settings;
    s.criterion = dialog.CheckState(kAnalysisDvDi) ? 1 : (dialog.CheckState(kAnalysisJump) ? 2 : 0);
    s.rsjFit = dialog.CheckState(kAnalysisRsjFit) ? 1 : 0;
    s.addProfile = dialog.CheckState(kAnalysisAddProfile) ? 1 : 0;
    s.threshold = static_cast<float>(values[0]);
    s.jumpFraction = static_cast<float>(values[1]);
    s.rnFromIc = static_cast<float>(values[2]);
    s.fieldCalibration = static_cast<float>(values[3]);
    s.fieldFrom = static_cast<float>(values[4]);
    s.fieldTo = static_cast<float>(values[5]);
    return true;
}

void AnalysisWindowProcedure::Analyse(platform::Dialog& dialog) {
    // The criterion is a reference, so each run takes the value in force at that moment.
    AnalysisOptions options = MakeAnalysisOptions(ctx_.settings, ctx_.icHCriterion);
    // Replaces the kind from the settings, which can differ when the graph name chose it.
    options.kind = kind_;
    listing_ = ReportText(AnalysePicture(ctx_.pictures.CurrentPicture, options), options);
    dialog.SetText(kAnalysisResults, listing_);
}

// Nothing in the picture changes until the snapshot is taken, and the comment grows only after the
// curves are in.
void AnalysisWindowProcedure::AddCurvesToPicture(platform::Dialog& dialog) {
    CurveSet& picture = ctx_.pictures.CurrentPicture;
    AnalysisOptions options = MakeAnalysisOptions(ctx_.settings, ctx_.icHCriterion);
    options.kind = kind_;
    // Analysed before the curves are added, so the results handed on below describe the picture
    // without its new fits.
    const auto results = AnalysePicture(picture, options);
    const auto curves = FittedCurves(picture, results, ctx_.settings.addProfile != 0);
    if (curves.empty()) {
        ShowMessage(ctx_.ui.host, dialog.Handle(), "No curve could be analysed: nothing to add.",
                    "Analysis", mb::Ok | mb::IconAsterisk);
        return;
    }
    // Comes after the check for an empty list, so that no snapshot is taken when there is nothing
    // to add; 0 ends the command with the picture unchanged.
    if (TakeUndoSnapshot(ctx_.ui, ctx_.pictures) == 0)
        return;
    if (AddCurves(picture, curves) < 0) {
        ShowMessage(ctx_.ui.host, dialog.Handle(), "Not enough memory for the fitted curves.",
                    "Analysis", mb::Ok | mb::IconHand);
        return;
    }
    const int left = AppendToComment(picture.info, CommentLines(results));
    // Lines left out do not undo the addition: the curves stay and both callbacks still run.
    if (left > 0)
        ShowMessage(ctx_.ui.host, dialog.Handle(),
                    "The comment is full: " + std::to_string(left) +
                        " result line(s) were not added to it.",
                    "Analysis", mb::Ok | mb::IconAsterisk);
    // Either callback may be empty, and calling an empty std::function throws.
    if (ctx_.pictureChanged)
        ctx_.pictureChanged();
    if (ctx_.resultsAdded)
        ctx_.resultsAdded(results);
}

// Only clicks act, so text typed into a field has no effect until a button, radio button or check
// box is clicked.
void AnalysisWindowProcedure::OnCommand(platform::Dialog& dialog, int control, int notification) {
    if (notification != platform::notify::Clicked)
        return;
    switch (control) {
    case platform::IdCancel:
        OnClose(dialog);
        return;
    case kAnalysisIv:
    case kAnalysisFraunhofer:
        if (ReadControls(dialog)) {
            // The one place where the window stores the kind; the other commands analyse with
            // kind_ and leave the stored kind alone.
            ctx_.settings.kind = kind_ == AnalysisKind::Fraunhofer ? 1 : 0;
            Analyse(dialog);
        }
        return;
    case kAnalysisThreshold:
    case kAnalysisDvDi:
    case kAnalysisJump:
    case kAnalysisRsjFit:
    case kAnalysisAddProfile:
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

// Leaves the fields unread, so the run uses the settings as last accepted.
void AnalysisWindowProcedure::OnRefresh(platform::Dialog& dialog) {
    // A picture of another kind than the last one (a file opened, a new
    // measurement) brings its own kind; the same kind keeps the user's pick.
    const auto asked = KindOfGraph(ctx_.pictures.CurrentPicture.info.graphName.view());
    // If an I-V picture is shown and the user picks Ic(H), a second I-V picture keeps Ic(H). A
    // picture that does not tell also keeps it but empties pictureKind_, so the next I-V picture
    // counts as a change and switches back to I-V.
    if (asked && asked != pictureKind_) {
        kind_ = *asked;
        ShowKind(dialog);
    }
    pictureKind_ = asked;
    Analyse(dialog);
}

// Only marks the window closed and ends the dialog; both objects stay in AnalysisWindow until the
// next opening replaces them.
void AnalysisWindowProcedure::OnClose(platform::Dialog& dialog) {
    closed_ = true;
    dialog.EndDialog(0);
}

bool OpenAnalysisWindow(AnalysisWindow& window, const AnalysisWindowContext& context) {
    if (window.Open()) {
        window.procedure->OnRefresh(*window.dialog);
        return true;
    }
    // The old dialog was created with a reference to the old procedure, so it has to go before
    // that procedure is replaced below.
    window.dialog.reset();
    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(kAnalysisTemplate);
    if (tmpl == nullptr)
        return false;
    window.procedure = std::make_unique<AnalysisWindowProcedure>(context);
    window.dialog =
        context.ui.host.CreateModelessDialog(*tmpl, context.ui.mainWindow, *window.procedure, 0);
    // On failure the procedure remains without a dialog; Open() is then false and the next call
    // tries again.
    return window.dialog != nullptr;
}

} // namespace quorbit::analysis
