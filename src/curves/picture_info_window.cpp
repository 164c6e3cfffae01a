#include "curves/picture_info_window.h"

#include <string>

#include "resources/dialog_templates.h"
#include "shell/date_text.h"
#include "shell/dialog_fonts.h"
#include "shell/field_helpers.h"
#include "shell/tool_window.h"

namespace quorbit {

namespace notify = platform::notify;

namespace {

// The edit limits are the sizes of the picture-info texts. A full field
// still loses its last character when applied: the texts keep one byte for
// their terminator.
struct TextField {
    int control;
    int limit;
};
constexpr TextField TextFields[] = {
    {PictureInfoGraphName, 64}, {PictureInfoChipName, 64}, {PictureInfoCircuitName, 64},
    {PictureInfoDesigner, 64},  {PictureInfoXUnit, 16},    {PictureInfoYUnit, 16},
    {PictureInfoComment, 512},
};

} // namespace

void PictureInfoWindow::Toggle() {
    ToggleToolWindow(ui_, resources::FindDialogTemplate(PictureInfoTemplate), *this, window_,
                     checked_, [this](platform::Dialog& w) { OnClose(w); });
}

platform::Dialog* PictureInfoWindow::Window() const {
    return checked_ ? window_.get() : nullptr;
}

bool PictureInfoWindow::OnInit(platform::Dialog& dialog, std::intptr_t) {
    for (const auto& f : TextFields)
        dialog.SetTextLimit(f.control, f.limit);
    // Labels and the nine fields (1077-1085) in plain type.
    if (const auto font = SetNormalFontOnLabels(dialog))
        for (int id = 1077; id <= 1085; ++id)
            dialog.SetControlFont(id, *font);
    Refresh(dialog);
    return true;
}

void PictureInfoWindow::Refresh(platform::Dialog& dialog) {
    const PictureInfo& info = picture_.info;
    std::string date;
    DateText(date, info.date);
    dialog.SetText(PictureInfoDate, date);
    // Seconds, said in the field: the label has no room for the unit.
    WriteFieldFormatted(dialog, PictureInfoTimeSpent, "%.3f s",
                        static_cast<double>(info.timeSpent));
    dialog.SetText(PictureInfoGraphName, info.graphName.view());
    dialog.SetText(PictureInfoChipName, info.chipName.view());
    dialog.SetText(PictureInfoCircuitName, info.circuitName.view());
    dialog.SetText(PictureInfoDesigner, info.designer.view());
    dialog.SetText(PictureInfoXUnit, info.xUnit.view());
    dialog.SetText(PictureInfoYUnit, info.yUnit.view());
    dialog.SetText(PictureInfoComment, info.comment.view());
}

void PictureInfoWindow::Apply(platform::Dialog& dialog) {
    PictureInfo& info = picture_.info;
    // Each text is cut to its buffer without a report: the edit limits let
    // a full field through, and losing its last character is the rule.
    info.graphName.Assign(dialog.Text(PictureInfoGraphName));
    info.chipName.Assign(dialog.Text(PictureInfoChipName));
    info.circuitName.Assign(dialog.Text(PictureInfoCircuitName));
    info.designer.Assign(dialog.Text(PictureInfoDesigner));
    info.xUnit.Assign(dialog.Text(PictureInfoXUnit));
    info.yUnit.Assign(dialog.Text(PictureInfoYUnit));
    info.comment.Assign(dialog.Text(PictureInfoComment));
}

void PictureInfoWindow::Cancel(platform::Dialog& dialog) {
    // The dialog object stays until the next toggle: it may be the one whose
    // handler is running now.
    checked_ = false;
    dialog.EndDialog(0);
}

void PictureInfoWindow::OnCommand(platform::Dialog& dialog, int control, int notification) {
    if (notification != notify::Clicked)
        return;
    switch (control) {
    case PictureInfoApply:
        Apply(dialog);
        break;
    case platform::IdOk:
        Apply(dialog);
        Cancel(dialog);
        break;
    case platform::IdCancel:
        Cancel(dialog);
        break;
    default:
        break;
    }
}

} // namespace quorbit
