// The main window's remembered place: section "Setup", keys
// "WindowPositionLeft", "WindowPositionTop", "WindowPositionRight" and
// "WindowPositionBottom". Coordinates are stored as the unsigned form of
// their 16-bit value (a window 4 pixels off the left edge of the screen is
// stored as 65532) and read back as signed 16-bit numbers. This unit holds
// the arithmetic on rectangles; the window itself is moved by its caller.
#pragma once

#include <string_view>

#include "platform/geometry.h"

namespace quorbit {

// Where and how large to make the window.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Writes the window's rectangle (screen coordinates, right and bottom the
// first pixel outside) as the four keys.
void SaveWindowPosition(const platform::Rect& window, std::string_view path);

// Reads the four keys (defaults 0, 0, 32767, 32767) and pulls them back onto
// the desktop: a left or top edge beyond the desktop's right or bottom
// becomes 0, a right or bottom edge beyond it becomes the desktop's. The
// size is right - left + 1 by bottom - top + 1, at least 1 by 1. With no
// keys stored the window covers the whole desktop.
WindowPlacement LoadWindowPosition(const platform::Rect& desktop, std::string_view path);

} // namespace quorbit
