// The modeless windows the main window owns, as far as the program keeps
// them here: the refresh that every change of the picture ends with, and
// the "Calculated Curve Params" listing of command 110.
#pragma once

#include "app/program.h"

namespace quorbit::app {

// Every open window owned by the main window gets the refresh message.
void SendRefreshToOwnedWindows(Program& program);

// Command 110: a new "Calculated Curve Params" window listing Rn and Ic of
// every curve; it is not updated afterwards. 1 when the window was made,
// -1 when it could not be.
int OpenCalculatedCurveParams(Program& program);

// Command 240: the Analysis window (one at a time; when it is open it
// analyses the picture again). 1 when it is open, -1 when it could not be
// made.
int OpenAnalysis(Program& program);

} // namespace quorbit::app
