/*
 * Stores a window's four edges as separate integer settings and, on loading, limits each edge
 * against the desktop before turning them into a position and a size.
 */
#include "settings/window_position.h"

#include <algorithm>
#include <cstdint>

#include "settings/settings_file.h"

namespace quorbit {

namespace {
constexpr const char* kSection = "Setup";
constexpr const char* kLeft = "WindowPositionLeft";
constexpr const char* kTop = "WindowPositionTop";
constexpr const char* kRight = "WindowPositionRight";
constexpr const char* kBottom = "WindowPositionBottom";
} // namespace

void SaveWindowPosition(const platform::Rect& window, std::string_view path) {
    WriteSettingFormatted(kSection, kLeft, "%u", static_cast<std::int16_t>(window.left), path);
    WriteSettingFormatted(kSection, kTop, "%u", static_cast<std::int16_t>(window.top), path);
    WriteSettingFormatted(kSection, kRight, "%u", static_cast<std::int16_t>(window.right), path);
    WriteSettingFormatted(kSection, kBottom, "%u", static_cast<std::int16_t>(window.bottom), path);
}

WindowPlacement LoadWindowPosition(const platform::Rect& desktop, std::string_view path) {
    int left = ReadIntSetting(kSection, kLeft, 0, path);
    int top = ReadIntSetting(kSection, kTop, 0, path);
    // A missing right or bottom key reads as the largest signed 16-bit number, which the limits
    // below cut to the desktop's edge, for example to 1920.
    int right = ReadIntSetting(kSection, kRight, 32767, path);
    int bottom = ReadIntSetting(kSection, kBottom, 32767, path);
    // Only the far side is tested: on a desktop ending at 1920, a left edge of 2000 becomes 0,
    // while -4 is kept.
    if (left > desktop.right)
        left = 0;
    if (top > desktop.bottom)
        top = 0;
    if (right > desktop.right)
        right = desktop.right;
    if (bottom > desktop.bottom)
        bottom = desktop.bottom;
    // Keys edited by hand may put the right edge left of the left one; the
    // window system needs a real size.
    return WindowPlacement{left, top, std::max(right - left + 1, 1), std::max(bottom - top + 1, 1)};
}

} // namespace quorbit
