/*
 * Checks the option tables that tie the program's settings to keys of the INI file and to dialog
 * controls. The fixture joins a fake host, a temporary folder and one options object with its
 * tables, so a test can save, load or run a dialog and then inspect the options, the messages and
 * the real file. Dialogs are driven by scripts queued in host.dialogScripts before the call that
 * runs them, because that call returns only when the dialog has ended. The expected keys,
 * templates and limits stand in constant lists, so a changed default or range must be changed
 * there too.
 */
#include "settings/program_options.h"

#include <gtest/gtest.h>

#include "resources/about_pictures.h"

#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "resources/dialog_templates.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"
#include "settings/table_dialog.h"
#include "temp_dir.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::ControlKind;
using platform::DialogTemplate;
using testing::FileExists;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Passes "<missing>" as the fallback, so a key that is absent from the file fails a comparison
// with that text and is not mistaken for an empty value.
std::string ReadKey(std::string_view section, std::string_view key, const std::string& path) {
    char buffer[kSettingTextSize];
    ReadStringSetting(section, key, "<missing>", buffer, sizeof buffer, path);
    return buffer;
}

// Members are built in the order they are declared, so ui must follow host, path must follow dir
// and tables must follow options. GoogleTest makes a new fixture for each test, so options starts
// from the built-in values every time.
class ProgramOptionsTest : public ::testing::Test {
protected:
    FakeHost host;
    Ui ui{host};
    TempDir dir;
    // Only a name at first: the file comes into being when a test writes or saves it, and the
    // FileExists checks below count on that.
    std::string path = dir.File("kyn.ini");
    ProgramOptions options;
    ProgramOptionTables tables{options};

    // The tables that are stored, in the order of the load-all list.
    std::vector<SettingTable*> StoredTables() {
        // The user name has a table too, but it is left out because the name is not kept in the
        // file. The calibration table is included because its own dialog saves and loads it,
        // although loading all settings passes it by.
        return {&tables.axes, &tables.delays, &tables.pageSetup, &tables.other,
                &tables.voltageCalibration};
    }
};

struct StoredKey {
    const char* section;
    const char* key;
    // Compared character by character, so it fixes the number format as well as the value:
    // 8.795E+09 would not match 8795000000.
    const char* text;
};

// Every key of the option tables with the text its built-in value is
// written as.
constexpr StoredKey kDefaults[] = {
    {"Setup", "GridX", "10"},
    {"Setup", "SmallTicksX", "10"},
    {"Setup", "GridY", "10"},
    {"Setup", "SmallTicksY", "5"},
    {"Setup", "BigTickSize", "5"},
    {"Setup", "SmallTickSize", "3"},
    {"Setup", "AxesCaptionFontSize", "8"},
    {"Setup", "AxesCaptionFontName", "MS Sans Serif"},
    {"Graphics", "PenWidth", "1"},
    {"Measure", "DelayAfterJumpToStart", "0"},
    {"Measure", "SystemDecayTime", "0"},
    {"Measure", "MaxDACStep", "4"},
    {"Measure", "PrimitiveGeneratorStep", "256"},
    {"Measure", "InteractionTime", "500"},
    {"Measure", "StopAfterEachCurve", "0"},
    {"Setup", "ShowLegend", "0"},
    {"Print", "MarginLeft", "20"},
    {"Print", "MarginRight", "10"},
    {"Print", "MarginTop", "20"},
    {"Print", "MarginBottom", "20"},
    {"Print", "RatioXY", "0"},
    {"Print", "PageLayout", "0"},
    {"Graphics", "GraphSymbolSize", "2"},
    {"Measure", "CurrentMesureMethod", "0"},
    {"Setup", "SwapXY_Axes", "0"},
    {"Setup", "RescalePlotAfterMeasurement", "1"},
    {"Setup", "LivePlot", "1"},
    {"Setup", "ApplyFileSettings", "1"},
    {"Voltage Standard", "Frequency", "8.795E+09"},
    {"Voltage Standard", "Shapiro_N", "56"},
    {"Voltage Standard", "Averaging_N", "10"},
    {"Voltage Standard", "DelayBeforeMSQ12910", "60000"},
    {"Voltage Standard", "DelayBeforeMSQ3456", "15000"},
    {"Voltage Standard", "DelayBeforeMSQ78", "10000"},
    {"Voltage Standard", "DelayBetween", "500"},
    {"Voltage Standard", "Sigma110", "0.2"},
    {"Voltage Standard", "Sigma34", "0.004"},
    {"Voltage Standard", "Sigma256", "0.01"},
    {"Voltage Standard", "Sigma789", "0.04"},
    {"Voltage Standard", "GainCorr", "0.985"},
};

