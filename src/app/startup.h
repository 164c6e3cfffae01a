// The start-up sequence, run once while the main window is made and before
// it is shown. Its order matters: the operator's name; the driver and the
// boards behind it (without a DAC and an ADC board the program refuses to
// run); the currents' remembered readings, taken from the boards the
// built-in virtual currents name, before any setting is read; the settings
// file and every setting; the window's place; automatic scaling; the
// catalog; the offer to restore an interrupted measurement (recorded in the
// catalog); the about box.
#pragma once

#include "app/program.h"

namespace quorbit::app {

// Check numbers of module "kyn".
enum KynCheck : int {
    KynProgramDirectoryTooLong = 1, // the folder leaves no room for "kyn.ini"
    KynDefaultSettingsPath = 2,     // the default settings path does not fit SettingsPath
};

inline constexpr const char* kInitializationErrorTitle = "DAC/ADC Initialization Error";

// 1 when the program may run; 0 when it refused (no driver, or no DAC or no
// ADC board), after telling the user why. The window is attached to the
// program before the call.
int RunStartUpSequence(Program& program);
// The same in two steps, for a host that draws the main window between
// them: everything up to automatic scaling (1 or 0 as above), then the
// catalog, the offer and the about box, which may wait until the window is
// on the screen.
int BeginStartUpSequence(Program& program);
void FinishStartUpSequence(Program& program);

// The parts of the sequence that need no window, for the command-line tools
// too. The driver and its boards, then the currents' remembered readings:
// 1, or 0 after telling the user why the program cannot run.
int StartDriverAndBoards(Program& program);
// The settings path from "i:" (default kyn.ini beside the program), then
// every setting of the load-all list. False when the settings file exists
// but could not be read (told to the user).
bool LoadProgramSettings(Program& program);

} // namespace quorbit::app
