// The measurement dialogs: 156 (one sweep), 1550 (I-V families: two sweeps
// and a memory/progress Indicator) and 1556 (a plain number of points, for
// the temperature sweeps). Buttons on the right, the sweep groups on the
// left, then four current rows (scroll bar, measured value, index) and four
// voltmeter rows (Indicator, index), each block with a bar that scrolls the
// rows through the 32 virtual channels.
//
// Beside each sweep group three read-only texts tell its start, stop and
// step in amperes of the swept current: labels 960-962 with texts
// 1250-1252 for the first sweep, labels 963-965 with texts 1253-1255 for
// the second. The two sweep dialogs are wider than the one without a sweep
// to make room for them; the buttons stand right of them.
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "resources/template_sets.h"

namespace quorbit::resources {
namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
namespace style = platform::style;

constexpr std::uint32_t Tab = style::TabStop;
constexpr std::uint32_t Group = style::Group;

void Add(DialogTemplate& t, int id, ControlKind kind, const char* text, int x, int y, int cx,
         int cy, std::uint32_t st = 0, const char* className = "") {
    t.controls.push_back(ControlTemplate{id, kind, text, x, y, cx, cy, st, className});
}

// `pitch` is the distance of two rows; a block is a label and four rows.
void AddRows(DialogTemplate& t, int top, int pitch = 12) {
    Add(t, 1196, ControlKind::Label, "Current sources (DACs)", 4, top, 140, 9);
    for (int r = 0; r < 4; ++r) {
        const int y = top + 10 + r * pitch;
        Add(t, 900 + r, ControlKind::Label, "", 4, y + 1, 14, 9, style::Right);
        Add(t, 3200 + r, ControlKind::ScrollBar, "", 20, y, 120, pitch - 2, Tab);
        Add(t, 3400 + r, ControlKind::Label, "", 144, y + 1, 62, 9);
    }
    Add(t, 1178, ControlKind::ScrollBar, "", 210, top + 10, 10, 4 * pitch, style::Vertical);
    const int vtop = top + 14 + 4 * pitch;
    Add(t, 1197, ControlKind::Label, "Volt Meters (ADCs)", 4, vtop, 140, 9);
    for (int r = 0; r < 4; ++r) {
        const int y = vtop + 10 + r * pitch;
        Add(t, 950 + r, ControlKind::Label, "", 4, y + 1, 14, 9, style::Right);
        Add(t, 3600 + r, ControlKind::Custom, "", 20, y, 186, pitch - 1, 0, "Indicator");
    }
    Add(t, 1179, ControlKind::ScrollBar, "", 210, vtop + 10, 10, 4 * pitch, style::Vertical);
}

void AddButtons(DialogTemplate& t, int x = 168) {
    Add(t, platform::IdOk, ControlKind::DefaultButton, "&Do It", x, 6, 50, 14, Tab | Group);
    Add(t, platform::IdCancel, ControlKind::Button, "&Cancel", x, 24, 50, 14, Tab);
    Add(t, 1035, ControlKind::Button, "&Reset Currents", x, 42, 50, 14, Tab);
    Add(t, 1034, ControlKind::CheckBox, "Auto&Zero", x, 60, 50, 10, Tab);
    Add(t, 1234, ControlKind::CheckBox, "&Generator", x, 74, 50, 10, Tab);
}

// The sweep's start, stop and step in amperes, in a column at x beside the
// group whose top is y.
constexpr int kAmpsColumn = 168;
constexpr int kSweepButtons = 246;
void AddSweepAmps(DialogTemplate& t, int label, int text, int y) {
    const char* const names[] = {"start", "stop", "step"};
    for (int n = 0; n < 3; ++n) {
        const int line = y + 4 + 11 * n;
        Add(t, label + n, ControlKind::Label, names[n], kAmpsColumn, line + 1, 20, 9);
        Add(t, text + n, ControlKind::Edit, "", kAmpsColumn + 22, line, 54, 11, style::ReadOnly);
    }
}

struct SweepIds {
    int symmetric, reset, setStart, setStop, goStart, goStop, exchange, twoDirections, step, spin,
        display;
    const char* group;
    const char* twoText;
    const char* stepText;
    const char* displayText;
};

// One sweep group at (x, y), 160 units wide; labels numbered from `label`.
// The compact form (56 units high) puts the counts beside the step.
void AddSweep(DialogTemplate& t, const SweepIds& k, int x, int y, int label, bool compact) {
    const int row = compact ? 11 : 14;
    Add(t, label, ControlKind::GroupBox, k.group, x, y, 160, compact ? 56 : 86, Group);
    Add(t, k.symmetric, ControlKind::CheckBox, "symmetric", x + 6, y + 10, 70, 10, Tab | Group);
    Add(t, k.reset, ControlKind::Button, "reset", x + 82, y + 9, 36, 11, Tab);
    Add(t, k.exchange, ControlKind::Button, "&Xchange", x + 120, y + 9, 36, 11, Tab);
    Add(t, k.setStart, ControlKind::CheckBox, "set start", x + 6, y + 10 + row, 70, 10, Tab);
    Add(t, k.goStart, ControlKind::Button, "go st&art", x + 82, y + 9 + row, 36, 11, Tab);
    Add(t, k.goStop, ControlKind::Button, "go st&op", x + 120, y + 9 + row, 36, 11, Tab);
    Add(t, k.setStop, ControlKind::CheckBox, "set stop", x + 6, y + 10 + 2 * row, 70, 10, Tab);
    Add(t, k.twoDirections, ControlKind::CheckBox, k.twoText, x + 82, y + 10 + 2 * row, 74, 10,
        Tab);
    const int stepY = y + 10 + 3 * row;
    Add(t, label + 1, ControlKind::Label, k.stepText, x + 6, stepY + 2, 28, 9);
    Add(t, k.step, ControlKind::Edit, "", x + 36, stepY, 40, 12, Tab | Group);
    Add(t, k.spin, ControlKind::ScrollBar, "", x + 76, stepY, 8, 12, style::Vertical);
    const int dx = compact ? x + 88 : x + 6;
    const int dy = compact ? stepY : stepY + 16;
    Add(t, label + 2, ControlKind::Label, k.displayText, dx, dy + 2, 28, 9);
    Add(t, k.display, ControlKind::Edit, "", dx + 30, dy, compact ? 38 : 60, 12, style::ReadOnly);
}

constexpr SweepIds kSweep1{1236,
                           1238,
                           1036,
                           1235,
                           1242,
                           1240,
                           1241,
                           1237,
                           1039,
                           1038,
                           1040,
                           "Sweep",
                           "&2 directions",
                           "S&tep",
                           "Points"};

DialogTemplate Measurements() {
    DialogTemplate t;
    t.number = 156;
    t.caption = "Measurements -- ";
    t.cx = 300;
    t.cy = 214;
    AddButtons(t, kSweepButtons);
    AddSweep(t, kSweep1, 4, 2, 1180, false);
    AddSweepAmps(t, 960, 1250, 2);
    AddRows(t, 92);
    Add(t, 1193, ControlKind::Label, "", 4, 204, 120, 9);
    return t;
}

DialogTemplate Families() {
    DialogTemplate t;
    t.number = 1550;
    t.caption = "Measurements -- ";
    t.cx = 300;
    t.cy = 215;
    AddButtons(t, kSweepButtons);
    SweepIds one = kSweep1;
    one.group = " Sweep 1 ";
    one.stepText = "S&tep1:";
    one.displayText = "Points:";
    const SweepIds two{1226, 1041, 1042, 1043,        1138,           1076,      1140,     206,
                       1044, 1045, 1046, " Sweep 2 ", "&2 direction", "S&tep2:", "Curves:"};
    AddSweep(t, one, 4, 2, 1180, true);
    AddSweep(t, two, 4, 60, 1183, true);
    AddSweepAmps(t, 960, 1250, 2);
    AddSweepAmps(t, 963, 1253, 60);
    // Wide enough for "Memory: 999.9 kB" in the dialog's font.
    Add(t, 1195, ControlKind::Custom, "", kAmpsColumn, 100, 128, 12, 0, "Indicator");
    AddRows(t, 118, 9);
    return t;
}

DialogTemplate NumberOfPoints() {
    DialogTemplate t;
    t.number = 1556;
    t.caption = "Measurements -- ";
    t.cx = 224;
    t.cy = 214;
    AddButtons(t);
    Add(t, 1180, ControlKind::Label, "Number of Points:", 4, 6, 64, 9);
    Add(t, 1045, ControlKind::Edit, "", 70, 4, 50, 12, Tab | Group);
    Add(t, 1181, ControlKind::Label, "Temperature:", 4, 22, 64, 9);
    Add(t, 1243, ControlKind::Edit, "", 70, 20, 50, 12, style::ReadOnly);
    Add(t, 1182, ControlKind::GroupBox, "Description", 4, 38, 160, 50, Group);
    Add(t, 1183, ControlKind::Label,
        "After pressing \"Do It\" button slowly change the temperature of the sample.", 10, 50, 148,
        34);
    AddRows(t, 92);
    return t;
}

// "Ic<H> Setup" (1540), run by the table-driven dialog procedure: the five
// settings of the critical-current search, the three of the resonant-step
// search, and the buttons along the bottom.
DialogTemplate IcHSetup() {
    DialogTemplate t;
    t.number = 1540;
    t.caption = "Ic<H> Setup";
    t.cx = 192;
    t.cy = 169;
    const auto field = [&t](int label, const char* text, int edit, int y) {
        Add(t, label, ControlKind::Label, text, 12, y + 2, 124, 10, Group);
        Add(t, edit, ControlKind::Edit, "", 138, y, 46, 12, Tab | Group);
    };
    Add(t, 900, ControlKind::GroupBox, "Regular Ic(H)", 6, 2, 182, 82, Group);
    field(901, "Step while go &Forward", 999, 14);
    field(902, "Step while jump &Backward", 998, 28);
    field(903, "&Ic<H> Criteria (V)", 997, 42);
    field(904, "&Number Of Efforts", 996, 56);
    field(905, "Step while searching &V=0", 995, 70);
    Add(t, 906, ControlKind::GroupBox, "Ic(H) for Step", 6, 88, 182, 54, Group);
    field(907, "&Reset Voltage (V)", 994, 100);
    field(908, "&Voltage of the Step (V)", 993, 114);
    field(909, "V_Reset &Stabilization back step", 992, 128);
    Add(t, platform::IdOk, ControlKind::DefaultButton, "&OK", 6, 150, 42, 14, Tab | Group);
    Add(t, platform::IdCancel, ControlKind::Button, "&Cancel", 52, 150, 42, 14, Tab);
    Add(t, 2000, ControlKind::Button, "&Save", 98, 150, 42, 14, Tab);
    Add(t, 2001, ControlKind::Button, "&Load", 144, 150, 42, 14, Tab);
    return t;
}

} // namespace

void AddMeasureTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(Measurements());
    out.push_back(Families());
    out.push_back(NumberOfPoints());
    out.push_back(IcHSetup());
}

} // namespace quorbit::resources
