// Discovery against the simulator, loaded the way the program loads it.
#include "daq/discovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "daq/driver_loader.h"
#include "settings/temp_dir.h"
#include "shell/cmdline.h"

namespace quorbit::daq {
namespace {

using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

// getline drops each '\n', so a text with a final newline and one without give the same list. The
// end of the report therefore needs its own check, as in ReportReadsLineByLine.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class BenchsimDiscovery : public ::testing::Test {
protected:
    // GoogleTest skips the test body when an ASSERT fails in SetUp, so no test goes on with a
    // driver that did not load. The only argument is the program name, so no option names a driver
    // and the path has to come from programDir.
    void SetUp() override {
        OptionParser options;
        const char* argv[] = {"quorbit"};
        ASSERT_EQ(options.SetArguments(1, argv), 1);
        // Keeps the trailing slash: "/a/b/x.so" gives "/a/b/". A path without a slash gives an
        // empty string, because npos + 1 wraps to 0.
        const std::string programDir =
            std::string(BENCHSIM_PATH).substr(0, std::string(BENCHSIM_PATH).rfind('/') + 1);
        std::string error;
        library_ = LoadDaqDriver(DriverPathFromOptions(options, programDir), driver_, error);
        ASSERT_TRUE(library_) << error;
    }

    // dir_ starts out empty, so names and gains come from the built-in lists unless the test
    // writes an ini file before this call. Calls within one test share tables_ and report_.
    int Discover() { return DiscoverBoards(driver_, tables_, report_, dir_.Path() + "/"); }