TEST_F(ProgramOptionsTest, DefaultsAreWrittenUnderTheirKeysInTheirFormats) {
    std::size_t rows = 0;
    for (SettingTable* t : StoredTables()) {
        SaveTable(ui, *t, path);
        rows += t->rows.size();
    }
    // The loop below only looks up keys that are in kDefaults. Comparing the counts also catches a
    // row that was added to a table without an entry in the list.
    EXPECT_EQ(rows, std::size(kDefaults));
    for (const auto& k : kDefaults) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(ReadKey(k.section, k.key, path), k.text);
    }
    // Floats between 2^33 and 2^34 lie 1024 apart, so 8795000000 is held as 8588867 * 1024 =
    // 8794999808. The text in the file is rounded back to 8.795E+09.
    EXPECT_EQ(options.voltageCalibration.Frequency, 8794999808.0f);
    EXPECT_EQ(options.UserName.view(), "anonymous");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ProgramOptionsTest, EveryTableRoundTripsThroughTheFile) {
    // Every value set here differs from the built-in one, so a key that was not saved or not
    // loaded shows up as a default in the checks below. Many of the values sit exactly on a limit,
    // which the load must still accept.
    ProgramOptions changed;
    // The braces fill the members by position, so reordering AxesOptions would move these values
    // to other settings. The checks after the load read them by name.
    changed.axes = {3, 4, 6, 7, -50, -100, 12, FixedText<32>{"Arial"}, 0, 9, 1, 0};
    changed.delays = {1, 30000, 12, 128, 16384, 10000, 1};
    changed.pageSetup = {0, 1000, 5, 6, 1, 9};
    changed.voltageCalibration = {1.5e9f, 0,    10000, 1,     2,     3,
                                  65000,  0.5f, 1e10f, 0.25f, 1e-6f, 2.0f};
    // These tables are bound to changed, while the fixture's tables are bound to options. Saving
    // through one set and loading through the other leaves the file as the only way for a value to
    // get across.
    ProgramOptionTables source(changed);
    for (SettingTable* t : {&source.axes, &source.delays, &source.pageSetup, &source.other,
                            &source.voltageCalibration})
        SaveTable(ui, *t, path);
    // The sign must reach the file as text; a tick size written as an unsigned number would come
    // back as a large positive one.
    EXPECT_EQ(ReadKey("Setup", "BigTickSize", path), "-50");

    for (SettingTable* t : StoredTables())
        LoadTable(ui, *t, path);
    const AxesOptions& a = options.axes;
    EXPECT_EQ(a.GridX, 3);
    EXPECT_EQ(a.SmallTicksX, 4);
    EXPECT_EQ(a.GridY, 6);
    EXPECT_EQ(a.SmallTicksY, 7);
    EXPECT_EQ(a.BigTickSize, -50);
    EXPECT_EQ(a.SmallTickSize, -100);
    EXPECT_EQ(a.AxesCaptionFontSize, 12);
    EXPECT_EQ(a.AxesCaptionFontName.view(), "Arial");
    EXPECT_EQ(a.PenWidth, 0);
    EXPECT_EQ(a.GraphSymbolSize, 9);
    EXPECT_EQ(a.SwapXY_Axes, 1);
    EXPECT_EQ(a.RescalePlotAfterMeasurement, 0);
    const DelaysOptions& d = options.delays;
    EXPECT_EQ(d.CurrentMesureMethod, 1);
    EXPECT_EQ(d.DelayAfterJumpToStart, 30000);
    EXPECT_EQ(d.SystemDecayTime, 12);
    EXPECT_EQ(d.MaxDACStep, 128);
    EXPECT_EQ(d.PrimitiveGeneratorStep, 16384);
    EXPECT_EQ(d.InteractionTime, 10000);
    EXPECT_EQ(d.StopAfterEachCurve, 1);
    const PageSetupOptions& p = options.pageSetup;
    EXPECT_EQ(p.MarginLeft, 0);
    EXPECT_EQ(p.MarginRight, 1000);
    EXPECT_EQ(p.MarginTop, 5);
    EXPECT_EQ(p.MarginBottom, 6);
    EXPECT_EQ(p.RatioXY, 1);
    EXPECT_EQ(p.PageLayout, 9);
    const VoltageCalibrationOptions& v = options.voltageCalibration;
    EXPECT_EQ(v.Frequency, 1.5e9f);
    EXPECT_EQ(v.Shapiro_N, 0);
    EXPECT_EQ(v.Averaging_N, 10000);
    EXPECT_EQ(v.DelayBeforeMSQ12910, 1);
    EXPECT_EQ(v.DelayBeforeMSQ3456, 2);
    EXPECT_EQ(v.DelayBeforeMSQ78, 3);
    EXPECT_EQ(v.DelayBetween, 65000);
    EXPECT_EQ(v.Sigma110, 0.5f);
    EXPECT_EQ(v.Sigma34, 1e10f);
    EXPECT_EQ(v.Sigma256, 0.25f);
    // 1e-6 has no exact binary form and passes through decimal text, so a difference of 1e-12, one
    // part in a million, is allowed. The other floats of this test are exact in binary and are
    // compared for equality.
    EXPECT_NEAR(v.Sigma789, 1e-6f, 1e-12f);
    EXPECT_EQ(v.GainCorr, 2.0f);
}

