#pragma once

#include <cstdint>

namespace quorbit::platform {

// An opaque window identity: the main window, a dialog, a tool window. 0 is
// no window. The host maps it to its own window objects.
using WindowHandle = std::uintptr_t;
constexpr WindowHandle NoWindow = 0;

} // namespace quorbit::platform
