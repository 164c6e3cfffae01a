// The main window's menu "KynMenu" as data: the popups of the menu bar, and
// in each the items with their texts, command numbers and initial states.
// A text's '&' marks the mnemonic ("&&" is one '&'); what follows a '\t' is
// the shortcut text shown at the right edge of the menu. That text is only
// a label: the keys are bound by the accelerator table, which disagrees
// with it for Ic(T), V(T) and Digital WaveForms.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorbit::resources {

enum class MenuItemKind : std::uint8_t { Command, Separator, Popup };

namespace menu_flags {
constexpr std::uint8_t Grayed = 0x1;  // shown disabled; sends no command
constexpr std::uint8_t Checked = 0x2; // carries the check mark
} // namespace menu_flags

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Command;
    const char* text = "";
    int command = 0; // Command items only
    std::uint8_t flags = 0;
    std::span<const MenuItem> items; // Popup items only

    bool Grayed() const { return (flags & menu_flags::Grayed) != 0; }
    bool Checked() const { return (flags & menu_flags::Checked) != 0; }
};

// The popups of the menu bar, left to right.
std::span<const MenuItem> KynMenu();

// Every command item of the menu, depth first, in menu order.
std::vector<const MenuItem*> MenuCommandItems();

// The command item with this number, or null.
const MenuItem* FindMenuCommand(int command);

} // namespace quorbit::resources