    TempDir dir_;
    DriverLibrary library_;
    DaqDriver driver_{};
    BoardTables tables_;
    BoardReport report_;
};

// Shared by several tests, which rely on the position of each line. Device 3's upper output limit
// lies one double below its input limit, yet both print as 9.999695 with six decimals.
const std::vector<std::string> kBenchsimReport = {
    "NI-DAQ version 0500 detected",
    "Slot #03: AT-MIO-16XE-50",
    "  ADC:   8 channels, Reading=[0,32768,65535], ADC Voltage=[-10.000000,9.999695]",
    "  DAC:   2 channels, Reading=[0,32768,65535], DAC Voltage=[-10.000000,9.999695]",
    "Slot #04: AT-AO-6",
    "  DAC:   6 channels, Reading=[0,2048,4095], DAC Voltage=[-5.000000,4.997559]",
    "Slot #07: ???",
    "  ADC:  16 channels, Reading=[0,2048,4095], ADC Voltage=[-10.000000,9.995117]",
    "  DAC:   2 channels, Reading=[0,2048,4095], DAC Voltage=[-2.000000,1.999023]",
};

TEST_F(BenchsimDiscovery, ReportReadsLineByLine) {
    ASSERT_EQ(Discover(), 0);
    EXPECT_EQ(Lines(report_.view()), kBenchsimReport);
    EXPECT_EQ(report_.view().back(), '\n');
}

TEST_F(BenchsimDiscovery, TablesHoldTheThreeBoards) {
    ASSERT_EQ(Discover(), 0);
    ASSERT_EQ(tables_.adcCount, 2);
    ASSERT_EQ(tables_.dacCount, 3);

    const BoardInfo& adc3 = tables_.AdcBoards[0];
    EXPECT_EQ(adc3.typeCode, 39);
    EXPECT_EQ(adc3.chassis, 0);
    EXPECT_EQ(adc3.device, 3);
    EXPECT_EQ(adc3.channels, 8);
    EXPECT_EQ(adc3.readingMin, 0);
    EXPECT_EQ(adc3.readingMid, 32768);
    EXPECT_EQ(adc3.readingMax, 65535);
    EXPECT_EQ(adc3.zeroOffset, 32768);
    EXPECT_EQ(adc3.voltsMin, -10.0);
    // One step is 20 V / 65536, which a double holds exactly, as it does the product
    // 9.99969482421875. That is why exact comparison works here, and likewise for 2047 steps of 20
    // V / 4096 on device 7.
    EXPECT_EQ(adc3.voltsMax, 32767 * 0.00030517578125);
    EXPECT_EQ(adc3.name.view(), "AT-MIO-16XE-50");
    EXPECT_EQ(adc3.gains, (std::vector<float>{1, 2, 10, 100}));

    const BoardInfo& adc7 = tables_.AdcBoards[1];
    EXPECT_EQ(adc7.typeCode, 31234);
    EXPECT_EQ(adc7.device, 7);
    EXPECT_EQ(adc7.channels, 16);
    EXPECT_EQ(adc7.readingMid, 2048);
    EXPECT_EQ(adc7.readingMax, 4095);
    EXPECT_EQ(adc7.zeroOffset, 2048);
    EXPECT_EQ(adc7.voltsMin, -10.0);
    EXPECT_EQ(adc7.voltsMax, 2047 * 0.0048828125);
    EXPECT_EQ(adc7.name.view(), "???");
    // Code 31234 has no built-in gain list and this test writes no nidaq.ini, so the fallback of a
    // single gain 1 applies.
    EXPECT_EQ(adc7.gains, std::vector<float>{1});

    // The bisection ends on the last voltage each board accepts: device 3's
    // top is exclusive, those of devices 4 and 7 inclusive.
    struct Dac {
        std::int32_t typeCode;
        std::int16_t device, channels;
        std::uint16_t mid, max, zero;
        double voltsMin, voltsMax;
        const char* name;
    };
    // The inclusive tops are 2047 steps of the 12-bit range: 2047 * 10 / 4096 = 4.99755859375 for
    // device 4 and 2047 * 4 / 4096 = 1.9990234375 for device 7.
    const Dac expected[] = {
        {39, 3, 2, 32768, 65535, 32768, -10.0, std::nextafter(9.99969482421875, 0.0),
         "AT-MIO-16XE-50"},
        {15, 4, 6, 2048, 4095, 2048, -5.0, 4.99755859375, "AT-AO-6"},
        {31234, 7, 2, 2048, 4095, 2048, -2.0, 1.9990234375, "???"},
    };
    for (int i = 0; i < 3; ++i) {
        const BoardInfo& e = tables_.DacBoards[i];
        const Dac& x = expected[i];
        SCOPED_TRACE(x.device);
        EXPECT_EQ(e.typeCode, x.typeCode);
        EXPECT_EQ(e.chassis, 0);
        EXPECT_EQ(e.device, x.device);
        EXPECT_EQ(e.channels, x.channels);
        EXPECT_EQ(e.readingMin, 0);
        EXPECT_EQ(e.readingMid, x.mid);
        EXPECT_EQ(e.readingMax, x.max);
        EXPECT_EQ(e.zeroOffset, x.zero);
        EXPECT_EQ(e.voltsMin, x.voltsMin);
        // Compared without tolerance, so the search has to close in on the very last accepted
        // double; stopping one step early fails here.
        EXPECT_EQ(e.voltsMax, x.voltsMax);
        EXPECT_EQ(e.name.view(), x.name);
        // Gains belong to inputs; an output entry keeps its list empty even when the same board
        // has gains in AdcBoards.
        EXPECT_TRUE(e.gains.empty());
    }
}

TEST_F(BenchsimDiscovery, NidaqIniNamesTheUnknownBoardAndGivesItsGains) {
    WriteBytes(dir_.File("nidaq.ini"), "; boards the driver does not know\r\n"
                                       "[31234]\r\nname=PCI-6052E (bench)\r\n"
                                       "gains=1, 2;5 : 10\r\n"
                                       "[39]\r\nname=not this\r\ngains=3\r\n");
    ASSERT_EQ(Discover(), 0);
    std::vector<std::string> expected = kBenchsimReport;
    expected[6] = "Slot #07: PCI-6052E (bench)";
    EXPECT_EQ(Lines(report_.view()), expected);
    EXPECT_EQ(tables_.AdcBoards[1].name.view(), "PCI-6052E (bench)");
    EXPECT_EQ(tables_.DacBoards[2].name.view(), "PCI-6052E (bench)");
    EXPECT_EQ(tables_.AdcBoards[1].gains, (std::vector<float>{1, 2, 5, 10}));
    // The file's [39] section offers gains=3, but the built-in list for a known code wins.
    EXPECT_EQ(tables_.AdcBoards[0].gains, (std::vector<float>{1, 2, 10, 100}));
}

TEST_F(BenchsimDiscovery, RunningAgainStartsFromEmptyTables) {
    ASSERT_EQ(Discover(), 0);
    report_.Assign("left over");
    // Entry 5 lies beyond both counts, so resetting the counts alone would leave this 3 behind.
    // The second run has to clear the unused entries too.
    tables_.AdcBoards[5].channels = 3;
    ASSERT_EQ(Discover(), 0);
    EXPECT_EQ(Lines(report_.view()), kBenchsimReport);
    EXPECT_EQ(tables_.adcCount, 2);
    EXPECT_EQ(tables_.dacCount, 3);
    EXPECT_EQ(tables_.AdcBoards[5].channels, 0);
}

} // namespace
} // namespace quorbit::daq
