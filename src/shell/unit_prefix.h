// Numbers written with SI prefixes: "+1.500 mA", "-22.00 kV".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"

namespace quorbit {

// Result bits of FormatWithUnitPrefix.
namespace unit_prefix {
constexpr std::uint16_t RaisedToPico = 0x01;  // exponent held up at -12
constexpr std::uint16_t LoweredToTera = 0x02; // exponent held down at 12
constexpr std::uint16_t UnitTooLong = 0x04;   // unit over 128 characters, nothing written
constexpr std::uint16_t Cut = 0x10;           // the text did not fit the destination
} // namespace unit_prefix

// Writes x as mantissa, prefix and unit into dest (at most size - 1
// characters and a terminating zero; nothing when size is 0).
std::uint16_t FormatWithUnitPrefix(char* dest, float x, std::string_view unit, std::size_t size);

// The same into a std::string of unlimited size.
std::string FormatWithUnitPrefix(float x, std::string_view unit, std::uint16_t* result = nullptr);

// Strips a leading SI prefix ("p" ... "T", or one blank) from the unit and
// returns its factor in single precision; 1 when there is none.
float ParseUnitPrefix(std::string& unit);
template <std::size_t N> float ParseUnitPrefix(FixedText<N>& unit) {
    std::string s = unit.str();
    const float f = ParseUnitPrefix(s);
    unit.Assign(s);
    return f;
}

} // namespace quorbit
