// The live settings edited in the Other, Axes, Delays, Page Setup,
// user-name and Voltage Calibration option dialogs, with the values the
// program starts with before the settings file is read. The variables are
// named after their keys in the settings file.
//
// The Data File Options (section "DataFile") belong to the DAT writer:
// see DataFileOptions in files/data_file_options.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"
#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit {

// Capacity of the axes caption font name: 31 characters and the NUL.
constexpr std::size_t kAxesCaptionFontNameSize = 32;
// Capacity of the operator's name: 63 characters and the NUL.
constexpr std::size_t kUserNameSize = 64;

// How the plot is drawn: ticks, caption font, pen and symbols (sections
// "Setup" and "Graphics"), and what happens to the plot after a measurement.
struct AxesOptions {
    std::uint16_t GridX = 10;       // major ticks of the X axis, 2..1000
    std::uint16_t SmallTicksX = 10; // minor ticks of the X axis, 1..1000
    std::uint16_t GridY = 10;       // major ticks of the Y axis, 2..1000
    std::uint16_t SmallTicksY = 5;  // minor ticks of the Y axis, 1..1000
    // Tick lengths in 0.1 mm; negative sizes point the ticks outwards.
    std::int16_t BigTickSize = 5;          // -100..100
    std::int16_t SmallTickSize = 3;        // -100..100
    std::uint16_t AxesCaptionFontSize = 8; // points, 1..128
    FixedText<kAxesCaptionFontNameSize> AxesCaptionFontName{"MS Sans Serif"};
    // Pen width in 0.1 mm, 0..100. The same variable is read and written by
    // the curve styles ("Graphics", "PenWidth").
    std::int16_t PenWidth = 1;
    std::uint16_t GraphSymbolSize = 2; // half width in 0.1 mm, 1..50 ("Graphics")
    std::uint16_t SwapXY_Axes = 0;     // exchange x and y after IVC and IVF
    std::uint16_t RescalePlotAfterMeasurement = 1;
    // The curves' names in their styles, inside the plot frame.
    std::uint16_t ShowLegend = 0;
    // The main window redraws the picture while a measurement runs.
    std::uint16_t LivePlot = 1;
    // File > Open and Add take the channels, averaging and Ic(H) setup
    // stored in the file's info file (and say which ones changed).
    std::uint16_t ApplyFileSettings = 1;
};

// The timing of the measurements (section "Measure").
struct DelaysOptions {
    // 0: the current is read at each point; 1: only at the ends of a sweep,
    // assuming it is linear in between.
    std::uint16_t CurrentMesureMethod = 0;
    std::uint16_t DelayAfterJumpToStart = 0;    // ms, 0..30000
    std::uint16_t SystemDecayTime = 0;          // ms from setting a current to reading, 0..30000
    std::uint16_t MaxDACStep = 4;               // DAC codes per ramp step, 1..128
    std::uint16_t PrimitiveGeneratorStep = 256; // sweep units, 1..16384
    std::int16_t InteractionTime = 500;         // ms, 0..10000
    std::uint16_t StopAfterEachCurve = 0;       // pause after each curve of an I-V family
};

// The printed page (section "Print"). Margins in the unit of the printing
// code.
struct PageSetupOptions {
    std::uint16_t MarginLeft = 20;   // 0..1000
    std::uint16_t MarginRight = 10;  // 0..1000
    std::uint16_t MarginTop = 20;    // 0..1000
    std::uint16_t MarginBottom = 20; // 0..1000
    std::uint16_t RatioXY = 0;       // 0 golden ratio, 1 extents
    std::uint16_t PageLayout = 0;    // one of the ten layouts, 0..9
};

