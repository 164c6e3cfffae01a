// The dialogs of the hardware layer: Averaging Setup (160), run by the
// table-driven dialog procedure with a hook. Labels are numbered from 900 so
// that they take the normal-weight font; the sample-rate label keeps its own
// number (1011) because the hook enables it together with its field.
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::DialogTemplate;
namespace style = platform::style;

constexpr std::uint32_t Tab = style::TabStop;
constexpr std::uint32_t Group = style::Group;

constexpr int kSave = 2000;
constexpr int kLoad = 2001;

void AddField(DialogTemplate& t, int label, const char* text, int edit, int x, int y,
              int labelWidth, int editWidth, std::uint32_t editStyle = Tab) {
    t.controls.push_back({label, ControlKind::Label, text, x, y + 2, labelWidth, 10, Group, {}});
    t.controls.push_back(
        {edit, ControlKind::Edit, "", x + labelWidth + 2, y, editWidth, 12, editStyle | Group, {}});
}

DialogTemplate AveragingSetup() {
    DialogTemplate t;
    t.number = 160;
    t.caption = "Averaging Setup";
    t.cx = 250;
    t.cy = 178;
    t.controls.push_back({900, ControlKind::GroupBox, "Currents", 6, 4, 178, 44, Group, {}});
    AddField(t, 901, "Number of points:", 1010, 12, 16, 100, 50);
    AddField(t, 902, "Start point:", 1001, 12, 32, 100, 50);
    t.controls.push_back({903, ControlKind::GroupBox, "Voltages", 6, 52, 178, 44, Group, {}});
    AddField(t, 904, "Number of points:", 1002, 12, 64, 100, 50);
    AddField(t, 905, "Start point:", 1003, 12, 80, 100, 50);
    t.controls.push_back({906,
                          ControlKind::Label,
                          "Remember that Start point should be at least two times less than "
                          "number of points",
                          6,
                          100,
                          178,
                          20,
                          Group,
                          {}});
    t.controls.push_back(
        {1098, ControlKind::CheckBox, "Use Turbo (if possible)", 6, 124, 178, 10, Tab | Group, {}});
    AddField(t, 1011, "Sample rate (Hz):", 1231, 12, 138, 100, 50);
    // The status of the last buffered acquisition, shown only.
    AddField(t, 907, "Status:", 1233, 6, 158, 106, 50, style::ReadOnly);
    t.controls.push_back(
        {platform::IdOk, ControlKind::DefaultButton, "&OK", 194, 6, 50, 14, Tab | Group, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, "&Cancel", 194, 24, 50, 14, Tab, {}});
    t.controls.push_back({kSave, ControlKind::Button, "&Save", 194, 48, 50, 14, Tab, {}});
    t.controls.push_back({kLoad, ControlKind::Button, "&Load", 194, 66, 50, 14, Tab, {}});
    return t;
}

} // namespace

void AddDaqTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(AveragingSetup());
}

} // namespace quorbit::resources
