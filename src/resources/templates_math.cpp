// The dialogs of the curve math: the one-parameter dialogs of Smooth (1553),
// Skip Extra Points (1554) and Filter (1555), Shift (201) and Scale (1552),
// Math Setup (151), all run by the table-driven dialog procedure, and the
// modeless "Calculated Curve Params" listing (158) and the modeless Analysis
// window (2400). Labels are numbered from 900 so that they take the
// normal-weight font.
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

void AddButtons(DialogTemplate& t, int x, bool saveAndLoad) {
    AddButtonColumn(t, x, saveAndLoad, "&OK", "&Cancel");
}

// The dialogs of Smooth, Filter and Skip Extra Points: what the function
// does and where its limits lie, then the one parameter.
DialogTemplate OneParameter(int number, const char* caption, const char* explanation,
                            const char* label, int edit) {
    DialogTemplate t;
    t.number = number;
    t.caption = caption;
    t.cx = 240;
    t.cy = 88;
    t.controls.push_back({900, ControlKind::Label, explanation, 6, 6, 174, 50, kGroup, {}});
    AddLabelledField(t, 901, label, edit, 6, 66, 120, 52);
    AddButtons(t, 184, true);
    return t;
}

DialogTemplate Smooth() {
    return OneParameter(1553, "Smooth",
                        "The smooth function explicitely assumes that the distance between points "
                        "in x direction is constant. If it is not the case, the result can be "
                        "wrong.",
                        "Points on each side:", 100);
}

DialogTemplate SkipExtraPoints() {
    return OneParameter(1554, "Skip Extra Points",
                        "Skip Extra Points function deletes unnesesary data point by measuring "
                        "the angle between adjacent line segments in the curve. If the angle is "
                        "less than critical, the intermediate point is removed.",
                        "Critical angle (degrees):", 1230);
}

DialogTemplate Filter() {
    return OneParameter(1555, "Filter",
                        "Filter function help to remove singular spikes in your curve. Set the "
                        "critical value amplitude in units of Y-axis. All spikes with higher "
                        "amplitude will be cut off.",
                        "Critical amplitude (Y units):", 101);
}

// Shift and Scale edit values of one run only: nothing to save or load.
DialogTemplate Shift() {
    DialogTemplate t;
    t.number = 201;
    t.caption = "Shift";
    t.cx = 230;
    t.cy = 46;
    AddLabelledField(t, 900, "Shift along X (phys. units):", 1220, 6, 6, 104, 60);
    AddLabelledField(t, 901, "Shift along Y (phys. units):", 1221, 6, 24, 104, 60);
    AddButtons(t, 174, false);
    return t;
}

DialogTemplate Scale() {
    DialogTemplate t;
    t.number = 1552;
    t.caption = "Scale";
    t.cx = 230;
    t.cy = 100;
    t.controls.push_back({900, ControlKind::GroupBox, "X", 6, 4, 160, 44, kGroup, {}});
    AddLabelledField(t, 901, "multiply by", 1222, 12, 16, 60, 80);
    AddLabelledField(t, 902, "divide by", 1224, 12, 32, 60, 80);
    t.controls.push_back({903, ControlKind::GroupBox, "Y", 6, 52, 160, 44, kGroup, {}});
    AddLabelledField(t, 904, "multiply by", 1226, 12, 64, 60, 80);
    AddLabelledField(t, 905, "divide by", 1227, 12, 80, 60, 80);
    AddButtons(t, 174, false);
    return t;
}

DialogTemplate MathSetup() {
    DialogTemplate t;
    t.number = 151;
    t.caption = "Math Setup";
    t.cx = 240;
    t.cy = 96;
    AddLabelledField(t, 900, "&Ic<H> Criteria (V)", 109, 6, 6, 96, 72);
    t.controls.push_back({901, ControlKind::GroupBox, "Derivative", 6, 24, 174, 66, kGroup, {}});
    AddLabelledField(t, 902, "&Number Of Points", 111, 12, 36, 90, 40);
    t.controls.push_back(
        {1151, ControlKind::CheckBox, "&Discard edge points", 12, 56, 160, 10, kTab | kGroup, {}});
    t.controls.push_back(
        {1152, ControlKind::CheckBox, "&Discard direction", 12, 72, 160, 10, kTab, {}});
    AddButtons(t, 184, true);
    return t;
}

