// The modeless tool windows of the main window (Picture Info, Temperature,
// Cursors, the derivative windows): a menu item opens one and closes it
// again, its check mark telling which.
#pragma once

#include <functional>
#include <memory>

#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "shell/ui.h"

namespace quorbit {

// Open (checked): `close` runs on the window, which then goes. Closed: the
// window is made from the template (none: it stays closed) over the main
// window; `checked` says whether that worked. A window that closed itself
// from inside is dropped before a new one is made.
void ToggleToolWindow(Ui& ui, const platform::DialogTemplate* tmpl,
                      platform::DialogProcedure& procedure,
                      std::unique_ptr<platform::Dialog>& window, bool& checked,
                      const std::function<void(platform::Dialog&)>& close);

} // namespace quorbit
