// What the SCPI driver's tests share: the shipped driver library opened the
// way the program opens its driver, a configuration file of the test's own
// named by QUORBIT_SCPI_INI, and the driver set back to its start (every
// connection closed, the file read again) for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "analog_support.h"
#include "daq/boards.h"
#include "instrument_sim.h"
#include "settings/temp_dir.h"

namespace qscpi::testing {

class ScpiTest : public ::testing::Test {
protected:
    ScpiTest();
    ~ScpiTest() override;

    // Writes quorbit-scpi.ini and has the driver read it again.
    void Configure(const std::string& text);
    // The board tables and report the program's discovery finds.
    quorbit::daq::BoardTables Discover(std::string* report = nullptr);
    // The driver's instrument lines and its status.
    std::string Report(int* status = nullptr);

    quorbit::testing::TempDir dir;
    quorbit::daq::testing::LoadedDriver library{SCPI_DRIVER_PATH};
    const DaqDriver& d = library.Table();
    std::int16_t (*libMain)() = nullptr;
    std::int16_t (*report)(char*, std::uint32_t) = nullptr;
    sim::Junction junction;
};

// A [Device1] section of a source on Dac0 and a meter on Adc0, the keys
// after them added to each ("Dac0.X=1\n" lines).
std::string SourceAndMeter(const sim::Instrument& source, const sim::Instrument& meter,
                           const std::string& extra = "");

} // namespace qscpi::testing