TEST_F(ProgramOptionsTest, LoadAllAndSaveAllTakeTheTablesAtTheirPlaces) {
    SettingsRegistry registry;
    // The tables have to join before the probes do: within a slot the probe is expected to run
    // after the table, so that it sees the values that table has just loaded.
    JoinProgramOptions(registry, ui, tables);
    // Probes joined after each table see what the list has loaded so far.
    std::vector<std::string> seen;
    // Joins a load callback that records the slot number, then GridX, MaxDACStep, MarginLeft and
    // GraphSymbolSize. The empty last argument gives the probe nothing to do when all settings are
    // saved.
    auto probe = [&](SettingsSlot slot) {
        registry.Join(slot,
                      [&, slot](std::string_view) {
                          seen.push_back(std::to_string(static_cast<int>(slot)) + ":" +
                                         std::to_string(options.axes.GridX) + "," +
                                         std::to_string(options.delays.MaxDACStep) + "," +
                                         std::to_string(options.pageSetup.MarginLeft) + "," +
                                         std::to_string(options.axes.GraphSymbolSize));
                      },
                      {});
    };
    for (SettingsSlot s : {SettingsSlot::AxesOptions, SettingsSlot::DelaysOptions,
                           SettingsSlot::PageSetup, SettingsSlot::OtherOptions})
        probe(s);
    // One key for each table, each with a value unlike the built-in one. Shapiro_N=3 is there so
    // that the check after the load can tell whether the calibration table was read.
    WriteBytes(path, "[Setup]\r\nGridX=20\r\n[Measure]\r\nMaxDACStep=8\r\n[Print]\r\n"
                     "MarginLeft=30\r\n[Graphics]\r\nGraphSymbolSize=7\r\n"
                     "[Voltage Standard]\r\nShapiro_N=3\r\n");
    LoadAllSettings(registry, path);
    // The built-in values are 10, 4, 20 and 2, and each probe sees one more of them replaced.
    // GraphSymbolSize is a member of options.axes, yet it stays 2 until slot 4, because its row
    // belongs to the table of the other options. The leading numbers also fix the values of the
    // SettingsSlot constants.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:20,4,20,2", "2:20,8,20,2", "3:20,8,30,2",
                                              "4:20,8,30,7"}));
    // The calibration is read only by its own dialog.
    EXPECT_EQ(options.voltageCalibration.Shapiro_N, 56);

    // Saving goes to a second file, because path already holds a [Voltage Standard] section and
    // its absence could not be checked there.
    const std::string saved = dir.File("saved.ini");
    options.UserName.Assign("Ann");
    SaveAllSettings(registry, saved);
    EXPECT_EQ(ReadKey("Setup", "GridX", saved), "20");
    EXPECT_EQ(ReadKey("Graphics", "GraphSymbolSize", saved), "7");
    EXPECT_EQ(ReadBytes(saved).find("Voltage Standard"), std::string::npos);
    EXPECT_EQ(ReadBytes(saved).find("Ann"), std::string::npos);
}

