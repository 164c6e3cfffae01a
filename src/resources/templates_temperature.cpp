// The thermometer's dialogs: TermoMeter Setup (172), the Temperature tool
// window (173) with its column control, and the V(T) Options (1557).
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

// Appends one control to the template in call order. The trailing defaults let plain controls
// leave out style bits and class name; only the Custom control passes a class.
void Add(DialogTemplate& t, int id, ControlKind kind, const char* text, int x, int y, int cx,
         int cy, std::uint32_t st = 0, const char* className = "") {
    t.controls.push_back({id, kind, text, x, y, cx, cy, st, className});
}

DialogTemplate ThermometerSetup() {
    DialogTemplate t;
    t.number = 172;
    t.caption = "TermoMeter Setup";
    t.cx = 250;
    t.cy = 150;
    AddButtonColumn(t, 194, true);
    Add(t, 1231, ControlKind::GroupBox, "Sensor", 6, 4, 180, 32, kGroup);
    // The pair forms one group: 1229 opens it with kGroup and 1230, without that bit, stays in it.
    // Giving 1230 kGroup too would split the choice in two.
    Add(t, 1229, ControlKind::RadioButton, "T(V)", 14, 17, 50, 10, kTab | kGroup);
    Add(t, 1230, ControlKind::RadioButton, "T(R)", 74, 17, 50, 10, kTab);
    AddLabelledField(t, 1232, "Sensor Current (A):", 999, 6, 40, 76, 70);
    Add(t, 1233, ControlKind::Label, "Calibration file:", 6, 56, 76, 10, kGroup);
    Add(t, 996, ControlKind::Edit, "", 6, 67, 160, 12, kTab | kGroup);
    Add(t, 2002, ControlKind::Button, ">>", 168, 67, 18, 12, kTab);
    // This text and the next run to x = 244, beyond the 194 given to the button column, so a
    // column reaching below y = 86 would overlap them.
    Add(t, 1234, ControlKind::Label,
        "Calibration table can not contain more than 256 points. The values of V or R should "
        "monotonically increase or decrease.",
        6, 86, 238, 20, kGroup);
    Add(t, 1235, ControlKind::Label,
        "Sensor calibration file format:\n1st column T[K], second column V[volt] or "
        "R[Ohm].\nFile can contain comment lines starting with ';' or '#'.",
        6, 110, 238, 34);
    return t;
}

// Control ids count only within their own template: 999 is the sensor current field in 172 but the
// read-only reading here, and 996 changes from an edit to a label.
DialogTemplate TemperatureWindow() {
    DialogTemplate t;
    t.number = 173;
    t.caption = "Temperature";
    t.minimiseBox = true;
    t.cx = 96;
    t.cy = 150;
    Add(t, 1076, ControlKind::Label, "", 0, 0, 1, 1, style::Hidden);
    Add(t, 1070, ControlKind::Label, "T =", 6, 6, 14, 10);
    Add(t, 999, ControlKind::Edit, "", 22, 4, 50, 12, style::ReadOnly);
    Add(t, 1071, ControlKind::Label, "K", 74, 6, 10, 10);
    // The column from y = 28 to 128; the labels stand beside their ticks.
    constexpr int top = 28, height = 100;
    Add(t, 1069, ControlKind::Custom, "", 8, top, 14, height, 0, platform::kCanvasControlClass);
    // The 12-unit edit starts 6 above the column's top, so its middle lies at y = 28, level with
    // the upper end. The edit after the loop is centred on y = 128 likewise.
    Add(t, 998, ControlKind::Edit, "", 26, top - 6, 40, 12, kTab | kGroup);
    const int labels[] = {997, 996, 995, 994};
    // Splits the height into fifths and labels the four inner marks: they lie at y = 48, 68, 88
    // and 108, and the 4 subtracted centres each 9-unit label, giving 44, 64, 84 and 104. Ids fall
    // from 997 to 994 going down, between 998 and 993 at the ends.
    for (int i = 0; i < 4; ++i)
        Add(t, labels[i], ControlKind::Label, "", 28, top + height * (i + 1) / 5 - 4, 40, 9);
    Add(t, 993, ControlKind::Edit, "", 26, top + height - 6, 40, 12, kTab | kGroup);
    return t;
}

DialogTemplate VTOptions() {
    DialogTemplate t;
    t.number = 1557;
    t.caption = "V(T) Options";
    t.cx = 250;
    t.cy = 90;
    AddButtonColumn(t, 194, true, "&OK", "&Cancel");
    AddLabelledField(t, 1245, "Delay between measurements (ms): . . . . . . . . . . . . ", 1244, 6,
                     8, 130, 50);
    AddLabelledField(t, 1246, "Min interval between data points (dT):", 1165, 6, 26, 130, 50);
    return t;
}

} // namespace

// Appends to whatever the vector already holds; nothing is cleared.
void AddTemperatureTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(ThermometerSetup());
    out.push_back(TemperatureWindow());
    out.push_back(VTOptions());
}

} // namespace quorbit::resources
