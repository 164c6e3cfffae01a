// What every part of the program needs to talk to the user: the host and
// the main window that owns message boxes and dialogs.
#pragma once

#include "platform/host.h"

namespace quorbit {

struct Ui {
    explicit Ui(platform::Host& h) : host(h) {}
    platform::Host& host;
    platform::WindowHandle mainWindow = platform::NoWindow;
};

} // namespace quorbit
