// Accelerator table 120: the keys that send the main window a command. Keys
// are the original system's virtual-key codes, so the table reads as it was
// written; the front end maps them to its own key codes.
#pragma once

#include <cstdint>
#include <span>

namespace quorbit::resources {

constexpr int kAcceleratorTable = 120;

namespace vk {
constexpr std::uint16_t Back = 0x08; // Backspace
constexpr std::uint16_t F1 = 0x70;   // the function keys follow in order
constexpr std::uint16_t F2 = 0x71;
constexpr std::uint16_t F3 = 0x72;
constexpr std::uint16_t F4 = 0x73;
constexpr std::uint16_t F5 = 0x74;
constexpr std::uint16_t F6 = 0x75;
constexpr std::uint16_t F7 = 0x76;
constexpr std::uint16_t F8 = 0x77;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41).
} // namespace vk

namespace key_mod {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t Shift = 0x1;
constexpr std::uint8_t Control = 0x2;
constexpr std::uint8_t Alt = 0x4;
} // namespace key_mod

struct Accelerator {
    std::uint16_t key = 0; // virtual-key code
    std::uint8_t modifiers = key_mod::None;
    int command = 0;
};

std::span<const Accelerator> AcceleratorTable();

// The command the key sends, or 0 when the table has none for it.
int AcceleratorCommand(std::uint16_t key, std::uint8_t modifiers);

} // namespace quorbit::resources
