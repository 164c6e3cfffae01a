// The option dialogs run by the table-driven dialog procedure: Other
// Options (170), Axes Options (176), Delays Options (177), Page Setup (182),
// Change user name (199), Voltage Calibration Options (200) and Data File
// Options (157). Labels are numbered from 900 so that they take the
// normal-weight font. Radio buttons are listed in the order of their
// indices: the group order is the template order.
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/about_pictures.h"
#include "resources/template_builders.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
namespace style = platform::style;

// Leaves the button captions to the defaults of AddButtonColumn. x is the left edge of the column,
// and the callers here keep it 56 units short of the dialog's width: 194 of 250, 244 of 300, 144
// of 200. A dialog that is made wider needs its x moved by the same amount.
void AddButtons(DialogTemplate& t, int x, bool saveAndLoad) {
    AddButtonColumn(t, x, saveAndLoad);
}

// A label and its edit field on one line, at the left edge.
void AddField(DialogTemplate& t, int label, const char* text, int edit, int y, int labelWidth,
              int editWidth) {
    // With the left edge fixed at 6, the two widths and the gap between them must fit in the 188
    // units before a button column at 194. The widest pair in use is 124 and 56, which leaves 8
    // units for the gap.
    AddLabelledField(t, label, text, edit, 6, y, labelWidth, editWidth);
}

DialogTemplate OtherOptions() {
    DialogTemplate t;
    t.number = 170;
    t.caption = "Other Options";
    t.cx = 250;
    t.cy = 130;
    // The size is converted like every other length, in tenths of a
    // millimetre; the old label said pixels.
    AddField(t, 900, "Simbol Size (0.1mm):...........................", 1164, 6, 130, 40);
    t.controls.push_back(
        {901, ControlKind::GroupBox, "Current measurement", 6, 24, 178, 40, kGroup, {}});
    // The group flag on the first radio button opens the group, and the tab stop lets the keyboard
    // enter it there. The second button carries neither flag, so it stays in the same choice and
    // is reached with the arrow keys.
    t.controls.push_back(
        {1175, ControlKind::RadioButton, "In each point", 12, 36, 166, 10, kTab | kGroup, {}});
    t.controls.push_back({1176,
                          ControlKind::RadioButton,
                          "Only on the edges and assume it's linear",
                          12,
                          48,
                          166,
                          10,
                          0,
                          {}});
    // The group flag here also ends the radio group above; without it the check boxes would belong
    // to that group. The doubled ampersand in the caption is drawn as a single one, since a lone
    // ampersand marks the access key.
    t.controls.push_back({1196,
                          ControlKind::CheckBox,
                          "Swap X-Y Axes after IVC && IVF",
                          6,
                          72,
                          178,
                          10,
                          kTab | kGroup,
                          {}});
    t.controls.push_back(
        {1197, ControlKind::CheckBox, "Rescale plot after measurement", 6, 86, 178, 10, kTab, {}});
    t.controls.push_back(
        {1198, ControlKind::CheckBox, "Draw the plot while measuring", 6, 100, 178, 10, kTab, {}});
    t.controls.push_back({1199,
                          ControlKind::CheckBox,
                          "Apply the settings of opened files",
                          6,
                          114,
                          178,
                          10,
                          kTab,
                          {}});
    AddButtons(t, 194, true);
    return t;
}

// Rows are 16 units apart, and each axis box is 44 high to enclose two of them: the X box spans 4
// to 48 around the rows at 16 and 32, the Y box 52 to 96 around those at 64 and 80. Another row
// below moves the check box and raises cy.
DialogTemplate AxesOptions() {
    DialogTemplate t;
    t.number = 176;
    t.caption = "Axes Options";
    t.cx = 250;
    t.cy = 200;
    t.controls.push_back({901, ControlKind::GroupBox, "X axis", 6, 4, 178, 44, kGroup, {}});
    AddField(t, 900, "Major ticks:", 1165, 16, 100, 50);
    AddField(t, 902, "Minor ticks:", 1166, 32, 100, 50);
    t.controls.push_back({903, ControlKind::GroupBox, "Y axis", 6, 52, 178, 44, kGroup, {}});
    AddField(t, 904, "Major ticks:", 1167, 64, 100, 50);
    AddField(t, 905, "Minor ticks:", 1168, 80, 100, 50);
    AddField(t, 906, "Major tick size (0.1mm):", 1169, 104, 100, 50);
    AddField(t, 907, "Minor tick size (0.1mm):", 1170, 120, 100, 50);
    AddField(t, 908, "Font Size (pt):", 1171, 136, 100, 50);
    // This field holds a name instead of a number, hence 76 units in place of 50. That is close to
    // the limit set by the buttons at 194.
    AddField(t, 909, "Axes Caption Font Name:", 1172, 152, 100, 76);
    AddField(t, 910, "Pen Width (0.1mm):", 1173, 168, 100, 50);
    t.controls.push_back(
        {1174, ControlKind::CheckBox, "Show &legend", 6, 184, 178, 10, kTab | kGroup, {}});
    AddButtons(t, 194, true);
    return t;
}