// A modeless window: the listing is a snapshot of the moment it opened and
// is closed with the window's close box. The headers are those of the
// original listing, "Ic" before "Rn" though the lines give Rn first.
DialogTemplate CalculatedCurveParams() {
    DialogTemplate t;
    t.number = 158;
    t.caption = "Calculated Curve Params";
    t.cx = 260;
    t.cy = 142;
    t.controls = {
        {900, ControlKind::Label, "Curve ", 6, 4, 40, 10, 0, {}},
        {901, ControlKind::Label, "Ic", 60, 4, 60, 10, 0, {}},
        {902, ControlKind::Label, "Rn", 140, 4, 60, 10, 0, {}},
        {1105,
         ControlKind::Edit,
         "",
         6,
         16,
         248,
         102,
         style::ReadOnly | style::Multiline | kTab,
         {}},
        {platform::IdCancel, ControlKind::Button, "&Close", 204, 122, 50, 14, kTab | kGroup, {}},
    };
    return t;
}

// Math > Analysis...: the kind of analysis and the criterion on the left,
// the numbers beside them, the buttons on the right and the listing below.
DialogTemplate Analysis() {
    DialogTemplate t;
    t.number = 2400;
    t.caption = "Analysis";
    t.cx = 380;
    t.cy = 262;
    t.controls.push_back({900, ControlKind::GroupBox, "Curves", 6, 4, 112, 38, kGroup, {}});
    t.controls.push_back({2401,
                          ControlKind::RadioButton,
                          "&I-V characteristics",
                          12,
                          14,
                          100,
                          10,
                          kTab | kGroup,
                          {}});
    t.controls.push_back(
        {2402, ControlKind::RadioButton, "I&c(H) pattern", 12, 27, 100, 10, 0, {}});
    t.controls.push_back(
        {901, ControlKind::GroupBox, "Switching criterion", 6, 46, 112, 52, kGroup, {}});
    t.controls.push_back(
        {2403, ControlKind::RadioButton, "&Voltage threshold", 12, 56, 100, 10, kTab | kGroup, {}});
    t.controls.push_back(
        {2404, ControlKind::RadioButton, "&dV/dI maximum", 12, 69, 100, 10, 0, {}});
    t.controls.push_back(
        {2405, ControlKind::RadioButton, "Fraction of the &jump", 12, 82, 100, 10, 0, {}});
    AddLabelledField(t, 902, "Threshold (V; 0: Ic<H>)", 2406, 124, 6, 96, 60);
    AddLabelledField(t, 903, "Jump fraction", 2407, 124, 22, 96, 60);
    AddLabelledField(t, 904, "Rn beyond (x Ic)", 2408, 124, 38, 96, 60);
    t.controls.push_back(
        {2409, ControlKind::CheckBox, "&RSJ fit", 124, 54, 100, 10, kTab | kGroup, {}});
    AddLabelledField(t, 905, "Field calibration (T/A)", 2410, 124, 70, 96, 60);
    AddLabelledField(t, 906, "Fields from (A)", 2411, 124, 86, 96, 60);
    AddLabelledField(t, 907, "Fields to (A)", 2412, 124, 102, 96, 60);
    t.controls.push_back(
        {2413, ControlKind::DefaultButton, "&Analyse", 318, 6, 56, 14, kTab | kGroup, {}});
    t.controls.push_back({2415, ControlKind::Button, "Add C&urves", 318, 24, 56, 14, kTab, {}});
    t.controls.push_back(
        {platform::IdCancel, ControlKind::Button, "&Close", 318, 42, 56, 14, kTab, {}});
    // J(x) runs over junction widths: only on request beside a field pattern.
    t.controls.push_back(
        {2416, ControlKind::CheckBox, "Add J(&x)", 318, 62, 56, 10, kTab | kGroup, {}});
    t.controls.push_back({2414,
                          ControlKind::Edit,
                          "",
                          6,
                          120,
                          368,
                          136,
                          style::ReadOnly | style::Multiline | kTab | kGroup,
                          {}});
    return t;
}

} // namespace

void AddMathTemplates(std::vector<DialogTemplate>& out) {
    out.push_back(Smooth());
    out.push_back(SkipExtraPoints());
    out.push_back(Filter());
    out.push_back(Shift());
    out.push_back(Scale());
    out.push_back(MathSetup());
    out.push_back(CalculatedCurveParams());
    out.push_back(Analysis());
}

} // namespace quorbit::resources
