// Plain type for labels. The window system writes dialog text bold; the
// program's dialogs show their labels (controls 900-1000) and their
// measured values in a normal-weight copy of the dialog's font, so that
// what the user reads stands apart from what the user presses.
#pragma once

#include <optional>

#include "platform/dialog.h"

namespace quorbit {

// A normal-weight (400) copy of the dialog's font, given to the control
// (which is redrawn). Without a dialog font nothing is set and none is
// returned.
std::optional<platform::DialogFont> MakeNormalWeightFont(platform::Dialog& dialog, int control);
// MakeNormalWeightFont for control 900, then the same font on every control
// numbered 901-1000 that exists. Returns the font for the caller's other
// controls.
std::optional<platform::DialogFont> SetNormalFontOnLabels(platform::Dialog& dialog);
// The normal-weight copy, made for the first control, on every control.
std::optional<platform::DialogFont> SetNormalFontOnAllChildren(platform::Dialog& dialog);

} // namespace quorbit