// Edit numbers 1166 to 1169 also occur in Axes Options, where they are tick settings. A control
// number is unique within its dialog only, so whatever looks up a field has to go by the dialog's
// number as well.
DialogTemplate DelaysOptions() {
    DialogTemplate t;
    t.number = 177;
    t.caption = "Delays Options";
    t.cx = 250;
    t.cy = 118;
    AddField(t, 900, "Delay after jump to start (ms):", 1177, 6, 120, 50);
    AddField(t, 901, "System decay time (ms):", 1166, 22, 120, 50);
    AddField(t, 902, "Max DAC step (DAC codes):", 1167, 38, 120, 50);
    AddField(t, 903, "Primitive generator step:", 1168, 54, 120, 50);
    AddField(t, 904, "Interaction time (ms):", 1169, 70, 120, 50);
    t.controls.push_back({1214,
                          ControlKind::CheckBox,
                          "Stop After Each Curve in IV family",
                          6,
                          90,
                          178,
                          10,
                          kTab | kGroup,
                          {}});
    AddButtons(t, 194, true);
    return t;
}

// The ten page layouts, in the order of their indices, each with the
// picture shown beside its button.
struct Layout {
    // Control number of the radio button.
    int button;
    // Control number of the picture beside the button. Its decimal text also becomes the text of
    // the picture control.
    int picture;
};
// The position in this table is the index of the layout, so reordering entries changes which
// layout an index means. The picture cannot be computed from the button: 1188 goes with 189, but
// 1189 with 191.
constexpr Layout kLayouts[] = {
    {1191, 192}, {1187, 188}, {1188, 189}, {1189, 191}, {1190, 190},
    {1194, 196}, {1183, 185}, {1185, 186}, {1184, 187}, {1186, 184},
};

