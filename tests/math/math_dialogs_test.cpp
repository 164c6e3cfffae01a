// The math dialogs on their own templates, driven through the table-driven
// dialog procedure as the user drives them, and the "Calculated Curve
// Params" window.
#include "math/math_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "fakes/fake_host.h"
#include "math_test_util.h"
#include "settings/table_dialog.h"
#include "settings/temp_dir.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;
using testing::EvenlySpaced;
using testing::PointsOf;
using testing::SetPicture;

// Public: the tables of cases below reach into it.
class MathDialogsTest : public ::testing::Test {
public:
    // Members are built in this order and later ones refer to earlier ones: `ui` to `host`,
    // `pictures` to `allocator`, the tables to the values they edit, `path` to `dir`. Moving one
    // above what it uses would hand out a reference to an object not yet built.
    FakeHost host;
    Ui ui{host};
    testing::RefusingAllocator allocator;
    Pictures pictures{allocator};
    MathSettings settings;
    // The rows refer to `settings` itself, so a dialog that ends with OK writes straight to the
    // live values the tests read back.
    MathSettingTables tables = MakeMathSettingTables(settings);
    ShiftValues shift;
    ScaleValues scale;
    SettingTable shiftTable = MakeShiftTable(shift);
    SettingTable scaleTable = MakeScaleTable(scale);
    bool autoScale = true;
    float minX = 0, maxX = 1, minY = 0, maxY = 1;
    testing::TempDir dir;
    std::string path = dir.File("kyn.ini");
    platform::WindowHandle mainWindow = host.NewWindow({100, 50, 900, 650});

    // As the program runs them: the table dialogs over the settings file,
    // owned by the main window.
    MathContext ctx{ui,
                    pictures,
                    settings,
                    tables,
                    PlotScaling{autoScale, minX, maxX, minY, maxY},
                    [this](int templateNumber, SettingTable& table) {
                        // Reads `ui.mainWindow` when a command runs, not when `ctx` is built, so
                        // the assignment in SetUp comes early enough.
                        return RunTableDialog(ui, templateNumber, ui.mainWindow, table, path);
                    },
                    {},
                    {}};

    void SetUp() override { ui.mainWindow = mainWindow; }

    // Runs one modal dialog to its end. The script has to be queued first, because RunTableDialog
    // returns only after the dialog has ended: 1 after OK, 0 after Cancel or the close box.
    int Run(int templateNumber, SettingTable& table, FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunTableDialog(ui, templateNumber, mainWindow, table, path);
    }
};

// One field of one dialog: what it shows at first, a text its limits refuse,
// and a text they take with the value that then reaches the setting.
struct FieldCase {
    const char* name;
    int templateNumber;
    // Takes the fixture because the case table is a constant outside it, while each test has its
    // own setting tables. Lambdas without captures convert to this pointer type.
    SettingTable* (*table)(MathDialogsTest&);
    int control;
    const char* shown;
    const char* bad;
    const char* good;
    float (*live)(const MathDialogsTest&);
    float expected;
};

