// The dialogs of the hardware layer: Averaging Setup (160), run by the
// table-driven dialog procedure with a hook, and the virtual channel setup
// dialogs "Current #0" (198) and "Voltage #0" (1551), which share one
// procedure that tells them apart by the DAC card list (1197). Labels are numbered from 900 so
// that they take the normal-weight font; the sample-rate label keeps its own
// number (1011) because the hook enables it together with its field.
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/template_builders.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::DialogTemplate;
namespace style = platform::style;

// Builds the dialog from top to bottom, each control with its place and size in the template's
// units. AddLabelledField puts the edit field 2 units after its label: with x 12 and width 100 it
// starts at 114 and ends at 164, inside the group boxes, which end at 184.
DialogTemplate AveragingSetup() {
    DialogTemplate t;
    t.number = 160;
    t.caption = "Averaging Setup";
    t.cx = 250;
    t.cy = 196;
    t.controls.push_back({900, ControlKind::GroupBox, "Currents", 6, 4, 178, 44, kGroup, {}});
    AddLabelledField(t, 901, "Number of points:", 1010, 12, 16, 100, 50);
    AddLabelledField(t, 902, "Start point:", 1001, 12, 32, 100, 50);
    t.controls.push_back({903, ControlKind::GroupBox, "Voltages", 6, 52, 178, 44, kGroup, {}});
    AddLabelledField(t, 904, "Number of points:", 1002, 12, 64, 100, 50);
    AddLabelledField(t, 905, "Start point:", 1003, 12, 80, 100, 50);
    // Twice as high as the one-line labels, as the sentence is too long for one line at this
    // width.
    t.controls.push_back({906,
                          ControlKind::Label,
                          "Remember that Start point should be at least two times less than "
                          "number of points",
                          6,
                          100,
                          178,
                          20,
                          kGroup,
                          {}});
    t.controls.push_back({1098,
                          ControlKind::CheckBox,
                          "Use Turbo (if possible)",
                          6,
                          124,
                          178,
                          10,
                          kTab | kGroup,
                          {}});
    // The field starts at 114 (12 + 100 + 2). The status field below starts there too (6 + 106 +
    // 2), so a change to either label's width breaks the alignment. The status field passes its
    // own style in place of the default, which also takes it out of the tab order.
    AddLabelledField(t, 1011, "Sample rate (Hz):", 1231, 12, 138, 100, 50);
    // The status of the last buffered acquisition, shown only.
    AddLabelledField(t, 907, "Status:", 1233, 6, 158, 106, 50, style::ReadOnly);
    // What the number means, which nothing else tells.
    t.controls.push_back({908,
                          ControlKind::Label,
                          "-13: averaged reading by reading (no Turbo acquisition); otherwise "
                          "the driver's status of the last Turbo acquisition (0: it worked).",
                          6,
                          174,
                          238,
                          18,
                          0,
                          {}});
    // These four buttons have the places, sizes and styles that AddButtonColumn gives for x 194
    // with Save and Load, but are written out here; a change to that helper does not reach them.
    t.controls.push_back(
        {platform::IdOk, ControlKind::DefaultButton, "&OK", 194, 6, 50, 14, kTab | kGroup, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, "&Cancel", 194, 24, 50, 14, kTab, {}});
    t.controls.push_back({kSaveButton, ControlKind::Button, "&Save", 194, 48, 50, 14, kTab, {}});
    t.controls.push_back({kLoadButton, ControlKind::Button, "&Load", 194, 66, 50, 14, kTab, {}});
    return t;
}

// The buttons both channel setup dialogs share: closing, applying, discarding,
// the file and paging through the 32 records.
void AddChannelSetupButtons(DialogTemplate& t, int x) {
    // Rows are 18 units apart within a set of buttons and 24 apart between sets: 6, 24, 42, 60,
    // then 84, 102, then 126.
    t.controls.push_back(
        {platform::IdOk, ControlKind::DefaultButton, "OK", x, 6, 50, 14, kTab | kGroup, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, "Cancel", x, 24, 50, 14, kTab, {}});
    t.controls.push_back({10, ControlKind::Button, "&Apply", x, 42, 50, 14, kTab, {}});
    t.controls.push_back({5, ControlKind::Button, "&Discard", x, 60, 50, 14, kTab, {}});
    t.controls.push_back({kSaveButton, ControlKind::Button, "&Save", x, 84, 50, 14, kTab, {}});
    t.controls.push_back({kLoadButton, ControlKind::Button, "&Load", x, 102, 50, 14, kTab, {}});
    // Four buttons 12 wide at steps of 13 fill the column, ending at x + 51. Their numbers do not
    // follow their order on the screen: left to right they are 7, 6, 8, 9, so handlers must go by
    // number. The first one opens a group of its own.
    t.controls.push_back({7, ControlKind::Button, "<<", x, 126, 12, 14, kTab | kGroup, {}});
    t.controls.push_back({6, ControlKind::Button, "<", x + 13, 126, 12, 14, kTab, {}});
    t.controls.push_back({8, ControlKind::Button, ">", x + 26, 126, 12, 14, kTab, {}});
    t.controls.push_back({9, ControlKind::Button, ">>", x + 39, 126, 12, 14, kTab, {}});
}

