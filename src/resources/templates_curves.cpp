// The dialogs of the curve store: Choose Curve (168) and Picture Info (137).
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

// Marks the controls that the Tab key stops at.
constexpr std::uint32_t Tab = style::TabStop;

// The list and its edit field fill the left column, from 6 to 196, and the buttons a column from
// 204 to 256.
DialogTemplate ChooseCurve() {
    DialogTemplate t;
    t.number = 168;
    t.caption = "Choose Curve";
    t.cx = 262;
    t.cy = 152;
    // The %u has to stay in the label, once, because the text serves as a format for one unsigned
    // number. The label also has to stay directly before the list, so that its mnemonic leads
    // there. The list has no Sort style, unlike those of the file dialogs, so the curves stand in
    // the order they are added. The button numbers 3 to 7 have a meaning in this dialog only; the
    // Save file dialog uses 3 for MkDir.
    t.controls = {
        // The label's text is also the format of the current index.
        {1140, ControlKind::Label, "C&urrent Curve: %u", 6, 4, 190, 10, 0, {}},
        {1138, ControlKind::ListBox, "", 6, 16, 190, 100, Tab | style::NotifyDoubleClick, {}},
        {1139, ControlKind::Edit, "", 6, 122, 190, 12, Tab, {}},
        {platform::IdOk, ControlKind::DefaultButton, "&OK", 204, 16, 52, 14, Tab, {}},
        {platform::IdCancel, ControlKind::Button, "&Cancel", 204, 34, 52, 14, Tab, {}},
        {3, ControlKind::Button, "Make &First", 204, 58, 52, 14, Tab, {}},
        {4, ControlKind::Button, "Make &Last", 204, 76, 52, 14, Tab, {}},
        {5, ControlKind::Button, "A&dd Comment", 204, 100, 52, 14, Tab, {}},
        {6, ControlKind::Button, "Add to &All", 204, 118, 52, 14, Tab, {}},
        {7, ControlKind::Button, "&Delete", 204, 136, 52, 14, Tab, {}},
    };
    return t;
}

// Labels are numbered from 900 so that they take the normal-weight font.
DialogTemplate PictureInfo() {
    // Rows are 16 units apart, with each label 2 lower than its field so that the texts line up.
    DialogTemplate t;
    t.number = 137;
    t.caption = "Picture Info";
    t.cx = 218;
    t.cy = 186;
    // Date and time spent are read-only and have no Tab style, so the Tab key goes from the graph
    // name straight to the chip name. Apply is the default button and Ok a plain one: Return in a
    // single-line field applies the entries and does not press Ok. The three buttons stand 77
    // apart, at 6, 83 and 160, and the last ends at 212 with the fields above.
    t.controls = {
        {900, ControlKind::Label, "&Graph name:", 6, 6, 52, 10, 0, {}},
        {1082, ControlKind::Edit, "", 60, 4, 152, 12, Tab, {}},
        {901, ControlKind::Label, "Date:", 6, 22, 52, 10, 0, {}},
        {1078, ControlKind::Edit, "", 60, 20, 60, 12, style::ReadOnly, {}},
        {902, ControlKind::Label, "Time spent:", 126, 22, 40, 10, 0, {}},
        {1085, ControlKind::Edit, "", 168, 20, 44, 12, style::ReadOnly, {}},
        {903, ControlKind::Label, "Chip &Name:", 6, 38, 52, 10, 0, {}},
        {1077, ControlKind::Edit, "", 60, 36, 152, 12, Tab, {}},
        {904, ControlKind::Label, "Ci&rcuit name:", 6, 54, 52, 10, 0, {}},
        {1080, ControlKind::Edit, "", 60, 52, 152, 12, Tab, {}},
        {905, ControlKind::Label, "&Designer:", 6, 70, 52, 10, 0, {}},
        {1084, ControlKind::Edit, "", 60, 68, 152, 12, Tab, {}},
        {906, ControlKind::Label, "&X:", 6, 86, 12, 10, 0, {}},
        {1079, ControlKind::Edit, "", 20, 84, 64, 12, Tab, {}},
        {907, ControlKind::Label, "&Y:", 92, 86, 12, 10, 0, {}},
        {1083, ControlKind::Edit, "", 106, 84, 64, 12, Tab, {}},
        {908, ControlKind::Label, "Comment:", 6, 102, 52, 10, 0, {}},
        // Return starts a new line of the comment instead of pressing Apply.
        {1081, ControlKind::Edit, "", 6, 112, 206, 48, Tab | style::Multiline, {}},
        {1093, ControlKind::DefaultButton, "&Apply", 6, 166, 52, 14, Tab, {}},
        {platform::IdOk, ControlKind::Button, "&Ok", 83, 166, 52, 14, Tab, {}},
        {platform::IdCancel, ControlKind::Button, "&Cancel", 160, 166, 52, 14, Tab, {}},
    };
    return t;
}

} // namespace

// The templates are added behind those already in the list, which may hold the dialogs of other
// sets.
void AddCurvesTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(ChooseCurve());
    out.push_back(PictureInfo());
}

} // namespace quorbit::resources