// The control kind that shows each row type.
ControlKind KindOf(SettingType type) {
    switch (type) {
    case SettingType::CheckBox:
        return ControlKind::CheckBox;
    case SettingType::RadioGroup:
        return ControlKind::RadioButton;
    // Number, float and text rows all end up here, since an edit field shows them all. A new row
    // type that is shown by another control needs its own case.
    default:
        return ControlKind::Edit;
    }
}

struct TemplateCase {
    int command;
    int templateNumber;
    const char* caption;
    // False for the user name alone: it is not kept in the file, so its dialog must have neither
    // button.
    bool saveAndLoad;
};

// A command number and its template number are separate things: command 163 opens template 170,
// while 199 happens to be both.
constexpr TemplateCase kTemplates[] = {
    {163, 170, "Other Options", true},     {171, 176, "Axes Options", true},
    {172, 177, "Delays Options", true},    {176, 182, "Page Setup", true},
    {199, 199, "Change user name", false}, {215, 200, "Voltage Calibration Options", true},
};

// Follows each command to its template and to its table, then looks up every row's control in that
// template. A row that names a control the dialog lacks, or one of the wrong kind, fails here
// before any dialog is run.
TEST_F(ProgramOptionsTest, EveryTemplateHasTheControlsItsTableNames) {
    for (const auto& c : kTemplates) {
        SCOPED_TRACE(c.caption);
        const DialogTemplate* t = resources::FindDialogTemplate(c.templateNumber);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->caption, c.caption);
        const OptionsDialogCommand* command = FindOptionsDialogCommand(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->templateNumber, c.templateNumber);
        SettingTable* table = OptionsTableFor(tables, c.command);
        ASSERT_NE(table, nullptr);
        for (const SettingField& row : table->rows) {
            SCOPED_TRACE(row.control);
            const platform::ControlTemplate* control = t->Find(row.control);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->kind, KindOf(row.type));
            if (row.type == SettingType::RadioGroup) {
                // A radio row names only the first button of its group. RadioGroupOrder finds the
                // rest in the template, and each of them must be a radio button as well.
                for (int id : RadioGroupOrder(*t, row.control))
                    EXPECT_EQ(t->Find(id)->kind, ControlKind::RadioButton) << id;
            }
        }
        for (int button : {platform::IdOk, platform::IdCancel})
            EXPECT_NE(t->Find(button), nullptr);
        // Comparing presence with the flag fails in both directions: when a button is missing and
        // when one is there that should not be.
        for (int button : {kTableDialogSave, kTableDialogLoad})
            EXPECT_EQ(t->Find(button) != nullptr, c.saveAndLoad);
    }
}

