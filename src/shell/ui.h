// What every part of the program needs to talk to the user: the host and
// the main window that owns message boxes and dialogs.
#pragma once

#include "platform/host.h"

namespace quorbit {

struct Ui {
    explicit Ui(platform::Host& h) : host(h) {}
    platform::Host& host;
    platform::WindowHandle mainWindow = platform::NoWindow;
    // The modeless tool window that is active now; the message loop offers
    // it every message first (keyboard navigation inside the tool window).
    platform::WindowHandle ActiveModelessDialog = platform::NoWindow;
};

// Tool windows call this from their activation handling.
inline void SetActiveModelessDialog(Ui& ui, platform::WindowHandle window, bool active) {
    ui.ActiveModelessDialog = active ? window : platform::NoWindow;
}

} // namespace quorbit
