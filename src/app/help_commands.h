// The Help menu: the help file's contents and its keyword search, shown by
// the system's help viewer; and telling the viewer to close on exit.
#pragma once

#include "app/program.h"

namespace quorbit::app {

// Command 195.
int HelpContentsCommand(Program& program);
// Command 196: the search with an empty partial key, which opens the
// viewer's search.
int HelpSearchCommand(Program& program);
// On exit: the viewer closes the program's help file.
void QuitHelp(Program& program);

} // namespace quorbit::app