// The voltage-standard calibration (section "Voltage Standard"). The reals
// are 32-bit floats: the defaults are the nearest floats to the decimals.
struct VoltageCalibrationOptions {
    float Frequency = 8.795E+09f;              // Hz, 1E-10..1E+10 (stored as 8794999808)
    std::uint16_t Shapiro_N = 56;              // number of Shapiro steps, 0..1000
    std::uint16_t Averaging_N = 10;            // points averaged, 1..10000
    std::uint16_t DelayBeforeMSQ12910 = 60000; // ms, 0..65000
    std::uint16_t DelayBeforeMSQ3456 = 15000;  // ms, 0..65000
    std::uint16_t DelayBeforeMSQ78 = 10000;    // ms, 0..65000
    std::uint16_t DelayBetween = 500;          // ms, 0..65000
    float Sigma110 = 0.2f;                     // V, 0..1E+10
    float Sigma34 = 0.004f;                    // V, 0..1E+10
    float Sigma256 = 0.01f;                    // V, 0..1E+10
    float Sigma789 = 0.04f;                    // V, 0..1E+10
    float GainCorr = 0.985f;                   // correction to the gain factor, 0..2
};

struct ProgramOptions {
    AxesOptions axes;
    DelaysOptions delays;
    PageSetupOptions pageSetup;
    VoltageCalibrationOptions voltageCalibration;
    // The operator's name, from option "u:" at start-up; never stored in the
    // settings file.
    FixedText<kUserNameSize> UserName{"anonymous"};
};

// The option dialogs' templates (Data File Options, 157, is the DAT
// writer's).
constexpr int kOtherOptionsTemplate = 170;
constexpr int kAxesOptionsTemplate = 176;
constexpr int kDelaysOptionsTemplate = 177;
constexpr int kPageSetupTemplate = 182;
constexpr int kUserNameTemplate = 199;
constexpr int kVoltageCalibrationTemplate = 200;

// The rows of each dialog, bound to the variables given, which must outlive
// the table. Other Options gathers variables of the axes and the delays.
SettingTable MakeOtherOptionsTable(ProgramOptions& options);
SettingTable MakeAxesOptionsTable(AxesOptions& axes);
SettingTable MakeDelaysOptionsTable(DelaysOptions& delays);
SettingTable MakePageSetupTable(PageSetupOptions& pageSetup);
// One Text row without section and key: the name is never stored.
SettingTable MakeUserNameTable(FixedText<kUserNameSize>& userName);
SettingTable MakeVoltageCalibrationTable(VoltageCalibrationOptions& calibration);

// The tables of the option dialogs, bound to one ProgramOptions, which must
// outlive them. The Data File Options table belongs to the DAT writer's
// settings; the program links it here so the options commands find it.
struct ProgramOptionTables {
    explicit ProgramOptionTables(ProgramOptions& options);
    ProgramOptionTables(const ProgramOptionTables&) = delete;
    ProgramOptionTables& operator=(const ProgramOptionTables&) = delete;

    SettingTable other;
    SettingTable axes;
    SettingTable delays;
    SettingTable pageSetup;
    SettingTable userName;
    SettingTable voltageCalibration;
    SettingTable* dataFileOptions = nullptr;
};

// Joins the load-all and save-all lists with the Axes, Delays, Page Setup
// and Other Options tables at their positions. The Voltage Calibration and
// user-name tables are in neither list: only their dialogs read and write
// them. The Ui and the tables must outlive the registry's use of them.
void JoinProgramOptions(SettingsRegistry& registry, Ui& ui, ProgramOptionTables& tables);

// A menu command that opens one of these dialogs: its template, and whether
// the main window and every view are redrawn after OK.
struct OptionsDialogCommand {
    int command;
    int templateNumber;
    bool redrawAfterOk;
};

// The entry of commands 163, 171, 172, 176, 199, 215 and 142; null for any
// other command.
const OptionsDialogCommand* FindOptionsDialogCommand(int command);
// The table such a command edits; null for other commands and for 142 while
// no Data File Options table is linked.
SettingTable* OptionsTableFor(ProgramOptionTables& tables, int command);
// Runs the dialog of such a command over its table (RunTableDialog's
// result: 1 applied, 0 cancelled, -1 not created, also for a command that
// is not one of these). The caller redraws after 1 when redrawAfterOk says.
int RunOptionsDialogCommand(Ui& ui, ProgramOptionTables& tables, int command,
                            platform::WindowHandle owner, std::string_view settingsPath);

} // namespace quorbit