// The refused texts include a value above the upper limit (129 over 128), one below the lower (0
// under 1 for the points), an empty field and text that is no number. Accepted texts such as 128,
// 90 and 1E-20 lie on a limit, so the limits themselves are allowed. Each accepted value differs
// from the one shown at first, so a wrong or missing change is noticed.
const FieldCase kFields[] = {
    {"smooth", kSmoothTemplate, [](MathDialogsTest& t) { return &t.tables.smoothing; }, 100, "5",
     "129", "128", [](const MathDialogsTest& t) { return float(t.settings.smoothParameter); }, 128},
    {"filter", kFilterTemplate, [](MathDialogsTest& t) { return &t.tables.filter; }, 101, "10",
     "-1", "0.5", [](const MathDialogsTest& t) { return t.settings.filterParameter; }, 0.5f},
    {"skip extra points", kSkipExtraPointsTemplate,
     [](MathDialogsTest& t) { return &t.tables.skipExtraPoints; }, 1230, "3", "90.5", "90",
     [](const MathDialogsTest& t) { return t.settings.sepCriticalAngle; }, 90},
    {"math setup, criterion", kMathSetupTemplate,
     [](MathDialogsTest& t) { return &t.tables.mathSetup; }, 109, "1E-05", "x", "2E-4",
     [](const MathDialogsTest& t) { return t.settings.icCriterion; }, 2e-4f},
    {"math setup, points", kMathSetupTemplate,
     [](MathDialogsTest& t) { return &t.tables.mathSetup; }, 111, "4", "0", "1",
     [](const MathDialogsTest& t) { return float(t.settings.derivePoints); }, 1},
    {"shift x", kShiftTemplate, [](MathDialogsTest& t) { return &t.shiftTable; }, 1220, "0",
     "2E+20", "-1E+20", [](const MathDialogsTest& t) { return t.shift.dx; }, -1e20f},
    {"shift y", kShiftTemplate, [](MathDialogsTest& t) { return &t.shiftTable; }, 1221, "0", "",
     "2.5", [](const MathDialogsTest& t) { return t.shift.dy; }, 2.5f},
    {"scale x multiply", kScaleTemplate, [](MathDialogsTest& t) { return &t.scaleTable; }, 1222,
     "1", "-2E+20", "-3", [](const MathDialogsTest& t) { return t.scale.xMul; }, -3},
    {"scale x divide", kScaleTemplate, [](MathDialogsTest& t) { return &t.scaleTable; }, 1224, "1",
     "0", "1000", [](const MathDialogsTest& t) { return t.scale.xDiv; }, 1000},
    {"scale y multiply", kScaleTemplate, [](MathDialogsTest& t) { return &t.scaleTable; }, 1226,
     "1", "abc", "1E-3", [](const MathDialogsTest& t) { return t.scale.yMul; }, 1e-3f},
    {"scale y divide", kScaleTemplate, [](MathDialogsTest& t) { return &t.scaleTable; }, 1227, "1",
     "-1", "1E-20", [](const MathDialogsTest& t) { return t.scale.yDiv; }, 1e-20f},
};

// One fixture serves all cases, so values applied by earlier rows stay. The `shown` texts still
// hold because no two rows edit the same control.
TEST_F(MathDialogsTest, BadFieldIsFlaggedThenOkApplies) {
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        // The host collects beeps across cases; without this the exact comparison below would
        // count those of earlier rows.
        host.beeps.clear();
        const float before = c.live(*this);
        const int result = Run(c.templateNumber, *c.table(*this), [&](FakeDialog& d) {
            EXPECT_EQ(d.Text(c.control), c.shown);
            d.Type(c.control, c.bad);
            d.Click(platform::IdOk);
            ASSERT_FALSE(d.Ended());
            EXPECT_EQ(d.FocusedControl(), c.control);
            // A refused OK must leave the setting alone and write neither the bad value nor a
            // clipped one.
            EXPECT_EQ(c.live(*this), before);
            d.Type(c.control, c.good);
            d.Click(platform::IdOk);
            EXPECT_TRUE(d.Ended());
        });
        EXPECT_EQ(result, 1);
        // Exactly one beep: the refused OK sounds it, the accepted one is silent.
        EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
        EXPECT_EQ(c.live(*this), c.expected);
    }
}

// Types a text that the limits accept, so only the way the dialog is left can keep it from the
// setting. Both ways out return 0.
TEST_F(MathDialogsTest, CancelAndTheCloseBoxKeepTheSettings) {
    for (const FieldCase& c : kFields) {
        for (bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeBox ? ", close box" : ", cancel"));
            const float before = c.live(*this);
            const int result = Run(c.templateNumber, *c.table(*this), [&](FakeDialog& d) {
                d.Type(c.control, c.good);
                if (closeBox)
                    d.Close();
                else
                    d.Click(platform::IdCancel);
                EXPECT_TRUE(d.Ended());
            });
            EXPECT_EQ(result, 0);
            EXPECT_EQ(c.live(*this), before);
        }
    }
}

