#pragma once

#include "shell/ui.h"

namespace quorbit {

// The exit question. True when the user answered Yes; the settings are never
// written on the way out, only by the Save Options commands and the option
// dialogs' Save buttons.
bool ConfirmExit(Ui& ui);

} // namespace quorbit
