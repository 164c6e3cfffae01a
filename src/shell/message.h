// Message boxes with their sound, and the runners of modal dialogs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"
#include "platform/host.h"
#include "shell/ui.h"

namespace quorbit {

// The sound that belongs to the icon bits of a message-box style.
platform::BeepKind BeepForStyle(std::uint32_t style);

// Sounds the beep of the style's icon, then shows the box; returns the
// button pressed.
int ShowMessage(platform::Host& host, platform::WindowHandle owner, std::string_view text,
                std::string_view title, std::uint32_t style);

// Run the dialog template with the given number or resource name; -1 when
// the template does not exist or the dialog cannot be created.
int RunModalDialog(Ui& ui, int templateNumber, platform::WindowHandle owner,
                   platform::DialogProcedure& procedure);
int RunModalDialogParam(Ui& ui, int templateNumber, platform::WindowHandle owner,
                        platform::DialogProcedure& procedure, std::intptr_t param);
int RunModalDialog(Ui& ui, std::string_view templateName, platform::WindowHandle owner,
                   platform::DialogProcedure& procedure);
int RunModalDialogParam(Ui& ui, std::string_view templateName, platform::WindowHandle owner,
                        platform::DialogProcedure& procedure, std::intptr_t param);

// Puts the window's centre on the centre of the reference window, keeping
// its size and its place in the stacking order, without activating it.
void CenterOverWindow(platform::Host& host, platform::WindowHandle window,
                      platform::WindowHandle reference);

// A control's rectangle in its dialog's client coordinates.
platform::Rect ControlRectInClient(const platform::Dialog& dialog, int control);

} // namespace quorbit
