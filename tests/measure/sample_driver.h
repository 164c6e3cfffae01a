// A driver table in the test binary over a scripted sample: the test says
// what the voltmeter sees for a given bias and field (both DAC readings) and
// may keep its own state, so that a sample can switch, latch, sit on a
// resonant step or refuse to do any of these.
//
// Boards: DAC 0 = device 5, 12 bits, two channels (0 bias, 1 field), -10..10 V
// with reading 2048 at 0 V; ADC 0 = device 1, 16 bits bipolar, -10..10 V.
#pragma once

#include <cstdint>
#include <functional>

#include "daq/boards.h"
#include "daq/daq_driver.h"

namespace quorbit::measure::testing {

constexpr int kSampleDac = 0;
constexpr int kSampleAdc = 0;
constexpr std::uint16_t kSampleZero = 2048; // the DAC reading of 0 A
constexpr double kSampleVoltsPerCount = 10.0 / 32768.0;

// Volts at the voltmeter for the present bias and field readings.
using SampleVolts = std::function<double(std::uint16_t bias, std::uint16_t field)>;

// The sample the driver answers from until the next call; an empty one
// reads 0 V. Puts both outputs at 0 A.
void UseSample(SampleVolts sample);

// What the DAC holds now.
std::uint16_t SampleBias();
std::uint16_t SampleField();

daq::BoardTables SampleBoards();
const DaqDriver& SampleDriver();

} // namespace quorbit::measure::testing
