/*
 * Drives the loaded driver library through its exported entry points for each test. The library is
 * already open when the constructor body runs, so the environment variable is set before the first
 * LIBMAIN call; Configure then rewrites the file and calls LIBMAIN again so that the new text
 * takes effect.
 */
#include "scpi_support.h"

#include <stdlib.h>

#include <vector>

#include "daq/discovery.h"

namespace qscpi::testing {

ScpiTest::ScpiTest() {
    ::setenv("QUORBIT_SCPI_INI", dir.File("quorbit-scpi.ini").c_str(), 1);
    libMain = reinterpret_cast<std::int16_t (*)()>(library.Symbol("LIBMAIN"));
    report = reinterpret_cast<std::int16_t (*)(char*, std::uint32_t)>(
        library.Symbol("QUORBIT_DRIVER_REPORT"));
    // These checks don't stop the test, so later calls through either pointer test it for null
    // first.
    EXPECT_NE(libMain, nullptr);
    EXPECT_NE(report, nullptr);
    if (libMain != nullptr) {
        libMain();
    }
}

ScpiTest::~ScpiTest() {
    // The connections close before the instruments of the test go.
    if (libMain != nullptr) {
        libMain();
    }
    ::unsetenv("QUORBIT_SCPI_INI");
}

void ScpiTest::Configure(const std::string& text) {
    quorbit::testing::WriteBytes(dir.File("quorbit-scpi.ini"), text);
    if (libMain != nullptr) {
        libMain();
    }
}

quorbit::daq::BoardTables ScpiTest::Discover(std::string* text) {
    quorbit::daq::BoardTables tables;
    quorbit::daq::BoardReport r;
    quorbit::daq::DiscoverBoards(d, tables, r, dir.Path() + "/");
    if (text != nullptr) {
        *text = r.c_str();
    }
    return tables;
}

std::string ScpiTest::Report(int* status) {
    std::vector<char> text(8192);
    // Without the report function the status is -1 and the zero-filled buffer yields an empty
    // string.
    const int s =
        report != nullptr ? report(text.data(), static_cast<std::uint32_t>(text.size())) : -1;
    if (status != nullptr) {
        *status = s;
    }
    return text.data();
}

std::string SourceAndMeter(const sim::Instrument& source, const sim::Instrument& meter,
                           const std::string& extra) {
    return "[Device1]\nDac0=" + source.Resource() + "\nDac0.Timeout=300\nAdc0=" + meter.Resource() +
           "\nAdc0.Timeout=300\n" + extra;
}

} // namespace qscpi::testing
