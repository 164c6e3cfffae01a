// A driver table in the test binary over a cryostat: a thermometer whose
// temperature follows a script and a junction whose critical current falls
// as the temperature rises.
//
// The temperature is a function of how many times the thermometer has been
// read: the n-th reading (from 0) sees temperature(n), and the junction
// between two readings is at the temperature the next reading will see, so
// a search that ends with a reading of the thermometer found the critical
// current of the temperature it records.
//
// Boards: DAC 0 = device 5, 12 bits, one channel (the bias), -10..10 V with
// reading 2048 at 0 V. ADC 0 = device 1, 16 bits bipolar, -3.2768..3.2767 V,
// so one count is 0.1 mV exactly: channel 0 is the junction's voltage,
// channel 1 the thermometer's.
#pragma once

#include <cstdint>
#include <functional>

#include "daq/boards.h"
#include "daq/daq_driver.h"

namespace quorbit::thermo::testing {

constexpr int kBenchDac = 0;
constexpr int kBenchAdc = 0;
constexpr int kJunctionChannel = 0;
constexpr int kSensorChannel = 1;
constexpr std::uint16_t kBiasZero = 2048;         // the DAC reading of 0 A
constexpr double kAdcVoltsPerCount = 1e-4;        // 0.1 mV
constexpr double kJunctionSwitchedVolts = 1.0e-3; // the voltage once the junction switched

struct CryostatScript {
    // Kelvin at the n-th reading of the thermometer.
    std::function<double(long reading)> temperature;
    // The sensor's voltage at a temperature (its calibration).
    std::function<double(double kelvin)> sensorVolts;
    // The critical current at a temperature, in DAC readings above 0 A.
    std::function<double(double kelvin)> criticalReadings;
};

// The cryostat the driver answers from until the next call; resets the
// counters and puts the bias at 0 A. Without a script the thermometer reads
// 0 V and the junction never switches.
void UseCryostat(CryostatScript script);

// What the DAC holds, how often the thermometer was read, and the
// temperature the next reading of the thermometer will see.
std::uint16_t CryostatBias();
long ThermometerReadings();
double CryostatTemperature();

daq::BoardTables CryostatBoards();
const DaqDriver& CryostatDriver();

} // namespace quorbit::thermo::testing
