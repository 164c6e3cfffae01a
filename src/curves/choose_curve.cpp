#include "curves/choose_curve.h"

#include <cstdio>
#include <string_view>

#include "curves/undo.h"
#include "shell/error_report.h"
#include "shell/message.h"

namespace quorbit {

namespace notify = platform::notify;

namespace {

// Edit texts are read into a buffer of 256 characters, of which a curve
// name keeps 127.
constexpr std::size_t CommentReadLimit = 255;

// The format is the label's own text, so it is filled by hand instead of
// going to printf: its first "%u" takes the number, "%%" is a percent sign,
// anything else stays as it stands.
std::string FillIndexFormat(std::string_view format, unsigned value) {
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'u' && !filled) {
                out += std::to_string(value);
                filled = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace

bool ChooseCurveProcedure::OnInit(platform::Dialog& dialog, std::intptr_t param) {
    format_ = dialog.Text(ChooseCurveCurrent);
    CenterOverWindow(ui_.host, dialog.Handle(), ui_.mainWindow);
    // A start beyond the curves would show one curve and act on another
    // (CurveAt falls back to curve 0), so it starts at curve 0.
    current_ = param >= 0 && param < picture_.count ? static_cast<std::uint16_t>(param) : 0;
    Refresh(dialog);
    return true;
}

void ChooseCurveProcedure::Refresh(platform::Dialog& dialog) {
    if (current_ >= picture_.count)
        current_ = 0;
    dialog.ClearList(ChooseCurveList);
    for (std::uint16_t i = 0; i < picture_.count; ++i) {
        // Index, tab, the name padded to the width of a name buffer.
        char line[160];
        std::snprintf(line, sizeof line, "%u\t%-128s", static_cast<unsigned>(i),
                      picture_.curves[i].name.c_str());
        dialog.AddListItem(ChooseCurveList, line);
    }
    ShowCurrent(dialog);
    dialog.SetListSelection(ChooseCurveList, current_);
}

void ChooseCurveProcedure::ShowCurrent(platform::Dialog& dialog) {
    dialog.SetText(ChooseCurveComment, CurveAt(picture_, current_).name.view());
    dialog.SetText(ChooseCurveCurrent, FillIndexFormat(format_, current_));
}

void ChooseCurveProcedure::SetComment(platform::Dialog& dialog, bool allCurves) {
    std::string text = dialog.Text(ChooseCurveComment);
    if (text.size() > CommentReadLimit)
        text.resize(CommentReadLimit);
    bool cut = false;
    if (allCurves) {
        for (std::uint16_t i = 0; i < picture_.count; ++i)
            cut |= !picture_.curves[i].name.Assign(text);
    } else if (current_ < picture_.count) {
        cut = !picture_.curves[current_].name.Assign(text);
    }
    if (cut)
        ReportInternalError(ui_, InternalErrorStringInternal,
                            allCurves ? DialogCheckCommentToAll : DialogCheckCurveComment,
                            "dialog");
    Refresh(dialog);
}

void ChooseCurveProcedure::OnCommand(platform::Dialog& dialog, int control, int notification) {
    if (control == ChooseCurveList) {
        if (notification != notify::ListSelChange && notification != notify::ListDblClk)
            return;
        const int selected = dialog.ListSelection(ChooseCurveList);
        if (selected >= 0 && selected < picture_.count) {
            current_ = static_cast<std::uint16_t>(selected);
            ShowCurrent(dialog);
        }
        if (notification == notify::ListDblClk)
            dialog.EndDialog(dialog.ListSelection(ChooseCurveList));
        return;
    }
    if (notification != notify::Clicked)
        return;
    switch (control) {
    case platform::IdOk:
        dialog.EndDialog(dialog.ListSelection(ChooseCurveList));
        break;
    case platform::IdCancel:
        dialog.EndDialog(-1);
        break;
    case ChooseCurveMakeFirst:
        if (current_ < picture_.count) {
            // Bubbling the curve down keeps the others in their order.
            for (std::uint16_t i = current_; i > 0; --i)
                SwapCurves(picture_, i, static_cast<std::uint16_t>(i - 1));
            current_ = 0;
        }
        Refresh(dialog);
        break;
    case ChooseCurveMakeLast:
        if (current_ < picture_.count) {
            for (std::uint16_t i = current_; i + 1 < picture_.count; ++i)
                SwapCurves(picture_, i, static_cast<std::uint16_t>(i + 1));
            current_ = static_cast<std::uint16_t>(picture_.count - 1);
        }
        Refresh(dialog);
        break;
    case ChooseCurveAddComment:
        SetComment(dialog, false);
        break;
    case ChooseCurveAddToAll:
        SetComment(dialog, true);
        break;
    case ChooseCurveDelete:
        // The picture keeps at least one curve here.
        if (picture_.count < 2) {
            ui_.host.Beep(platform::BeepKind::Default);
            break;
        }
        DeleteCurves(picture_, current_, current_);
        if (current_ >= picture_.count)
            current_ = static_cast<std::uint16_t>(picture_.count - 1);
        Refresh(dialog);
        break;
    default:
        break;
    }
}

void ChooseCurveProcedure::OnClose(platform::Dialog& dialog) {
    dialog.EndDialog(-1);
}

int RunChooseCurve(Ui& ui, CurveSet& picture, std::uint16_t current) {
    ChooseCurveProcedure procedure(ui, picture);
    return RunModalDialogParam(ui, ChooseCurveTemplate, ui.mainWindow, procedure, current);
}

int CurveManagement(Ui& ui, Pictures& pictures) {
    if (!TakeUndoSnapshot(ui, pictures))
        return 0;
    RunChooseCurve(ui, pictures.CurrentPicture, 0);
    return 1;
}

} // namespace quorbit