TEST_F(MathDialogsTest, MathSetupCheckBoxes) {
    const int result = Run(kMathSetupTemplate, tables.mathSetup, [](FakeDialog& d) {
        EXPECT_EQ(d.CheckState(1151), 1);
        EXPECT_EQ(d.CheckState(1152), 1);
        // A click toggles the box, here from 1 to 0. Box 1152 is left alone and has to come back
        // as 1, so OK must write each box from its own state.
        d.Click(1151);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(settings.deriveDiscardEdge, 0);
    EXPECT_EQ(settings.deriveDiscardDir, 1);
}

// Save writes what the dialog shows under the setting's key and applies
// nothing; Load brings the file back into the dialog.
TEST_F(MathDialogsTest, SaveAndLoadOfTheStoredSettings) {
    struct Case {
        int templateNumber;
        SettingTable MathSettingTables::*table;
        int control;
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {kSmoothTemplate, &MathSettingTables::smoothing, 100, "9", "SmoothParameter=9"},
        {kFilterTemplate, &MathSettingTables::filter, 101, "25", "FilterParameter=25"},
        {kSkipExtraPointsTemplate, &MathSettingTables::skipExtraPoints, 1230, "7.5",
         "SEP_CriticalAngle=7.5"},
        {kMathSetupTemplate, &MathSettingTables::mathSetup, 111, "16", "DerivePoints=16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const MathSettings before = settings;
        const int result = Run(c.templateNumber, tables.*c.table, [&](FakeDialog& d) {
            const std::string shown = d.Text(c.control);
            d.Type(c.control, c.typed);
            d.Click(kTableDialogSave);
            EXPECT_FALSE(d.Ended());
            // Overwrites the field after Save. Without this the text would already match, and a
            // Load that did nothing would pass.
            d.Type(c.control, "1");
            d.Click(kTableDialogLoad);
            EXPECT_EQ(d.Text(c.control), c.typed);
            // Leaves by Cancel, so a change in the settings compared below could not be blamed on
            // OK.
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(result, 0);
        const std::string file = testing::ReadBytes(path);
        EXPECT_NE(file.find("[Math]"), std::string::npos) << file;
        EXPECT_NE(file.find(c.line), std::string::npos) << file;
        EXPECT_EQ(settings.smoothParameter, before.smoothParameter);
        EXPECT_EQ(settings.filterParameter, before.filterParameter);
        EXPECT_EQ(settings.sepCriticalAngle, before.sepCriticalAngle);
        EXPECT_EQ(settings.derivePoints, before.derivePoints);
    }
}

// The commands find their dialogs by number: what the user types reaches
// the picture.
TEST_F(MathDialogsTest, CommandsRunTheirTemplates) {
    SetPicture(pictures.CurrentPicture, {{{1, 2}, {3, 4}}});
    // Queued before the command is called, since the command returns only after its dialog. The
    // caption shows that the command opened the right template.
    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Template().caption, "Shift");
        d.Type(1220, "10");
        d.Type(1221, "-2");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(ShiftCommand(ctx), 1);
    EXPECT_EQ(PointsOf(pictures.CurrentPicture.curves[0]),
              (std::vector<CurvePoint>{{11, 0}, {13, 2}}));

    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Template().caption, "Scale");
        d.Type(1222, "1000");
        d.Type(1227, "2");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(ScaleCommand(ctx), 1);
    // Scale works on the picture as already shifted: x 11 * 1000 = 11000, y 2 / 2 = 1. The two
    // fields left alone stay at 1 and change nothing.
    EXPECT_EQ(PointsOf(pictures.CurrentPicture.curves[0]),
              (std::vector<CurvePoint>{{11000, 0}, {13000, 1}}));

    SetPicture(pictures.CurrentPicture, {EvenlySpaced({0, 0, 10, 0, 0})});
    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Template().caption, "Smooth");
        d.Type(100, "2");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(SmoothCommand(ctx), 1);
    // With 2 points on each side the mean at the peak is 10 / 5 = 2. The same 2 is expected at the
    // ends, where a mean over only the three points present would give 10 / 3.
    for (const CurvePoint& p : PointsOf(pictures.CurrentPicture.curves[0]))
        EXPECT_FLOAT_EQ(p.y, 2.0f);

    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Template().caption, "Math Setup");
        d.Type(111, "8");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(MathSetupCommand(ctx), 0); // nothing to redraw
    EXPECT_EQ(settings.derivePoints, 8);
}

// A symmetric I-V curve: 10 ohms outside a zero-voltage branch of +-2 mA.
std::vector<CurvePoint> IvCurve() {
    std::vector<CurvePoint> points;
    for (int i = -5; i <= 5; ++i) {
        const float amps = i * 1e-3f;
        // The branch is chosen by the whole number `i`, so rounding in `amps` cannot move its
        // edge. Points -2 to 2 read 0 V, and at i = 3 the voltage steps to 10 * 0.003 = 0.03 V.
        const float volts = (i > 2 || i < -2) ? 10.0f * amps : 0.0f;
        points.push_back({amps, volts});
    }
    return points;
}

// Creating the window needs no script, because it is modeless and the call returns while it is
// open. The text must equal what ResistanceIcText gives for the same context, with a numbered
// entry for each of the two curves.
TEST_F(MathDialogsTest, CalculatedCurveParamsShowsTheListing) {
    SetPicture(pictures.CurrentPicture, {IvCurve(), EvenlySpaced({0, 1, 2, 3})});
    CalculatedCurveParamsWindow w = CreateCalculatedCurveParamsWindow(ctx);
    ASSERT_NE(w.dialog, nullptr);
    ASSERT_EQ(host.modelessCreated.size(), 1u);
    EXPECT_EQ(host.modelessCreated[0].number, kCalculatedParamsTemplate);

    const std::string text = w.dialog->Text(kCalculatedParamsList);
    EXPECT_EQ(text, ResistanceIcText(ctx));
    EXPECT_EQ(text.rfind("000 :  Rn = ", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n001 :  Rn = "), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // Centred over the main window.
    platform::Rect r;
    ASSERT_TRUE(host.GetWindowRect(w.dialog->Handle(), r));
    // The main window spans 100 to 900 and 50 to 650, so its centre is (1000 / 2, 700 / 2) = (500,
    // 350).
    EXPECT_EQ(r.left + r.Width() / 2, 500);
    EXPECT_EQ(r.top + r.Height() / 2, 350);
}

// The listing is a snapshot; each use opens a window of its own, which only
// its close box ends.
TEST_F(MathDialogsTest, CalculatedCurveParamsWindowsAreIndependent) {
    SetPicture(pictures.CurrentPicture, {IvCurve()});
    CalculatedCurveParamsWindow first = CreateCalculatedCurveParamsWindow(ctx);
    const std::string before = first.dialog->Text(kCalculatedParamsList);
    settings.icCriterion = 1.0f; // the whole curve is now inside the band
    SetPicture(pictures.CurrentPicture, {IvCurve(), IvCurve()});
    CalculatedCurveParamsWindow second = CreateCalculatedCurveParamsWindow(ctx);
    ASSERT_NE(second.dialog, nullptr);
    EXPECT_NE(first.dialog->Handle(), second.dialog->Handle());
    EXPECT_EQ(first.dialog->Text(kCalculatedParamsList), before);
    EXPECT_NE(second.dialog->Text(kCalculatedParamsList), before);

    auto& fake = static_cast<FakeDialog&>(*first.dialog);
    // A refresh must show the stored text again, not compute the listing anew from the changed
    // picture and settings.
    fake.Refresh();
    EXPECT_EQ(fake.Text(kCalculatedParamsList), before);
    fake.Close();
    EXPECT_TRUE(fake.Ended());
    // Each window has its own procedure with its own closed state, so closing the first must leave
    // the second open.
    EXPECT_TRUE(first.procedure->Closed());
    EXPECT_FALSE(second.procedure->Closed());
    EXPECT_FALSE(static_cast<FakeDialog&>(*second.dialog).Ended());
}

// Without a title bar the window still closes: by its button and by Escape.
TEST_F(MathDialogsTest, CalculatedCurveParamsClosesByButtonAndEscape) {
    SetPicture(pictures.CurrentPicture, {IvCurve()});
    CalculatedCurveParamsWindow byButton = CreateCalculatedCurveParamsWindow(ctx);
    auto& button = static_cast<FakeDialog&>(*byButton.dialog);
    // The button carries the Cancel id, and Escape in a Windows dialog arrives as the same
    // command, so both ways lead to one close.
    button.Click(platform::IdCancel);
    EXPECT_TRUE(button.Ended());
    EXPECT_TRUE(byButton.procedure->Closed());

    CalculatedCurveParamsWindow byEscape = CreateCalculatedCurveParamsWindow(ctx);
    auto& escape = static_cast<FakeDialog&>(*byEscape.dialog);
    escape.PressEscape();
    EXPECT_TRUE(escape.Ended());
    EXPECT_TRUE(byEscape.procedure->Closed());
}

TEST_F(MathDialogsTest, CalculatedCurveParamsThatCannotOpen) {
    host.refuseDialogs = true;
    CalculatedCurveParamsWindow w = CreateCalculatedCurveParamsWindow(ctx);
    // A refused window gives a null `dialog`, so a caller has to test it before use.
    EXPECT_EQ(w.dialog, nullptr);
}

} // namespace
} // namespace quorbit
