// What the Comedi driver's tests share: the shipped driver library opened
// the way the program opens its driver, over the fake comedilib, both set
// back to their start for every test, and a configuration file of the
// test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analog_support.h"
#include "daq/boards.h"
#include "fake_comedilib.h"
#include "settings/temp_dir.h"

namespace qcomedi::testing {

// The fake board's ranges, as the driver sees them.
constexpr double kAiVolts = 10.0; // gain 1: -10..10 V over samples 0..65535
constexpr double kAoVolts = 10.0; // -10..10 V over samples 0..4095

// The voltage of a sample on a Comedi range: the lowest sample is the
// range's minimum, the highest its maximum.
inline double RangeVolts(double min, double max, unsigned maxdata, double sample) {
    return min + (max - min) * sample / maxdata;
}

class ComediTest : public ::testing::Test {
protected:
    ComediTest();
    ~ComediTest() override;

    // Writes quorbit-comedi.ini and has the driver read it again.
    void Configure(const std::string& text);
    // The board tables and report the program's discovery finds.
    quorbit::daq::BoardTables Discover(std::string* report = nullptr);

    quorbit::testing::TempDir dir;
    fake_comedi::State& fake = fake_comedi::TheState();
    quorbit::daq::testing::LoadedDriver library{COMEDI_DRIVER_PATH};
    const DaqDriver& d = library.Table();
    std::int16_t (*libMain)() = nullptr;
};

} // namespace qcomedi::testing
