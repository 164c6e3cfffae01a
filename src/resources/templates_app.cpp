// The dialogs of the main window itself: the about box ("ABOUTBOX") and the
// program's Open (1536) and Save (1537) file dialogs.
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/about_pictures.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::DialogTemplate;
namespace style = platform::style;

// A control without this style is passed over by the Tab key, which is why the labels go without
// it.
constexpr std::uint32_t Tab = style::TabStop;

// Sets a name where the file dialogs set a number, so this template has to be looked up by its
// name.
DialogTemplate AboutBox() {
    DialogTemplate t;
    t.name = "ABOUTBOX";
    t.caption = "About Quorbit";
    t.cx = 232;
    t.cy = 214;
    // Each entry gives number, kind, text, x, y, width, height, style and class name; the class
    // name is filled in only for the Custom controls. The three pictures are 68 wide with gaps of
    // 6, at 8, 82 and 156, so they end at 224, flush with the 216 wide rows that start at 8. A
    // doubled '&' in a text shows as one.
    t.controls = {
        {1130, ControlKind::Label, "Quorbit", 8, 6, 216, 10, style::Center, {}},
        {900,
         ControlKind::Label,
         "Measurements of superconducting tunnel junctions",
         8,
         18,
         216,
         10,
         style::Center,
         {}},
        {901,
         ControlKind::Label,
         "with the Benchsim simulator or a real DAQ driver",
         8,
         28,
         216,
         10,
         style::Center,
         {}},
        {532, ControlKind::Label, "386 Enhanced Mode", 8, 44, 216, 10, 0, {}},
        {533, ControlKind::Label, "FreeMem can not be calculated", 8, 55, 216, 10, 0, {}},
        {534, ControlKind::Label, "Free System resources: unknown", 8, 66, 216, 10, 0, {}},
        {1245, ControlKind::Label, "High precision counter frequency: n/a", 8, 77, 216, 10, 0, {}},
        {902,
         ControlKind::Label,
         "WWW page (double-click && Ctrl+Ins to copy):",
         8,
         92,
         216,
         10,
         0,
         {}},
        {1211, ControlKind::Edit, "", 8, 103, 216, 12, style::ReadOnly | Tab, {}},
        {903, ControlKind::Label, "Contact author by e-mail:", 8, 120, 216, 10, 0, {}},
        {1212, ControlKind::ComboBox, "", 8, 131, 216, 60, Tab, {}},
        {904, ControlKind::Label, "Made in", 8, 148, 216, 10, style::Center, {}},
        // Framed rectangles that show bitmaps 153, 152 and 154.
        {1213, ControlKind::Custom, "153", 8, 159, 68, 32, 0, std::string(kPictureClassName)},
        {1214, ControlKind::Custom, "152", 82, 159, 68, 32, 0, std::string(kPictureClassName)},
        {1215, ControlKind::Custom, "154", 156, 159, 68, 32, 0, std::string(kPictureClassName)},
        {platform::IdOk, ControlKind::DefaultButton, "&Thanks !", 86, 196, 60, 14, Tab, {}},
    };
    return t;
}

// The customised file dialogs: the system's controls with the program's
// additions. The Save dialog shows a MkDir button and DXF controls that the
// program never reads.
DialogTemplate FileDialog(int number, bool save) {
    // Both dialogs come from this one function, so a change to the common controls reaches Open
    // and Save alike.
    DialogTemplate t;
    t.number = number;
    t.caption = "Open";
    t.cx = 268;
    // The 30 extra units hold the rows that only Save has: the lowest field starts at 146 and is
    // 12 high, so it ends at 158, inside 164.
    t.cy = save ? 164 : 134;
    // The order of the list is the order of the Tab key. It also ties a label to its field: the
    // mnemonic of a label moves to the next control that can take the focus, so Alt+N reaches 1152
    // because that follows the File Name label. The height of a combo box counts its opened list,
    // which is how 1137 may reach beyond the dialog's lower edge.
    t.controls = {
        {905, ControlKind::Label, "File &Name:", 6, 6, 76, 9, 0, {}},
        {1152, ControlKind::Edit, "", 6, 16, 90, 12, Tab, {}},
        {1120, ControlKind::ListBox, "", 6, 32, 90, 68, Tab | style::Sort, {}},
        {906, ControlKind::Label, "&Directories:", 110, 6, 92, 9, 0, {}},
        {1121, ControlKind::ListBox, "", 110, 32, 92, 68, Tab | style::Sort, {}},
        {907, ControlKind::Label, "List Files of &Type:", 6, 104, 90, 9, 0, {}},
        {1136, ControlKind::ComboBox, "", 6, 114, 90, 36, Tab, {}},
        {908, ControlKind::Label, "Dri&ves:", 110, 104, 92, 9, 0, {}},
        {1137, ControlKind::ComboBox, "", 110, 114, 92, 68, Tab, {}},
        {platform::IdOk, ControlKind::DefaultButton, "OK", 208, 6, 50, 14, Tab, {}},
        {platform::IdCancel, ControlKind::Button, "Cancel", 208, 24, 50, 14, Tab, {}},
    };
    // The additions go behind OK and Cancel, and therefore come last in the Tab order.
    if (!save) {
        t.controls.push_back({1038, ControlKind::Button, "&Help", 208, 46, 50, 14, Tab, {}});
        t.controls.push_back({1040, ControlKind::CheckBox, "&Read Only", 208, 68, 50, 12, Tab, {}});
    } else {
        // Save keeps the Help button under the same number but hidden, so the control exists in
        // both dialogs.
        t.controls.push_back(
            {1038, ControlKind::Button, "&Help", 208, 46, 50, 14, Tab | style::Hidden, {}});
        // Placed at 64 as if Help above it were visible; showing Help would need no other control
        // to move.
        t.controls.push_back({3, ControlKind::Button, "&MkDir", 208, 64, 50, 14, Tab, {}});
        t.controls.push_back({1126, ControlKind::CheckBox, "Info in DAT", 6, 134, 90, 12, Tab, {}});
        t.controls.push_back({1086, ControlKind::CheckBox, "text.dxf", 110, 134, 92, 12, Tab, {}});
        // The label sits 2 units lower than its field, 148 against 146, to bring the two texts
        // level. Its width of 60 from 6 ends where the field begins, at 66.
        t.controls.push_back({909, ControlKind::Label, "DXF/TXT file", 6, 148, 60, 9, 0, {}});
        t.controls.push_back({1004, ControlKind::Edit, "", 66, 146, 136, 12, Tab, {}});
    }
    return t;
}

} // namespace

// Appends to the caller's list and leaves earlier templates alone. The flag must go with the
// number: 1537 is the one with the Save controls.
void AddAppTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(AboutBox());
    out.push_back(FileDialog(1536, false));
    out.push_back(FileDialog(1537, true));
}

} // namespace quorbit::resources
