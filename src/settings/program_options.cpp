/*
 * Ties the program's live settings to the rows their dialogs edit, and finds the table for a menu
 * command. The Make functions build rows that point at fields of the options passed in, so
 * applying a table changes those fields directly. ProgramOptionTables builds its tables once;
 * JoinProgramOptions registers four of them for loading and saving, and RunOptionsDialogCommand
 * opens one by command number. A command is known in two places, kCommands for its template and
 * OptionsTableFor for its table, and a new dialog needs an entry in both.
 */
#include "settings/program_options.h"

#include <array>
#include <string_view>

#include "settings/table_dialog.h"

namespace quorbit {

namespace {

// These texts are looked up in users' files. After a change here, values stored under the old
// section name read as missing and the live values stay in force.
constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kGraphics = "Graphics";
constexpr std::string_view kMeasure = "Measure";
constexpr std::string_view kPrint = "Print";
constexpr std::string_view kVoltageStandard = "Voltage Standard";

// Commands and templates are numbered separately: 176 is the Page Setup command but also the
// template of the Axes dialog. The array size must match the entries, since a larger one would add
// zero-filled entries that a lookup of command 0 would find.
constexpr std::array<OptionsDialogCommand, 7> kCommands = {{
    {163, kOtherOptionsTemplate, true},
    {171, kAxesOptionsTemplate, true},
    {172, kDelaysOptionsTemplate, false},
    {176, kPageSetupTemplate, false},
    {199, kUserNameTemplate, false},
    {215, kVoltageCalibrationTemplate, false},
    {142, 157, false}, // Data File Options
}};

// The callbacks hold references, so each run works on the table and the live variables as they are
// then, with the path given for that run.
void JoinTable(SettingsRegistry& registry, SettingsSlot slot, Ui& ui, SettingTable& table) {
    registry.Join(
        slot, [&ui, &table](std::string_view path) { LoadTable(ui, table, path); },
        [&ui, &table](std::string_view path) { SaveTable(ui, table, path); });
}

} // namespace

SettingTable MakeOtherOptionsTable(ProgramOptions& options) {
    SettingTable t;
    t.rows.push_back(
        UnsignedIntRow(1164, options.axes.GraphSymbolSize, kGraphics, "GraphSymbolSize", 1, 50));
    // This variable lives in DelaysOptions, but MakeDelaysOptionsTable has no row for it, so it is
    // loaded and saved with this table only.
    t.rows.push_back(
        RadioGroupRow(1175, options.delays.CurrentMesureMethod, kMeasure, "CurrentMesureMethod"));
    t.rows.push_back(CheckBoxRow(1196, options.axes.SwapXY_Axes, kSetup, "SwapXY_Axes"));
    t.rows.push_back(CheckBoxRow(1197, options.axes.RescalePlotAfterMeasurement, kSetup,
                                 "RescalePlotAfterMeasurement"));
    t.rows.push_back(CheckBoxRow(1198, options.axes.LivePlot, kSetup, "LivePlot"));
    t.rows.push_back(
        CheckBoxRow(1199, options.axes.ApplyFileSettings, kSetup, "ApplyFileSettings"));
    return t;
}

SettingTable MakeAxesOptionsTable(AxesOptions& axes) {
    SettingTable t;
    t.rows.push_back(UnsignedIntRow(1165, axes.GridX, kSetup, "GridX", 2, 1000));
    t.rows.push_back(UnsignedIntRow(1166, axes.SmallTicksX, kSetup, "SmallTicksX", 1, 1000));
    t.rows.push_back(UnsignedIntRow(1167, axes.GridY, kSetup, "GridY", 2, 1000));
    t.rows.push_back(UnsignedIntRow(1168, axes.SmallTicksY, kSetup, "SmallTicksY", 1, 1000));
    t.rows.push_back(SignedIntRow(1169, axes.BigTickSize, kSetup, "BigTickSize", -100, 100));
    t.rows.push_back(SignedIntRow(1170, axes.SmallTickSize, kSetup, "SmallTickSize", -100, 100));
    t.rows.push_back(
        UnsignedIntRow(1171, axes.AxesCaptionFontSize, kSetup, "AxesCaptionFontSize", 1, 128));
    // The row's buffer is as large as the variable, so a name of up to 31 characters that fits the
    // one also fits the other.
    t.rows.push_back(TextRow(1172, axes.AxesCaptionFontName, kSetup, "AxesCaptionFontName",
                             kAxesCaptionFontNameSize));
    t.rows.push_back(SignedIntRow(1173, axes.PenWidth, kGraphics, "PenWidth", 0, 100));
    t.rows.push_back(CheckBoxRow(1174, axes.ShowLegend, kSetup, "ShowLegend"));
    return t;
}

SettingTable MakeDelaysOptionsTable(DelaysOptions& delays) {
    SettingTable t;
    t.rows.push_back(UnsignedIntRow(1177, delays.DelayAfterJumpToStart, kMeasure,
                                    "DelayAfterJumpToStart", 0, 30000));
    // Controls 1166 to 1169 also appear in the Axes table for other settings; a control number
    // identifies a row only within its own dialog.
    t.rows.push_back(
        UnsignedIntRow(1166, delays.SystemDecayTime, kMeasure, "SystemDecayTime", 0, 30000));
    t.rows.push_back(UnsignedIntRow(1167, delays.MaxDACStep, kMeasure, "MaxDACStep", 1, 128));
    t.rows.push_back(UnsignedIntRow(1168, delays.PrimitiveGeneratorStep, kMeasure,
                                    "PrimitiveGeneratorStep", 1, 16384));
    // A negative period means never: no progress is shown while measuring.
    SettingField interaction =
        SignedIntRow(1169, delays.InteractionTime, kMeasure, "InteractionTime", -32768, 10000);
    // Replaces the wording AllowedValues would build from the limits, "a whole number from -32768
    // to 10000", which would not tell the user what a negative number means.
    interaction.allowed = "a whole number from 0 to 10000 (ms), or negative for never";
    t.rows.push_back(std::move(interaction));
    t.rows.push_back(CheckBoxRow(1214, delays.StopAfterEachCurve, kMeasure, "StopAfterEachCurve"));
    return t;
}

SettingTable MakePageSetupTable(PageSetupOptions& page) {
    SettingTable t;
    // Rows are tied to controls by number, not by position. Their order decides how TableWriteFile
    // adds missing keys: a new section gets MarginLeft, MarginRight, MarginTop and so on.
    t.rows.push_back(UnsignedIntRow(209, page.MarginLeft, kPrint, "MarginLeft", 0, 1000));
    t.rows.push_back(UnsignedIntRow(211, page.MarginRight, kPrint, "MarginRight", 0, 1000));
    t.rows.push_back(UnsignedIntRow(210, page.MarginTop, kPrint, "MarginTop", 0, 1000));
    t.rows.push_back(UnsignedIntRow(212, page.MarginBottom, kPrint, "MarginBottom", 0, 1000));
    t.rows.push_back(RadioGroupRow(1192, page.RatioXY, kPrint, "RatioXY"));
    t.rows.push_back(RadioGroupRow(1191, page.PageLayout, kPrint, "PageLayout"));
    return t;
}

SettingTable MakeUserNameTable(FixedText<kUserNameSize>& userName) {
    SettingTable t;
    t.rows.push_back(TextRow(1210, userName, "", "", kUserNameSize));
    return t;
}

SettingTable MakeVoltageCalibrationTable(VoltageCalibrationOptions& c) {
    SettingTable t;
    const auto real = [&t](std::uint16_t control, float& v, std::string_view key, float low,
                           float high) {
        t.rows.push_back(RealRow(control, v, kVoltageStandard, key, low, high));
    };
    // The upper limit of 65000 used below needs an unsigned row; a signed 16-bit one ends at
    // 32767.
    const auto whole = [&t](std::uint16_t control, std::uint16_t& v, std::string_view key,
                            std::uint16_t low, std::uint16_t high) {
        t.rows.push_back(UnsignedIntRow(control, v, kVoltageStandard, key, low, high));
    };
    real(1215, c.Frequency, "Frequency", 1E-10f, 1E+10f);
    whole(1216, c.Shapiro_N, "Shapiro_N", 0, 1000);
    whole(1217, c.Averaging_N, "Averaging_N", 1, 10000);
    whole(1224, c.DelayBeforeMSQ12910, "DelayBeforeMSQ12910", 0, 65000);
    whole(1227, c.DelayBeforeMSQ3456, "DelayBeforeMSQ3456", 0, 65000);
    whole(1228, c.DelayBeforeMSQ78, "DelayBeforeMSQ78", 0, 65000);
    whole(1219, c.DelayBetween, "DelayBetween", 0, 65000);
    real(1220, c.Sigma110, "Sigma110", 0, 1E+10f);
    real(1223, c.Sigma34, "Sigma34", 0, 1E+10f);
    real(1221, c.Sigma256, "Sigma256", 0, 1E+10f);
    real(1222, c.Sigma789, "Sigma789", 0, 1E+10f);
    real(1225, c.GainCorr, "GainCorr", 0, 2);
    return t;
}

// No variable has a row in two of these tables, so saving one does not write a setting of another.
// dataFileOptions stays null until the program links it.
ProgramOptionTables::ProgramOptionTables(ProgramOptions& options)
    : other(MakeOtherOptionsTable(options)), axes(MakeAxesOptionsTable(options.axes)),
      delays(MakeDelaysOptionsTable(options.delays)),
      pageSetup(MakePageSetupTable(options.pageSetup)),
      userName(MakeUserNameTable(options.UserName)),
      voltageCalibration(MakeVoltageCalibrationTable(options.voltageCalibration)) {}

void JoinProgramOptions(SettingsRegistry& registry, Ui& ui, ProgramOptionTables& tables) {
    JoinTable(registry, SettingsSlot::AxesOptions, ui, tables.axes);
    JoinTable(registry, SettingsSlot::DelaysOptions, ui, tables.delays);
    JoinTable(registry, SettingsSlot::PageSetup, ui, tables.pageSetup);
    JoinTable(registry, SettingsSlot::OtherOptions, ui, tables.other);
}

const OptionsDialogCommand* FindOptionsDialogCommand(int command) {
    for (const auto& c : kCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

SettingTable* OptionsTableFor(ProgramOptionTables& tables, int command) {
    switch (command) {
    case 163:
        return &tables.other;
    case 171:
        return &tables.axes;
    case 172:
        return &tables.delays;
    case 176:
        return &tables.pageSetup;
    case 199:
        return &tables.userName;
    case 215:
        return &tables.voltageCalibration;
    case 142:
        return tables.dataFileOptions;
    default:
        return nullptr;
    }
}

int RunOptionsDialogCommand(Ui& ui, ProgramOptionTables& tables, int command,
                            platform::WindowHandle owner, std::string_view settingsPath) {
    const OptionsDialogCommand* entry = FindOptionsDialogCommand(command);
    SettingTable* table = OptionsTableFor(tables, command);
    // Both lookups must succeed. Command 142 has an entry in kCommands at all times, but its table
    // is null until it is linked, and it must not be dereferenced before that.
    if (entry == nullptr || table == nullptr)
        return -1;
    return RunTableDialog(ui, entry->templateNumber, owner, *table, settingsPath);
}

} // namespace quorbit
