// Board discovery: asks the driver which plug-in boards and SCXI modules
// answer, measures each one's inputs and outputs, fills the ADC and DAC
// tables and writes the plain-text report the main window shows while no
// picture is loaded.
#pragma once

#include <cstddef>
#include <string_view>

#include "daq/boards.h"
#include "daq/daq_driver.h"
#include "platform/fixed_text.h"

namespace quorbit::daq {

// The report holds at most this many characters.
inline constexpr std::size_t kReportCapacity = 1024;
using BoardReport = FixedText<kReportCapacity + 1>;

// No board has more than this many input or output channels.
inline constexpr int kMaxChannels = 64;

// Visits the plug-in boards (devices 1-16), then SCXI chassis 1-3 and the
// modules in their slots, in that order, and fills `tables` (emptied first)
// and `report` (cleared first). The configuration files are read from
// `directory`, the program directory. Every failing driver call counts as
// absence; a null entry of `driver` counts as a failing call.
//
// Returns 0 when at least one ADC and one DAC entry were found, else 1.
//
// Limits:
// - Each table keeps the first kMaxBoards entries in discovery order. A
//   board found after its table is full is still measured and still gets
//   its lines in the report, but has no entry, since nothing could address
//   it. (Only DAC entries can overflow: SCXI modules add outputs, never
//   inputs.)
// - The report takes whole lines only. The first line that does not fit in
//   kReportCapacity characters ends it: that line and every later one are
//   left out, so the report never shows a cut line or a gap.
int DiscoverBoards(const DaqDriver& driver, BoardTables& tables, BoardReport& report,
                   std::string_view directory);

// Fills the gains of ADC entry `adcIndex` from the built-in lists or
// nidaq.ini (see BoardGains). Returns 1, or 0 when there is no such entry.
int LoadGains(BoardTables& tables, std::size_t adcIndex, std::string_view directory);

} // namespace quorbit::daq
