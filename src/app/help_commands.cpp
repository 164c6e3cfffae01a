/*
 * Passes the Help menu's requests to the program's help viewer, if there is one; a missing viewer
 * and one that reports failure end alike, in the same message box and a result of 0.
 */
#include "app/help_commands.h"

#include "shell/message.h"

namespace quorbit::app {
namespace {

int Report(Program& p, bool shown) {
    if (shown)
        return 1;
    ShowMessage(p.host, p.ui.mainWindow, "Can not find quorbit.hlp", "WinHelp Call Error",
                platform::mb::Ok | platform::mb::IconHand);
    return 0;
}

} // namespace

int HelpContentsCommand(Program& program) {
    return Report(program, program.help && program.help->ShowContents());
}

int HelpSearchCommand(Program& program) {
    return Report(program, program.help && program.help->ShowSearch());
}

void QuitHelp(Program& program) {
    if (program.help)
        program.help->Quit();
}

} // namespace quorbit::app
