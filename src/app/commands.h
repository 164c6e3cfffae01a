// The main window's command table: every command number of the menu and of
// the accelerator table leads to one entry, which either calls the handler
// of the subsystem that owns the command or does the few lines itself (a
// settings dialog, a tool window toggle, a help call, a redraw).
#pragma once

#include <span>

#include "app/program.h"

namespace quorbit::app {

// The refresh message every window owned by the main window receives after
// the picture changed: the first user message number plus 11.
constexpr int kRefreshMessage = 0x0400 + 11;

enum class CommandStatus {
    Handled,  // the command does what the program does with it
    NoAction, // the command exists and does nothing (Export As, Self Calibration ...)
    Pending,  // its subsystem is not part of the program yet: it does nothing for now
};

struct CommandEntry {
    int first = 0; // the command, or the first of a range (the waveform programs)
    int last = 0;
    CommandStatus status = CommandStatus::NoAction;
    // The command's result; null for NoAction and Pending.
    int (*handler)(Program& program, int command) = nullptr;
    const char* what = ""; // what the command does, for listings
};

std::span<const CommandEntry> CommandTable();
// The entry of a command number, or null when the table has none.
const CommandEntry* FindCommand(int command);

// Runs the command's entry; any other number does nothing. Returns the
// handler's result (0 for commands without one).
int DispatchCommand(Program& program, int command);

// A key of the accelerator table: the command is sent only while its menu
// item is not grayed, as a grayed item sends nothing, not even by its key.
int DispatchAccelerator(Program& program, int command);

// The main window is drawn again at once, then every window it owns gets
// the refresh message and reads the picture again.
void RefreshAllViews(Program& program);
// The same, but the main window paints at its next paint.
void InvalidateAllViews(Program& program);

// The menu item states as the program's state gives them: Undo is grayed
// until the first undo copy, the tool windows' items are checked while
// their window is open, and the rest keep the menu's own states.
bool MenuItemGrayed(const Program& program, int command);
bool MenuItemChecked(const Program& program, int command);

// After a measurement dialog that changed the picture: automatic scaling
// when "RescalePlotAfterMeasurement" is set; for the I-V characteristic (29)
// and the I-V families (186) with "SwapXY_Axes" set, the exchange of the
// axes (command 144) with the fixed view range kept as it was; else a
// redraw.
void AfterMeasurement(Program& program, int command);

// Command numbers the table refers to by name.
enum Command : int {
    CmdAbout = 2,
    CmdSave = 33,
    CmdExchangeAxes = 144,
    CmdExit = 125,
    CmdIVCharacteristic = 29,
    CmdIVFamilies = 186,
    CmdOpen = 197,
    CmdAdd = 198,
    CmdHelpContents = 195,
    CmdHelpSearch = 196,
    CmdUndo = 187,
    CmdPictureInfo = 135,
    CmdCursors = 132,
    CmdDerivativeWindowX = 180,
    CmdDerivativeWindowY = 181,
    CmdTemperature = 134,
    CmdPrint = 206,
    CmdExportPlot = 207,
    CmdAnalysis = 240,
    CmdMapWindow = 241,
    CmdCatalog = 242,
};

} // namespace quorbit::app