// The height is fixed at 10, so a field placed 10 units below the label's y touches it without
// overlapping, as the lists and edit fields below do.
void AddLabel(DialogTemplate& t, int id, const char* text, int x, int y, int cx) {
    t.controls.push_back({id, ControlKind::Label, text, x, y, cx, 10, kGroup, {}});
}

// Kinds, boards, channels and gains are chosen, never typed.
void AddList(DialogTemplate& t, int id, int x, int y, int cx, int cy) {
    // The height has to take in the opened list, not just the closed box: list 1207 is 120 high at
    // y 6 in the current dialog, yet the next label stands at y 24.
    t.controls.push_back({id,
                          ControlKind::ComboBox,
                          "",
                          x,
                          y,
                          cx,
                          cy,
                          kTab | kGroup | platform::style::DropDownList,
                          {}});
}

// Lays the controls out in two columns that end at 198, clear of the buttons at 210. Controls that
// also occur in VirtualVoltageSetup have the same numbers there, since one procedure serves both
// dialogs; renumber them in both or not at all.
DialogTemplate VirtualCurrentSetup() {
    DialogTemplate t;
    t.number = 198;
    t.caption = "Current #0";
    t.cx = 270;
    t.cy = 196;
    AddList(t, 1207, 6, 6, 120, 120);
    AddLabel(t, 970, "DAC card:", 6, 24, 60);
    // This list marks the dialog as the one for currents, so it must stay here, and the voltage
    // dialog must not get a control with this number.
    AddList(t, 1197, 6, 34, 100, 60);
    AddLabel(t, 1209, "DAC channel:", 112, 24, 60);
    AddList(t, 1199, 112, 34, 86, 80);
    AddLabel(t, 1208, "Description:", 6, 52, 60);
    t.controls.push_back({955, ControlKind::Edit, "", 6, 62, 192, 12, kTab | kGroup, {}});
    // The label sits 2 units lower than its field, the same offset AddLabelledField uses to line
    // up the text with the taller edit field.
    AddLabel(t, 938, "Resistance (Ohm):", 6, 80, 70);
    t.controls.push_back({1201, ControlKind::Edit, "", 80, 78, 60, 12, kTab | kGroup, {}});
    t.controls.push_back(
        {1202, ControlKind::CheckBox, "C&heck Current", 6, 96, 100, 10, kTab | kGroup, {}});
    // Frames the ADC controls below, which must stay within 6 to 198 across and 110 to 190 down.
    // The box ends 6 units above the bottom of the dialog, so another row needs a larger cy as
    // well.
    t.controls.push_back({900, ControlKind::GroupBox, "Checking", 6, 110, 192, 80, kGroup, {}});
    AddLabel(t, 980, "ADC card:", 12, 122, 60);
    AddList(t, 951, 12, 132, 90, 60);
    AddLabel(t, 981, "ADC channel:", 106, 122, 60);
    AddList(t, 950, 106, 132, 86, 80);
    AddLabel(t, 972, "ADC gain:", 12, 152, 60);
    AddList(t, 952, 12, 162, 90, 60);
    AddLabel(t, 973, "External gain:", 106, 152, 60);
    t.controls.push_back({953, ControlKind::Edit, "", 106, 162, 86, 12, kTab | kGroup, {}});
    AddChannelSetupButtons(t, 210);
    return t;
}

// Has the ADC half of the current dialog under the same control numbers, without the DAC lists,
// the resistance and the check box, and without a frame, so the positions differ.
DialogTemplate VirtualVoltageSetup() {
    DialogTemplate t;
    t.number = 1551;
    t.caption = "Voltage #0";
    t.cx = 270;
    // The button column sets the least height: its last row starts at 126 and is 14 high, ending
    // at 140, while the fields end at 104.
    t.cy = 150;
    AddList(t, 1207, 6, 6, 120, 60);
    AddLabel(t, 1208, "Description:", 6, 24, 60);
    t.controls.push_back({955, ControlKind::Edit, "", 6, 34, 192, 12, kTab | kGroup, {}});
    AddLabel(t, 980, "ADC card:", 6, 52, 60);
    AddList(t, 951, 6, 62, 100, 60);
    AddLabel(t, 981, "ADC channel:", 112, 52, 60);
    AddList(t, 950, 112, 62, 86, 80);
    AddLabel(t, 972, "ADC gain:", 6, 82, 60);
    AddList(t, 952, 6, 92, 100, 60);
    AddLabel(t, 973, "External gain:", 112, 82, 60);
    t.controls.push_back({953, ControlKind::Edit, "", 112, 92, 86, 12, kTab | kGroup, {}});
    AddChannelSetupButtons(t, 210);
    return t;
}

} // namespace

// Appends to the list and leaves what is already in it, so several template sets can fill the same
// vector one after another.
void AddDaqTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(AveragingSetup());
    out.push_back(VirtualCurrentSetup());
    out.push_back(VirtualVoltageSetup());
}

} // namespace quorbit::resources