// The setting stores a button's position in this order and not its control number, so moving a
// button in a template changes what stored files mean. The order need not follow the numbers: in
// the group of 1191 that button comes first, and 1185 stands before 1184.
TEST(OptionTemplates, RadioGroupsRunInTheOrderOfTheirIndices) {
    struct Group {
        int templateNumber;
        int control;
        std::vector<int> order;
    };
    const Group groups[] = {
        {170, 1175, {1175, 1176}},
        {182, 1192, {1192, 1193}},
        {182, 1191, {1191, 1187, 1188, 1189, 1190, 1194, 1183, 1185, 1184, 1186}},
        {157, 1228, {1228, 1229, 1230}},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.control);
        const DialogTemplate* t = resources::FindDialogTemplate(g.templateNumber);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(RadioGroupOrder(*t, g.control), g.order);
    }
    // Each page layout has its picture.
    const DialogTemplate* page = resources::FindDialogTemplate(182);
    ASSERT_NE(page, nullptr);
    // Ten pictures, as many as the group of 1191 above has buttons.
    for (int picture : {192, 188, 189, 191, 190, 196, 185, 186, 187, 184}) {
        ASSERT_NE(page->Find(picture), nullptr) << picture;
        EXPECT_EQ(page->Find(picture)->kind, ControlKind::Custom);
        EXPECT_EQ(page->Find(picture)->className, resources::kPictureClassName);
        // A picture control carries its own number as its text, so control 192 has the text "192".
        EXPECT_EQ(page->Find(picture)->text, std::to_string(picture));
    }
}

// This template is checked apart from kTemplates because the fixture's tables have no table for it
// until one is linked through dataFileOptions.
TEST(OptionTemplates, DataFileOptionsTemplate) {
    const DialogTemplate* t = resources::FindDialogTemplate(157);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->caption, "Data File Options");
    const std::pair<int, ControlKind> controls[] = {
        {1228, ControlKind::RadioButton},
        {1229, ControlKind::RadioButton},
        {1230, ControlKind::RadioButton},
        {1100, ControlKind::Edit},
        {1098, ControlKind::CheckBox},
        {platform::IdOk, ControlKind::DefaultButton},
        {platform::IdCancel, ControlKind::Button},
        {kTableDialogSave, ControlKind::Button},
        {kTableDialogLoad, ControlKind::Button},
    };
    for (const auto& [id, kind] : controls) {
        ASSERT_NE(t->Find(id), nullptr) << id;
        EXPECT_EQ(t->Find(id)->kind, kind) << id;
    }
    // The old "save in INI file" boxes are shown greyed.
    for (int id = 1232; id <= 1235; ++id) {
        ASSERT_NE(t->Find(id), nullptr) << id;
        EXPECT_EQ(t->Find(id)->kind, ControlKind::CheckBox);
        EXPECT_NE(t->Find(id)->style & platform::style::Disabled, 0u) << id;
    }
}

