// The templates of the table-driven dialogs against the tables they run:
// a row whose control is missing, or is a control of another kind, would
// show nothing and read nothing (or flag a field the user cannot reach).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "daq/averaging.h"
#include "daq/averaging_dialog.h"
#include "math/math_dialogs.h"
#include "math/math_settings.h"
#include "measure/ich_settings.h"
#include "measure/temperature_sweeps.h"
#include "platform/dialog.h"
#include "resources/dialog_templates.h"
#include "settings/setting_table.h"
#include "settings/table_dialog.h"
#include "thermo/thermometer.h"

namespace quorbit {
namespace {

using platform::ControlKind;
using platform::DialogTemplate;
namespace style = platform::style;

// The values the rows point at; they only have to outlive the tables.
struct Live {
    // Four of the ten tables, from "smooth" to "math setup", are built on this one object.
    MathSettings math;
    ShiftValues shift;
    ScaleValues scale;
    daq::AveragingSettings averaging;
    measure::IcHSettings icH;
    measure::VTSettings vt;
    thermo::ThermometerSettings thermometer;
};

// One dialog to check: the template found by number, the caption it must carry, and the table of
// rows that runs it. The name is used only to label failures.
struct TableCase {
    const char* name;
    int templateNumber;
    const char* caption;
    // A plain function pointer is enough because the lambdas below capture nothing. Each gets at
    // its values through the Live it is handed, which therefore has to outlive the returned table.
    SettingTable (*make)(Live&);
    bool storesSettings; // Save and Load belong to dialogs of stored settings
};

// The first four entries each build the whole set of math tables and move out the one they need.
// Shift and scale are the two dialogs that store nothing, so they must have neither Save nor Load,
// and their edit fields must all accept typing.
const TableCase kTables[] = {
    {"smooth", kSmoothTemplate, "Smooth",
     [](Live& l) { return std::move(MakeMathSettingTables(l.math).smoothing); }, true},
    {"filter", kFilterTemplate, "Filter",
     [](Live& l) { return std::move(MakeMathSettingTables(l.math).filter); }, true},
    {"skip extra points", kSkipExtraPointsTemplate, "Skip Extra Points",
     [](Live& l) { return std::move(MakeMathSettingTables(l.math).skipExtraPoints); }, true},
    {"math setup", kMathSetupTemplate, "Math Setup",
     [](Live& l) { return std::move(MakeMathSettingTables(l.math).mathSetup); }, true},
    {"shift", kShiftTemplate, "Shift", [](Live& l) { return MakeShiftTable(l.shift); }, false},
    {"scale", kScaleTemplate, "Scale", [](Live& l) { return MakeScaleTable(l.scale); }, false},
    {"averaging", daq::kAveragingSetupTemplate, "Averaging Setup",
     [](Live& l) { return daq::MakeAveragingTable(l.averaging); }, true},
    {"ic(h) setup", measure::kIcHSetupTemplate, "Ic<H> Setup",
     [](Live& l) { return measure::MakeIcHSetupTable(l.icH); }, true},
    {"v(t) options", measure::kVTOptionsTemplate, "V(T) Options",
     [](Live& l) { return measure::MakeVTOptionsTable(l.vt); }, true},
    {"termometer setup", thermo::kThermometerSetupTemplate, "TermoMeter Setup",
     [](Live& l) { return thermo::MakeThermometerTable(l.thermometer); }, true},
};

// True for a row that lacks a section or a key; one of them missing is enough, since an entry in
// the settings file needs both names.
bool Keyless(const SettingField& row) {
    return row.section.empty() || row.key.empty();
}

// Goes from the rows to the template: each row names a control by number, and that control must
// exist, be enabled and be of the kind the row's type needs. Controls that no row names are not
// looked at here.
TEST(TableTemplates, EveryRowHasAControlOfItsKind) {
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const DialogTemplate* t = resources::FindDialogTemplate(c.templateNumber);
        ASSERT_NE(t, nullptr);
        // A template registered twice would hide behind the first one.
        EXPECT_EQ(t->caption, c.caption);
        // Made anew for each dialog and declared before the table, so the values the rows point at
        // are destroyed after it.
        Live live;
        const SettingTable table = c.make(live);
        // With no rows the loop below would check nothing and the case would pass unnoticed.
        ASSERT_GT(table.rows.size(), 0u);
        for (const SettingField& row : table.rows) {
            SCOPED_TRACE(row.control);
            // The result is asserted before use because the checks that follow read its style and
            // kind.
            const platform::ControlTemplate* control = t->Find(row.control);
            ASSERT_NE(control, nullptr);
            // A control disabled from the start would be skipped on OK.
            EXPECT_EQ(control->style & style::Disabled, 0u);
            // Numbers and text are all typed into an edit field, so four types share one branch.
            // There is no default branch: a row of some other type would pass through without a
            // check of its control's kind.
            switch (row.type) {
            case SettingType::SignedInt:
            case SettingType::UnsignedInt:
            case SettingType::Real:
            case SettingType::Text:
                EXPECT_EQ(control->kind, ControlKind::Edit);
                // Read-only only for a value shown beside stored ones and
                // never stored itself (the averaging status).
                EXPECT_EQ((control->style & style::ReadOnly) != 0,
                          Keyless(row) && c.storesSettings);
                break;
            case SettingType::CheckBox:
                EXPECT_EQ(control->kind, ControlKind::CheckBox);
                break;
            // The row gives the number of one button, and RadioGroupOrder lists the buttons of its
            // group from the template. Each listed one must be a radio button too, not only the
            // one the row names.
            case SettingType::RadioGroup: {
                EXPECT_EQ(control->kind, ControlKind::RadioButton);
                for (int id : RadioGroupOrder(*t, row.control))
                    EXPECT_EQ(t->Find(id)->kind, ControlKind::RadioButton) << id;
                break;
            }
            }
        }
    }
}

// Ids once per template, the fixed buttons, and labels from 900 so that
// they take the normal-weight font (the sample-rate label of Averaging
// Setup keeps its own number: the hook enables it).
TEST(TableTemplates, ButtonsAndNumbering) {
    // Goes the other way from the test above: over the controls of each template, whether or not a
    // row uses them.
    for (const TableCase& c : kTables) {
        SCOPED_TRACE(c.name);
        const DialogTemplate* t = resources::FindDialogTemplate(c.templateNumber);
        ASSERT_NE(t, nullptr);
        // A new set for each template: a number may come back in another dialog, but not twice in
        // the same one.
        std::set<int> ids;
        for (const auto& control : t->controls) {
            // The insert reports false in its second member when the number is already in the set.
            EXPECT_TRUE(ids.insert(control.id).second) << "twice: " << control.id;
            if (control.kind == ControlKind::Label && control.id != daq::ControlSampleRateLabel) {
                EXPECT_GE(control.id, 900) << control.text;
            }
        }
        // Asserted rather than expected, because the next line reads through the pointer. The same
        // holds for Cancel below.
        ASSERT_NE(t->Find(platform::IdOk), nullptr);
        EXPECT_EQ(t->Find(platform::IdOk)->kind, ControlKind::DefaultButton);
        ASSERT_NE(t->Find(platform::IdCancel), nullptr);
        EXPECT_EQ(t->Find(platform::IdCancel)->kind, ControlKind::Button);
        // Compares presence with the flag in both directions: a stored dialog without the button
        // fails, and so does Shift or Scale with one.
        EXPECT_EQ(t->Find(kTableDialogSave) != nullptr, c.storesSettings);
        EXPECT_EQ(t->Find(kTableDialogLoad) != nullptr, c.storesSettings);
    }
}

// Looks for one control with both this kind and exactly this text. The '&' of the shortcut letter,
// letter case and blanks at the ends all count, so "Curve " does not match "Curve". A second
// control with the same text goes unnoticed.
bool HasControlWithText(const DialogTemplate& t, ControlKind kind, const std::string& text) {
    for (const auto& control : t.controls)
        if (control.kind == kind && control.text == text)
            return true;
    return false;
}

// The texts are the program's own, spelling included.
TEST(TableTemplates, FixedTexts) {
    struct Text {
        int templateNumber;
        ControlKind kind;
        const char* text;
    };
    // Template numbers are written out here instead of using the constants, so a changed constant
    // cannot carry the expectation along with it. Several texts stand under more than one kind or
    // template, which is why each entry names all three.
    const Text texts[] = {
        {1553, ControlKind::Label,
         "The smooth function explicitely assumes that the distance between points in x "
         "direction is constant. If it is not the case, the result can be wrong."},
        {1555, ControlKind::Label,
         "Filter function help to remove singular spikes in your curve. Set the critical value "
         "amplitude in units of Y-axis. All spikes with higher amplitude will be cut off."},
        {1554, ControlKind::Label,
         "Skip Extra Points function deletes unnesesary data point by measuring the angle "
         "between adjacent line segments in the curve. If the angle is less than critical, the "
         "intermediate point is removed."},
        {151, ControlKind::Label, "&Ic<H> Criteria (V)"},
        {151, ControlKind::Label, "&Number Of Points"},
        {151, ControlKind::CheckBox, "&Discard edge points"},
        {151, ControlKind::CheckBox, "&Discard direction"},
        {151, ControlKind::DefaultButton, "&OK"},
        {151, ControlKind::Button, "&Cancel"},
        {151, ControlKind::Button, "&Save"},
        {151, ControlKind::Button, "&Load"},
        {201, ControlKind::Label, "Shift along X (phys. units):"},
        {201, ControlKind::Label, "Shift along Y (phys. units):"},
        {1552, ControlKind::Label, "multiply by"},
        {1552, ControlKind::Label, "divide by"},
        {160, ControlKind::CheckBox, "Use Turbo (if possible)"},
        {160, ControlKind::Label,
         "Remember that Start point should be at least two times less than number of points"},
        {1540, ControlKind::GroupBox, "Regular Ic(H)"},
        {1540, ControlKind::GroupBox, "Ic(H) for Step"},
        {1540, ControlKind::Label, "Step while go &Forward"},
        {1540, ControlKind::Label, "Step while jump &Backward"},
        {1540, ControlKind::Label, "&Ic<H> Criteria (V)"},
        {1540, ControlKind::Label, "&Number Of Efforts"},
        {1540, ControlKind::Label, "Step while searching &V=0"},
        {1540, ControlKind::Label, "&Reset Voltage (V)"},
        {1540, ControlKind::Label, "&Voltage of the Step (V)"},
        {1540, ControlKind::Label, "V_Reset &Stabilization back step"},
        {1540, ControlKind::DefaultButton, "&OK"},
        {1540, ControlKind::Button, "&Cancel"},
        {158, ControlKind::Label, "Curve "},
        {158, ControlKind::Label, "Ic"},
        {158, ControlKind::Label, "Rn"},
    };
    // A missing template ends the test at once, while a missing text is only recorded, so one run
    // lists all the wrong texts up to that point.
    for (const Text& x : texts) {
        const DialogTemplate* t = resources::FindDialogTemplate(x.templateNumber);
        ASSERT_NE(t, nullptr) << x.templateNumber;
        EXPECT_TRUE(HasControlWithText(*t, x.kind, x.text)) << x.templateNumber << ": " << x.text;
    }
    // The labels of the check boxes are the check boxes themselves.
    const DialogTemplate* setup = resources::FindDialogTemplate(151);
    // The loop above has shown that some check box has this text; this ties it to its number.
    // Template 151 is known to exist here, since the loop would have ended the test otherwise.
    EXPECT_EQ(setup->Find(1151)->text, "&Discard edge points");
    EXPECT_EQ(setup->Find(1152)->text, "&Discard direction");
    EXPECT_EQ(resources::FindDialogTemplate(160)->Find(1098)->text, "Use Turbo (if possible)");
    // This is the one label the numbering test lets stay below 900, so its kind is checked on its
    // own.
    EXPECT_EQ(resources::FindDialogTemplate(160)->Find(daq::ControlSampleRateLabel)->kind,
              ControlKind::Label);
}

// Numbers on screen name their units, and a shown status says what it
// means: the margins are millimetres, the symbol size tenths of a
// millimetre (the label used to say pixels), the averaging status -13 is
// explained beside it, and opened files' settings can be kept out.
TEST(TableTemplates, UnitsAndMeaningsOnScreen) {
    struct Text {
        int templateNumber;
        int control;
        const char* contains;
    };
    const Text texts[] = {
        {182, 901, "(mm)"},
        {170, 900, "(0.1mm)"},
        {170, 1199, "Apply the settings of opened files"},
        {160, 908, "-13:"},
    };
    for (const Text& x : texts) {
        const DialogTemplate* t = resources::FindDialogTemplate(x.templateNumber);
        ASSERT_NE(t, nullptr) << x.templateNumber;
        const auto* c = t->Find(x.control);
        ASSERT_NE(c, nullptr) << x.templateNumber << " " << x.control;
        EXPECT_NE(c->text.find(x.contains), std::string::npos) << c->text;
    }
}

// This window is not in kTables because no setting table runs it; its list is a read-only edit
// field of several lines.
TEST(TableTemplates, CalculatedCurveParamsWindow) {
    const DialogTemplate* t = resources::FindDialogTemplate(kCalculatedParamsTemplate);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Calculated Curve Params");
    const platform::ControlTemplate* list = t->Find(kCalculatedParamsList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, ControlKind::Edit);
    // The style is a set of bits, so each flag is masked out and compared with zero, whatever
    // other bits are set.
    EXPECT_NE(list->style & style::ReadOnly, 0u);
    EXPECT_NE(list->style & style::Multiline, 0u);
    // One button: "&Close", the Cancel command, which also Escape sends.
    for (const auto& control : t->controls) {
        // Both button kinds are caught, so an added OK button would fail on its number.
        if (control.kind == ControlKind::Button || control.kind == ControlKind::DefaultButton) {
            EXPECT_EQ(control.id, platform::IdCancel);
            EXPECT_EQ(control.text, "&Close");
        }
    }
    // The loop above would also pass if the template had no button at all; this rules that out.
    EXPECT_NE(t->Find(platform::IdCancel), nullptr);
}

} // namespace
} // namespace quorbit
