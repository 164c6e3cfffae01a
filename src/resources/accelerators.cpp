#include "resources/accelerators.h"

#include <array>

namespace quorbit::resources {
namespace {

using namespace key_mod;

constexpr std::uint16_t Letter(char c) {
    return static_cast<std::uint16_t>(c);
}

// F7 starts the waveform measurement and F8 Ic(T), as the Measure menu shows;
// Ic(H) with Reset and V(T) have no key. Ctrl+D sends a command that
// nothing handles.
constexpr std::array kTable{
    Accelerator{Letter('O'), Control, 197}, Accelerator{Letter('A'), Control, 198},
    Accelerator{Letter('S'), Control, 33},  Accelerator{Letter('X'), Alt, 125},
    Accelerator{vk::Back, Control, 187},    Accelerator{vk::Back, Alt, 191},
    Accelerator{vk::F2, None, 29},          Accelerator{vk::F3, None, 213},
    Accelerator{vk::F4, None, 185},         Accelerator{vk::F5, None, 186},
    Accelerator{vk::F8, None, 152},         Accelerator{vk::F7, None, 154},
    Accelerator{Letter('R'), Control, 132}, Accelerator{Letter('T'), Control, 134},
    Accelerator{Letter('P'), Control, 135}, Accelerator{Letter('M'), Control, 159},
    Accelerator{Letter('V'), Control, 147}, Accelerator{Letter('I'), Control, 148},
    Accelerator{vk::F1, None, 195},         Accelerator{vk::F1, Control, 196},
    Accelerator{Letter('D'), Control, 137},
};

} // namespace

std::span<const Accelerator> AcceleratorTable() {
    return kTable;
}

int AcceleratorCommand(std::uint16_t key, std::uint8_t modifiers) {
    for (const Accelerator& a : kTable)
        if (a.key == key && a.modifiers == modifiers)
            return a.command;
    return 0;
}

} // namespace quorbit::resources