TEST_F(ProgramOptionsTest, DelimiterGroupStoresTheIndexOfTheButton) {
    std::uint16_t delimiter = 1;
    SettingTable table;
    // The row refers to the local variable, so delimiter must outlive both dialog runs. Only the
    // first button, 1228, is named; 1229 and 1230 follow from the template.
    table.rows.push_back(RadioGroupRow(1228, delimiter, "DataFile", "DelimitterID"));
    host.dialogScripts.push_back([](FakeDialog& d) {
        // The index starts at 1, and 1228 + 1 is the second button of the group. Clicking 1230
        // then stores 2.
        EXPECT_EQ(d.CheckState(1229), 1);
        d.Click(1230);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunTableDialog(ui, 157, platform::NoWindow, table, path), 1);
    EXPECT_EQ(delimiter, 2);
    host.dialogScripts.push_back([](FakeDialog& d) {
        // 1230 was the checked button, so now none of the three is. The stored index becomes 3,
        // one past the last valid index of 2.
        d.SetCheck(1230, 0);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunTableDialog(ui, 157, platform::NoWindow, table, path), 1);
    EXPECT_EQ(delimiter, 3);
}

// Control numbers repeat between dialogs (1166 is in both 171 and 172), so a case needs the
// command as well as the control.
struct LimitCase {
    int command;
    int control;
    const char* rejected;
    const char* accepted; // as the field shows it afterwards
};

// Each number row just outside and exactly at a limit.
constexpr LimitCase kLimits[] = {
    {163, 1164, "0", "1"},
    {163, 1164, "51", "50"},
    {171, 1165, "1", "1000"},
    {171, 1165, "1001", "2"},
    {171, 1166, "0", "1"},
    {171, 1166, "1001", "1000"},
    {171, 1167, "1", "2"},
    {171, 1167, "1001", "1000"},
    {171, 1168, "0", "1"},
    {171, 1168, "1001", "1000"},
    {171, 1169, "-101", "-100"},
    {171, 1169, "101", "100"},
    {171, 1170, "-101", "-50"},
    {171, 1170, "101", "100"},
    {171, 1171, "0", "1"},
    {171, 1171, "129", "128"},
    {171, 1173, "-1", "0"},
    {171, 1173, "101", "100"},
    {172, 1177, "30001", "30000"},
    {172, 1166, "30001", "0"},
    {172, 1167, "0", "1"},
    {172, 1167, "129", "128"},
    {172, 1168, "0", "1"},
    {172, 1168, "16385", "16384"},
    {172, 1169, "-32769", "-32768"},
    {172, 1169, "10001", "10000"},
    {176, 209, "1001", "1000"},
    {176, 211, "1001", "0"},
    {176, 210, "1001", "1000"},
    {176, 212, "1001", "1000"},
    // The float limit 1E-10 widened to double lies a little above 1E-10.
    {215, 1215, "1E-10", "2E-10"},
    {215, 1215, "1.1E+10", "1E+10"},
    {215, 1216, "1001", "1000"},
    {215, 1217, "0", "1"},
    {215, 1217, "10001", "10000"},
    {215, 1224, "65001", "65000"},
    {215, 1227, "65001", "0"},
    {215, 1228, "65001", "65000"},
    {215, 1219, "65001", "65000"},
    {215, 1220, "-1E-06", "0"},
    {215, 1223, "2E+10", "1E+10"},
    {215, 1221, "-1", "1E+10"},
    {215, 1222, "1.5E+10", "0"},
    {215, 1225, "2.1", "2"},
    {215, 1225, "-0.1", "0"},
};

TEST_F(ProgramOptionsTest, EveryNumberRowKeepsToItsLimits) {
    for (const auto& c : kLimits) {
        SCOPED_TRACE(std::to_string(c.control) + " " + c.rejected + " / " + c.accepted);
        // Beeps are counted for each case, so those of the case before must go first. The messages
        // are cleared further down for the same reason.
        host.beeps.clear();
        host.dialogScripts.push_back([&](FakeDialog& d) {
            d.Type(c.control, c.rejected);
            d.Click(platform::IdOk);
            // A refused value keeps the dialog open and puts the focus on the field at fault, so
            // the same script can go on to type an accepted value.
            EXPECT_FALSE(d.Ended());
            EXPECT_EQ(d.FocusedControl(), c.control);
            d.Type(c.control, c.accepted);
            d.Click(platform::IdOk);
            EXPECT_TRUE(d.Ended());
        });
        EXPECT_EQ(RunOptionsDialogCommand(ui, tables, c.command, platform::NoWindow, path), 1);
        EXPECT_EQ(host.beeps.size(), 1u);
        // The refusal says what the field takes.
        ASSERT_FALSE(host.messages.empty());
        EXPECT_NE(host.messages.back().text.find("\nAllowed: "), std::string::npos)
            << host.messages.back().text;
        host.messages.clear();
        // A second run shows the value as the field formats it. The script presses no button, and
        // the run then returns 0, as it does after Cancel.
        host.dialogScripts.push_back(
            [&](FakeDialog& d) { EXPECT_EQ(d.Text(c.control), c.accepted); });
        EXPECT_EQ(RunOptionsDialogCommand(ui, tables, c.command, platform::NoWindow, path), 0);
    }
    // The options carry over from case to case, so the last accepted value stays: GridX is 2 from
    // the second case of control 1165, not 1000 from the first.
    EXPECT_EQ(options.axes.GridX, 2);
    EXPECT_EQ(options.voltageCalibration.Frequency, 1e10f);
    // OK changes the options in memory only. No script here pressed Save, so no file may have
    // appeared.
    EXPECT_FALSE(FileExists(path));
}

// The result is 1 after OK, 0 when the dialog ends without it, and -1 when no dialog runs, either
// because the command has no table linked or because it is unknown.
TEST_F(ProgramOptionsTest, CommandsRunTheirDialogsAndSayWhenToRedraw) {
    for (const auto& c : kTemplates) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(RunOptionsDialogCommand(ui, tables, c.command, platform::NoWindow, path), 0);
        ASSERT_FALSE(host.dialogsRun.empty());
        EXPECT_EQ(host.dialogsRun.back().number, c.templateNumber);
        EXPECT_EQ(FindOptionsDialogCommand(c.command)->redrawAfterOk,
                  c.command == 163 || c.command == 171);
    }
    host.dialogsRun.clear();
    // Data File Options runs only once its table is linked.
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 142, platform::NoWindow, path), -1);
    EXPECT_TRUE(host.dialogsRun.empty());
    std::uint16_t width = 12;
    SettingTable dataFile;
    dataFile.rows.push_back(UnsignedIntRow(1100, width, "DataFile", "ColumnWidth", 6, 32));
    // The table is linked by its address, and its row refers to width, so both locals must live
    // until the dialog has run.
    tables.dataFileOptions = &dataFile;
    host.dialogScripts.push_back([](FakeDialog& d) {
        d.Type(1100, "20");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 142, platform::NoWindow, path), 1);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(host.dialogsRun.back().number, 157);
    EXPECT_EQ(FindOptionsDialogCommand(33), nullptr);
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 33, platform::NoWindow, path), -1);
}

