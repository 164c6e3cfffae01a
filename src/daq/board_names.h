// The board type codes the program knows by name: the National Instruments
// boards of its driver. Header only, so that a driver library (the Comedi
// adapter) answers the same codes without linking anything of the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorbit::daq {

struct NamedBoard {
    std::int32_t code;
    std::string_view name;
};

// Code 65535 is the driver's word for a device that is not one of its boards.
inline constexpr std::int32_t kNotNiDaqDevice = 65535;

inline constexpr NamedBoard kBoardNames[] = {
    {0, "AT-MIO-16L-9"},
    {1, "AT-MIO-16L-15"},
    {2, "AT-MIO-16L-25"},
    {4, "AT-MIO-16H-9"},
    {5, "AT-MIO-16H-15"},
    {6, "AT-MIO-16H-25"},
    {7, "PC-DIO-24"},
    {8, "AT-DIO-32F"},
    {15, "AT-AO-6"},
    {19, "AT-MIO-16X"},
    {20, "AT-MIO-64F-5"},
    {21, "AT-MIO-16DL-9"},
    {22, "AT-MIO-16DL-25"},
    {23, "AT-MIO-16DH-9"},
    {24, "AT-MIO-16DH-25"},
    {25, "AT-MIO-16E-2"},
    {26, "AT-AO-10"},
    {36, "AT-MIO-16E-4"},
    {37, "AT-MIO-16DE-10"},
    {38, "AT-MIO-64E-3"},
    {39, "AT-MIO-16XE-50"},
    {40, "NEC-AI-16E-4"},
    {41, "NEC-MIO-16XE-50"},
    {42, "NEC-AI-16XE-50"},
    {44, "AT-MIO-16E-1"},
    {45, "PC-OPDIO-16"},
    {46, "PC-AO-2DC"},
    {47, "DAQCard-AO-2DC"},
    {48, "DAQCard-1200"},
    {49, "DAQCard-500"},
    {50, "AT-MIO-16XE-10"},
    {51, "AT-AI-16XE-10"},
    {52, "DAQCard-AI-16XE-50"},
    {53, "DAQCard-AI-16E-4"},
    {200, "PCI-DIO-96"},
    {202, "PCI-MIO-16XE-50"},
    {204, "PCI-MIO-16XE-10"},
    {205, "PCI-MIO-16E-1"},
    {206, "PCI-MIO-16E-4"},
    {kNotNiDaqDevice, "Not NIDAQ device"},
};

} // namespace quorbit::daq
