// The settings commands of the Options menu: loading and saving every
// setting and the main window's position, into the settings file or into
// one the user chooses.
#pragma once

#include <string_view>

#include "app/program.h"

namespace quorbit::app {

// Check numbers of module "ex".
enum ExCheck : int {
    ExSettingsPathTooLong = 1, // a chosen settings file's path was cut to 127 characters
};

// Command 218: the window takes its remembered place (the whole desktop
// when none is stored).
int LoadWindowPositionCommand(Program& program);
// Command 140.
int SaveWindowPositionCommand(Program& program);
// Command 201: a settings file chosen (or, on Cancel, the current one) is
// read whole, then the window position.
int LoadOptionsCommand(Program& program);
// Command 202: every setting and the window position into SettingsPath.
int SaveOptionsCommand(Program& program);
// Command 203: as 202 into a chosen file, which becomes SettingsPath; on
// Cancel into the current one.
int SaveOptionsAsCommand(Program& program);

// Every setting from SettingsPath (the load-all list); a file that exists
// but cannot be read is reported, and the settings stay as they were.
// False when it could not be read.
bool LoadSettingsAndReport(Program& program);

// At start-up: a measurement journal left beside the settings file by a
// crash is offered for restoring (picture, picture info, channel and
// averaging settings). A restored picture keeps its journal until it is
// saved; a declined or unreadable journal is removed, and one that another
// process measures into is only mentioned.
void OfferInterruptedMeasurement(Program& program);

// SettingsPath becomes the path, cut (and reported) when it does not fit.
void SetSettingsPath(Program& program, std::string_view path, const char* module, int check);

} // namespace quorbit::app
