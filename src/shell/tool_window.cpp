/*
 * Flips a tool window between open and closed, steered by the caller's flag, while the caller's
 * pointer owns the window.
 */
#include "shell/tool_window.h"

namespace quorbit {

void ToggleToolWindow(Ui& ui, const platform::DialogTemplate* tmpl,
                      platform::DialogProcedure& procedure,
                      std::unique_ptr<platform::Dialog>& window, bool& checked,
                      const std::function<void(platform::Dialog&)>& close) {
    if (checked) {
        if (window)
            close(*window);
        // Released only after close has run, since the callback works on the living window.
        window.reset();
        checked = false;
        return;
    }
    window.reset();
    if (tmpl != nullptr)
        window = ui.host.CreateModelessDialog(*tmpl, ui.mainWindow, procedure, 0);
    checked = window != nullptr;
}

} // namespace quorbit