TEST_F(ProgramOptionsTest, UserNameIsEditedButNeverStored) {
    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Text(1210), "anonymous");
        EXPECT_EQ(d.TextLimit(1210), 63);
        // The field stops at its limit of 63, so 7 of the 70 characters are dropped. What remains
        // is a valid name and OK takes it without a message.
        d.Type(1210, std::string(70, 'x'));
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 199, platform::NoWindow, path), 1);
    EXPECT_EQ(options.UserName.view(), std::string(63, 'x'));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(host.messages.empty());
}

// The refusal names the range of the field in words, and the focus goes
// back to the field with its text selected.
TEST_F(ProgramOptionsTest, ARefusedFieldIsToldWhatItTakes) {
    struct Case {
        int command;
        int control;
        const char* typed;
        const char* allowed;
    };
    // The wording depends on the row: whole numbers, whole numbers with a unit and a special
    // meaning, and floats. Text that is no number at all, such as abc, gets the same answer as a
    // number out of range.
    const Case cases[] = {
        {171, 1165, "1", "Allowed: a whole number from 2 to 1000."},
        {171, 1169, "101", "Allowed: a whole number from -100 to 100."},
        {172, 1169, "10001",
         "Allowed: a whole number from 0 to 10000 (ms), or negative for never."},
        {215, 1215, "0", "Allowed: a number from 1e-10 to 1e+10."},
        {172, 1167, "abc", "Allowed: a whole number from 1 to 128."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        host.messages.clear();
        host.dialogScripts.push_back([&](FakeDialog& d) {
            d.Type(c.control, c.typed);
            d.Click(platform::IdOk);
            EXPECT_FALSE(d.Ended());
            EXPECT_EQ(d.FocusedControl(), c.control);
            // The refused text is still in the field, so the script leaves by Cancel, which does
            // not check it.
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(RunOptionsDialogCommand(ui, tables, c.command, platform::NoWindow, path), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text,
                  "This value is not allowed here.\n" + std::string(c.allowed));
    }
}

// A negative interactivity period means "never show progress": the dialog
// takes it, and the settings file gives it back without a word.
TEST_F(ProgramOptionsTest, NegativeInteractionTimeMeansNeverAndIsKept) {
    host.dialogScripts.push_back([](FakeDialog& d) {
        d.Type(1169, "-1");
        d.Click(platform::IdOk);
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 172, platform::NoWindow, path), 1);
    EXPECT_EQ(options.delays.InteractionTime, -1);
    EXPECT_TRUE(host.messages.empty());

    WriteBytes(path, "[Measure]\r\nInteractionTime=-1\r\n");
    // Set to something other than -1 first, or a load that did nothing would pass the check below.
    options.delays.InteractionTime = 500;
    // This object is not handed to LoadTable. The check on its keys relies on it taking note of
    // refused values while it is alive, so it must be declared before the load.
    OutOfRangeSettings noted;
    LoadTable(ui, tables.delays, path);
    EXPECT_EQ(options.delays.InteractionTime, -1);
    EXPECT_TRUE(noted.keys.empty());
}

// Load in a dialog names the values it did not take, as loading the
// settings file does.
TEST_F(ProgramOptionsTest, LoadInADialogNamesValuesOutsideTheirRange) {
    // One value below its limit of 2 and one that is allowed: a refused key must not keep the
    // others in the same file from being taken.
    WriteBytes(path, "[Setup]\r\nGridX=0\r\nGridY=12\r\n");
    host.dialogScripts.push_back([&](FakeDialog& d) {
        d.Click(kTableDialogLoad);
        EXPECT_EQ(d.Text(1165), "10") << "the value in force stays";
        EXPECT_EQ(d.Text(1167), "12");
        // Checked inside the script because the message has to appear at the Load button, while
        // the dialog is still open.
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text,
                  "These settings in\n" + path +
                      "\nwere outside their range; the values in force were kept:\n"
                      "[Setup] GridX (allowed: a whole number from 2 to 1000)");
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 171, platform::NoWindow, path), 0);
}

// Save writes what the fields show, not what the options hold. After Save and then Cancel the file
// therefore has -50, while BigTickSize in memory is still 5.
TEST_F(ProgramOptionsTest, AxesDialogAcceptsANegativeTickAndSavesItWithItsSign) {
    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Text(1172), "MS Sans Serif");
        d.Type(1169, "-50");
        d.Click(kTableDialogSave);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 171, platform::NoWindow, path), 0);
    EXPECT_EQ(options.axes.BigTickSize, 5);
    EXPECT_EQ(ReadKey("Setup", "BigTickSize", path), "-50");
    EXPECT_EQ(ReadKey("Setup", "AxesCaptionFontName", path), "MS Sans Serif");
    // Save writes the whole table, so an untouched row is in the file too, even one that lives in
    // another section.
    EXPECT_EQ(ReadKey("Graphics", "PenWidth", path), "1");
}

TEST_F(ProgramOptionsTest, VoltageCalibrationShowsAndSavesFloats) {
    host.dialogScripts.push_back([](FakeDialog& d) {
        EXPECT_EQ(d.Text(1215), "8.795E+09");
        EXPECT_EQ(d.Text(1225), "0.985");
        EXPECT_EQ(d.Text(1224), "60000");
        d.Click(kTableDialogSave);
        // OK reads every field back although nothing was typed. The shown text 8.795E+09 has to
        // give the same float again, or a value would drift each time the dialog is confirmed.
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunOptionsDialogCommand(ui, tables, 215, platform::NoWindow, path), 1);
    EXPECT_EQ(ReadKey("Voltage Standard", "Frequency", path), "8.795E+09");
    EXPECT_EQ(ReadKey("Voltage Standard", "Sigma34", path), "0.004");
    EXPECT_EQ(options.voltageCalibration.Frequency, 8794999808.0f);
}

} // namespace
} // namespace quorbit
