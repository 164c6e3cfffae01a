// The boards found behind the driver: one table of ADC entries and one of
// DAC entries, addressed everywhere by their index in discovery order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fixed_text.h"

namespace quorbit::daq {

struct BoardInfo {
    std::int32_t typeCode = 0; // board type code, or the SCXI module ID
    std::int16_t chassis = 0;  // 0 plug-in board, else SCXI chassis 1-3
    std::int16_t device = 0;   // driver device number 1-16, or the module's slot
    std::int16_t channels = 0; // 1-64
    std::uint16_t readingMin = 0;
    std::uint16_t readingMax = 0;
    std::uint16_t readingMid = 0; // ADC: 2048 or 32768; DAC: the reading that gives 0 V
    double voltsMin = 0;
    double voltsMax = 0;
    FixedText<128> name;
    std::vector<float> gains;     // ADC entries only, at most 100
    std::uint16_t zeroOffset = 0; // added to the driver's signed value to give the reading
};

constexpr std::size_t kMaxBoards = 16;

// Each table holds at most 16 entries; the counts are kept beside them.
struct BoardTables {
    std::array<BoardInfo, kMaxBoards> AdcBoards{};
    std::uint16_t adcCount = 0;
    std::array<BoardInfo, kMaxBoards> DacBoards{};
    std::uint16_t dacCount = 0;
};

} // namespace quorbit::daq
