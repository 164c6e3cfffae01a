// What a board or SCXI module is called and which amplifier gains its inputs
// offer: built-in tables for the National Instruments boards the program
// knows, and the driver's configuration files nidaq.ini (boards) and
// SCXI.ini (modules) for everything else. Both files are optional private
// profile files in the program directory, with one section per type code
// or module ID in decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.h"

namespace quorbit::daq {

// A board or module name: at most 127 characters.
using BoardNameText = FixedText<128>;

inline constexpr std::string_view kBoardConfigFile = "nidaq.ini";
inline constexpr std::string_view kModuleConfigFile = "SCXI.ini";
// A board entry keeps at most this many gains.
inline constexpr std::size_t kMaxGains = 100;

// The file's path in the directory (which normally ends with "/"; one is
// put in between when it does not).
std::string ConfigFilePath(std::string_view directory, std::string_view file);

// The built-in name of a type code, or else key "name" of the code's
// section in nidaq.ini (default "???", cut to 127 characters).
BoardNameText BoardName(std::int32_t typeCode, std::string_view directory);

// Key "name" of the module ID's section in SCXI.ini (default "???").
BoardNameText ScxiModuleName(std::int32_t moduleId, std::string_view directory);

// The built-in gain list of a type code; empty when the code has none.
std::span<const float> BuiltInGains(std::int32_t typeCode);

// A gains list as nidaq.ini writes it: numbers separated by any run of line
// feed, carriage return, space, comma, semicolon, tab and colon. A token
// that is not wholly a positive decimal number that fits a float (say
// "x2", "0", "-1", "1e99") is no amplifier gain and is skipped; the numbers
// after it still count. Only the first kMaxGains gains are kept. A list
// left empty gives the single gain 1, so that every input offers a gain.
std::vector<float> ParseGains(std::string_view text);

// The built-in list, or else key "gains" of the code's nidaq.ini section
// (default "1.0") parsed by ParseGains.
std::vector<float> BoardGains(std::int32_t typeCode, std::string_view directory);

} // namespace quorbit::daq