DialogTemplate PageSetup() {
    DialogTemplate t;
    t.number = 182;
    t.caption = "Page Setup";
    t.cx = 300;
    t.cy = 170;
    t.controls.push_back({901, ControlKind::GroupBox, "Margins (mm)", 6, 4, 110, 76, kGroup, {}});
    // The margin edits are numbered 209, 211, 210, 212 in the order left, right, top, bottom.
    // Right and top are not in numeric order, so match them by label and not by counting up.
    t.controls.push_back({900, ControlKind::Label, "Left:", 12, 18, 40, 10, kGroup, {}});
    t.controls.push_back({209, ControlKind::Edit, "", 56, 16, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({902, ControlKind::Label, "Right:", 12, 34, 40, 10, kGroup, {}});
    t.controls.push_back({211, ControlKind::Edit, "", 56, 32, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({903, ControlKind::Label, "Top:", 12, 50, 40, 10, kGroup, {}});
    t.controls.push_back({210, ControlKind::Edit, "", 56, 48, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({904, ControlKind::Label, "Bottom:", 12, 66, 40, 10, kGroup, {}});
    t.controls.push_back({212, ControlKind::Edit, "", 56, 64, 50, 12, kTab | kGroup, {}});
    t.controls.push_back({905, ControlKind::GroupBox, "Ratio X:Y", 124, 4, 110, 40, kGroup, {}});
    t.controls.push_back(
        {1192, ControlKind::RadioButton, "&Golden Ratio", 130, 16, 96, 10, kTab | kGroup, {}});
    t.controls.push_back({1193, ControlKind::RadioButton, "&Extents", 130, 28, 96, 10, 0, {}});
    t.controls.push_back({906, ControlKind::GroupBox, "Page layout", 6, 84, 228, 80, kGroup, {}});
    // Five cells of 44 by 36 units fill a row. The last column starts at 188 and its picture ends
    // at 226, inside the box that ends at 234; the second row starts at 132 and its pictures end
    // at 162, above the box's lower edge at 164.
    constexpr int kCellWidth = 44;
    constexpr int kCellHeight = 36;
    int i = 0;
    for (const Layout& l : kLayouts) {
        // Entry 7, for example, falls in column 2 of row 1, which gives x = 100 and y = 132.
        const int x = 12 + (i % 5) * kCellWidth;
        const int y = 96 + (i / 5) * kCellHeight;
        // The button is 10 high and sits 10 below the top of its cell, which centres it on the
        // picture of height 30. Only the first button opens a group, so all ten form one choice
        // across both rows.
        t.controls.push_back({l.button,
                              ControlKind::RadioButton,
                              "",
                              x,
                              y + 10,
                              10,
                              10,
                              i == 0 ? kTab | kGroup : 0u,
                              {}});
        ++i;
    }
    // The pictures follow the buttons, so they are not part of the group.
    i = 0;
    // Walks the table again with the same cell arithmetic, so each picture lands beside its own
    // button; a change to the grid must be made in both loops. The first picture's group flag ends
    // the radio group, which is why the pictures cannot be added in the loop above.
    for (const Layout& l : kLayouts) {
        const int x = 12 + (i % 5) * kCellWidth;
        const int y = 96 + (i / 5) * kCellHeight;
        // The offset of 12 clears the button, 10 wide, and leaves a gap of 2.
        t.controls.push_back({l.picture, ControlKind::Custom, std::to_string(l.picture), x + 12, y,
                              26, 30, i == 0 ? kGroup : 0u, std::string(kPictureClassName)});
        ++i;
    }
    AddButtons(t, 244, true);
    return t;
}

// No Save or Load: the operator's name is never stored.
DialogTemplate ChangeUserName() {
    // The label stands above its edit instead of beside it, so the two controls are placed
    // directly and not through AddField.
    DialogTemplate t;
    t.number = 199;
    t.caption = "Change user name";
    t.cx = 200;
    t.cy = 48;
    t.controls.push_back({900, ControlKind::Label, "User name:", 6, 8, 130, 10, kGroup, {}});
    t.controls.push_back({1210, ControlKind::Edit, "", 6, 22, 130, 12, kTab | kGroup, {}});
    AddButtons(t, 144, false);
    return t;
}

DialogTemplate VoltageCalibrationOptions() {
    DialogTemplate t;
    t.number = 200;
    t.caption = "Voltage Calibration Options";
    t.cx = 250;
    t.cy = 204;
    struct Field {
        int label;
        const char* text;
        int edit;
    };
    // The edit numbers follow neither the row order nor a sequence, so a row's number cannot be
    // worked out from its position. Labels continue from 900 to 911, and a new row needs an unused
    // number for both.
    constexpr Field kFields[] = {
        {900, "Frequency (Hz):", 1215},
        {901, "Number of Shapiro steps:", 1216},
        {902, "Points for averaging:", 1217},
        {903, "Delay before MSQ 1, 2, 9, 10 (ms):", 1224},
        {904, "Delay before MSQ 3, 4, 5, 6 (ms):", 1227},
        {905, "Delay before MSQ 7, 8 (ms):", 1228},
        {906, "Delay between measurements (ms):", 1219},
        {907, "Sigma for MSQ 1, 10 (V):", 1220},
        {908, "Sigma for MSQ 3, 4 (V):", 1223},
        {909, "Sigma for MSQ 2, 5, 6 (V):", 1221},
        {910, "Sigma for MSQ 7, 8, 9 (V):", 1222},
        {911, "Correction to the gain factor:", 1225},
    };
    // Twelve rows, 16 units apart, put the last one at 182 in a dialog 204 high. Another row would
    // start at 198, so cy has to grow with the table.
    int y = 6;
    for (const Field& f : kFields) {
        AddField(t, f.label, f.text, f.edit, y, 124, 56);
        y += 16;
    }
    AddButtons(t, 194, true);
    return t;
}

DialogTemplate DataFileOptions() {
    DialogTemplate t;
    t.number = 157;
    t.caption = "Data File Options";
    t.cx = 250;
    t.cy = 150;
    t.controls.push_back({901, ControlKind::GroupBox, "Delimiter", 6, 4, 178, 28, kGroup, {}});
    // The three delimiters form one group, with Space, Tab and comma as indices 0, 1 and 2. Their
    // order here fixes those indices.
    t.controls.push_back(
        {1228, ControlKind::RadioButton, "Space", 12, 16, 50, 10, kTab | kGroup, {}});
    t.controls.push_back({1229, ControlKind::RadioButton, "Tab", 66, 16, 50, 10, 0, {}});
    t.controls.push_back({1230, ControlKind::RadioButton, "comma", 120, 16, 50, 10, 0, {}});
    AddField(t, 900, "Column width (characters):", 1100, 38, 110, 40);
    t.controls.push_back({1098,
                          ControlKind::CheckBox,
                          "Sort curves by number of points",
                          6,
                          56,
                          178,
                          10,
                          kTab | kGroup,
                          {}});
    // Shown greyed; nothing is bound to it.
    constexpr std::uint32_t Off = style::Disabled;
    // A group box is a sibling of the controls drawn inside it, not their parent, so disabling it
    // does not disable them. Each check box below therefore carries the flag itself, and none has
    // a tab stop.
    t.controls.push_back({902,
                          ControlKind::GroupBox,
                          "Save the following settings in INI file",
                          6,
                          72,
                          178,
                          72,
                          kGroup | Off,
                          {}});
    t.controls.push_back({1232, ControlKind::CheckBox, "Plot view", 12, 86, 160, 10, Off, {}});
    t.controls.push_back(
        {1233, ControlKind::CheckBox, "Virtual channels", 12, 100, 160, 10, Off, {}});
    t.controls.push_back({1234, ControlKind::CheckBox, "Ic<H> setup", 12, 114, 160, 10, Off, {}});
    t.controls.push_back({1235, ControlKind::CheckBox, "Averaging", 12, 128, 160, 10, Off, {}});
    AddButtons(t, 194, true);
    return t;
}

} // namespace

// Appends to out and keeps what it already holds. The vector may reallocate while growing, so
// references to earlier entries do not survive this call. A new dialog in this group needs its own
// line here to reach the list.
void AddSettingsTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(OtherOptions());
    out.push_back(AxesOptions());
    out.push_back(DelaysOptions());
    out.push_back(PageSetup());
    out.push_back(ChangeUserName());
    out.push_back(VoltageCalibrationOptions());
    out.push_back(DataFileOptions());
}

} // namespace quorbit::resources
