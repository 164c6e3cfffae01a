// Discovery against the test drivers, for what the simulator never shows:
// no boards, boards of one kind only, other converter formats, SCXI chassis
// and modules, and more boards than the tables hold.
#include "daq/discovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "daq/driver_loader.h"
#include "settings/temp_dir.h"

namespace quorbit::daq {
namespace {

using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

// Line ends are lost here, so TablesAndReportKeepTheirLimits, where each byte counts, compares the
// whole text instead.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Discovery returns 0 or 1 in these tests, so a result still at -1 means that it did not run. This
// matters because an ASSERT in DiscoverWith leaves only that helper, and the calling test carries
// on.
struct Discovered {
    int result = -1;
    BoardTables tables;
    BoardReport report;
};

// Loads the driver, runs discovery with `directory`, and closes the driver.
void DiscoverWith(const char* path, const std::string& directory, Discovered& out) {
    DaqDriver driver{};
    std::string error;
    // The handle is local, so the tests look at tables and report after it is gone. What discovery
    // stores there must not depend on the loaded driver. Results go out through a parameter
    // because ASSERT macros need a function that returns void.
    DriverLibrary library = LoadDaqDriver(path, driver, error);
    ASSERT_TRUE(library) << error;
    out.result = DiscoverBoards(driver, out.tables, out.report, directory);
}

TEST(DiscoveryWithTestDrivers, ResultAndReport) {
    struct Case {
        const char* path;
        int result;
        std::uint16_t adcCount, dacCount;
        std::vector<std::string> report;
    };
    // The result is 0 only when at least one input and one output were found; a driver with one
    // kind alone gives 1, like a driver with no boards. In the mixed case a failed version query
    // costs only its own line and the search goes on. Slot 5 has a name but no converter lines, so
    // it enters neither table. The four outputs are slots 2, 9 and 16 and the module with ID 12.
    const std::vector<Case> cases = {
        {DRIVER_NONE_PATH, 1, 0, 0, {"NI-DAQ version 0612 detected"}},
        {DRIVER_ADC_ONLY_PATH,
         1,
         1,
         0,
         {"NI-DAQ version 0612 detected", "Slot #01: AT-MIO-16L-9",
          "  ADC:  16 channels, Reading=[0,2048,4095], ADC Voltage=[0.000000,9.997559]"}},
        {DRIVER_DAC_ONLY_PATH,
         1,
         0,
         1,
         {"NI-DAQ version 0612 detected", "Slot #04: AT-AO-6",
          "  DAC:   2 channels, Reading=[0,2048,4095], DAC Voltage=[-5.000000,4.997559]"}},
        {DRIVER_MIXED_PATH,
         0,
         1,
         4,
         {
             "Get_NI_DAQ_Version() failed",
             "Slot #02: AT-MIO-16XE-10",
             "  ADC:   8 channels, Reading=[0,32768,65535], ADC Voltage=[0.000000,9.999847]",
             "  DAC:   2 channels, Reading=[0,0,4095], DAC Voltage=[0.000000,9.997559]",
             "Slot #05: AT-MIO-64F-5",
             "Slot #09: ???",
             "  DAC:   1 channels, Reading=[0,2048,4095], DAC Voltage=[-5.000000,5.000000]",
             "Slot #16: Not NIDAQ device",
             "  DAC:   1 channels, Reading=[0,0,65535], DAC Voltage=[0.000000,9.999847]",
             "SCXI_Chassis #01: addr= 3, contains 4 slots",
             "  module in slot # 1: name=??? [ID=7]",
             "  module in slot # 2: name=??? [ID=12]",
             "  DAC:   6 channels, Reading=[0,2048,4095], DAC Voltage=[-10.000000,9.995117]",
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Discovered d;
        DiscoverWith(c.path, dir.Path() + "/", d);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.tables.adcCount, c.adcCount);
        EXPECT_EQ(d.tables.dacCount, c.dacCount);
        EXPECT_EQ(Lines(d.report.view()), c.report);
    }
}

TEST(DiscoveryWithTestDrivers, FormatsOfInputsAndOutputs) {
    TempDir dir;
    Discovered adcOnly;
    DiscoverWith(DRIVER_ADC_ONLY_PATH, dir.Path() + "/", adcOnly);
    const BoardInfo& unipolar12 = adcOnly.tables.AdcBoards[0];
    EXPECT_EQ(unipolar12.typeCode, 0);
    // For a unipolar input, 0 V is code 0, so zeroOffset is 0 although the reported middle reading
    // remains 2048. Unipolar outputs differ: their middle reading is 0 as well.
    EXPECT_EQ(unipolar12.zeroOffset, 0);
    EXPECT_EQ(unipolar12.voltsMin, 0.0);
    EXPECT_EQ(unipolar12.voltsMax, 4095 * (10.0 / 4096));
    EXPECT_EQ(unipolar12.gains, (std::vector<float>{1, 10, 100, 500}));

    Discovered mixed;
    DiscoverWith(DRIVER_MIXED_PATH, dir.Path() + "/", mixed);
    // A unipolar 16-bit input reads its top code 65535 as the pattern -1.
    const BoardInfo& unipolar16 = mixed.tables.AdcBoards[0];
    EXPECT_EQ(unipolar16.device, 2);
    EXPECT_EQ(unipolar16.readingMax, 65535);
    EXPECT_EQ(unipolar16.zeroOffset, 0);
    EXPECT_EQ(unipolar16.voltsMin, 0.0);
    // All 65536 codes cover 10 V, so the top is 65535 * 10 / 65536, about 9.999847 V. Taking the
    // pattern -1 as a signed value would put it just below zero.
    EXPECT_EQ(unipolar16.voltsMax, 65535 * (10.0 / 65536));
    EXPECT_EQ(unipolar16.gains, (std::vector<float>{0.5f, 1, 2, 5, 10, 20, 50, 100}));

    struct Dac {
        std::int16_t chassis, device, channels;
        std::int32_t typeCode;
        std::uint16_t mid, max, zero;
        double voltsMin, voltsMax;
    };
    // 409.6 and 6553.6 are counts per volt: 4096 / 10 and 65536 / 10. In the last row, chassis is
    // 1 and device is the module's slot; its zero is 0 although its range is bipolar, unlike the
    // board with code 9. Its top is 2047 * 20 / 4096 = 9.9951171875.
    const Dac expected[] = {
        {0, 2, 2, 50, 0, 4095, 0, 0.0, 4095 / 409.6},
        {0, 9, 1, 9, 2048, 4095, 2048, -5.0, 5.0}, // top of 1000 counts: 12-bit bipolar
        {0, 16, 1, 65535, 0, 65535, 0, 0.0, 65535 / 6553.6},
        {1, 2, 6, 12, 2048, 4095, 0, -10.0, 9.9951171875}, // fixed for modules
    };
    ASSERT_EQ(mixed.tables.dacCount, 4);
    for (int i = 0; i < 4; ++i) {
        const BoardInfo& e = mixed.tables.DacBoards[i];
        const Dac& x = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.chassis, x.chassis);
        EXPECT_EQ(e.device, x.device);
        EXPECT_EQ(e.channels, x.channels);
        EXPECT_EQ(e.typeCode, x.typeCode);
        EXPECT_EQ(e.readingMin, 0);
        EXPECT_EQ(e.readingMid, x.mid);
        EXPECT_EQ(e.readingMax, x.max);
        EXPECT_EQ(e.zeroOffset, x.zero);
        EXPECT_EQ(e.voltsMin, x.voltsMin);
        EXPECT_EQ(e.voltsMax, x.voltsMax);
        // The lower end of a unipolar output is +0, not -0.
        EXPECT_FALSE(std::signbit(e.voltsMin) && e.voltsMin == 0.0);
    }
}

TEST(DiscoveryWithTestDrivers, ScxiIniNamesTheModules) {
    TempDir dir;
    WriteBytes(dir.File("SCXI.ini"), "[12]\nname=SCXI-1124\n[7]\nname=SCXI-1160\n");
    // Section 12 is here as a decoy: module 12 must take its name from SCXI.ini. Board 9 is the
    // one that needs this file.
    WriteBytes(dir.File("nidaq.ini"), "[12]\nname=wrong file\n[9]\nname=PC-ODD\n");
    Discovered d;
    DiscoverWith(DRIVER_MIXED_PATH, dir.Path() + "/", d);
    const std::vector<std::string> lines = Lines(d.report.view());
    // Must be an ASSERT, because the fixed indexes below would run past the end of a shorter
    // report.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[5], "Slot #09: PC-ODD");
    EXPECT_EQ(lines[10], "  module in slot # 1: name=SCXI-1160 [ID=7]");
    EXPECT_EQ(lines[11], "  module in slot # 2: name=SCXI-1124 [ID=12]");
    // Entry 3 is the module with ID 12, the last output found. The module with ID 7 has no output,
    // so its name appears in the report alone.
    EXPECT_EQ(d.tables.DacBoards[3].name.view(), "SCXI-1124");
}

// Sixteen boards with an input and an output each, and a chassis of twelve
// output modules: the DAC table is full before the modules are reached, and
// the report outgrows its room.
TEST(DiscoveryWithTestDrivers, TablesAndReportKeepTheirLimits) {
    TempDir dir;
    Discovered d;
    DiscoverWith(DRIVER_MANY_PATH, dir.Path() + "/", d);
    EXPECT_EQ(d.result, 0);
    ASSERT_EQ(d.tables.adcCount, 16);
    ASSERT_EQ(d.tables.dacCount, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(d.tables.AdcBoards[i].device, i + 1);
        EXPECT_EQ(d.tables.DacBoards[i].device, i + 1);
        // Chassis 0 marks a plug-in board, so this shows that no module displaced one of them.
        EXPECT_EQ(d.tables.DacBoards[i].chassis, 0);
    }

    // Each string keeps its '\n', since line ends use up report space too.
    std::vector<std::string> lines = {"NI-DAQ version 0612 detected\n"};
    char line[128];
    for (int device = 1; device <= 16; ++device) {
        std::snprintf(line, sizeof line, "Slot #%02d: ???\n", device);
        lines.push_back(line);
        lines.push_back(
            "  ADC:  16 channels, Reading=[0,2048,4095], ADC Voltage=[-10.000000,9.995117]\n");
        lines.push_back(
            "  DAC:   2 channels, Reading=[0,2048,4095], DAC Voltage=[-5.000000,4.997559]\n");
    }
    std::string expected;
    for (const std::string& l : lines) {
        // Lines go in whole or not at all, and the first one that does not fit ends the report,
        // even if a shorter one follows. The version line takes 29 bytes and each board 14 + 78 +
        // 77 = 169, so five boards reach 874. The sixth board's heading and input line bring that
        // to 966; its output line would make 1043.
        if (expected.size() + l.size() > kReportCapacity) {
            break;
        }
        expected += l;
    }
    ASSERT_LT(expected.size(), 1024u);
    // The longest line has 78 bytes, so less than about one line of room may stay unused. This
    // guards against a capacity so small that the comparison below would prove little.
    ASSERT_GT(expected.size(), 1024u - 80u);
    EXPECT_EQ(d.report.view(), expected);
}

TEST(DiscoveryWithTestDrivers, AnEmptyTableFindsNothing) {
    // No library is loaded into this table, so discovery has to cope with a driver that offers
    // nothing. It still replaces the old report text, and returns 1 as for a driver without
    // boards.
    const DaqDriver nothing{};
    BoardTables tables;
    BoardReport report;
    report.Assign("old");
    EXPECT_EQ(DiscoverBoards(nothing, tables, report, ""), 1);
    EXPECT_EQ(report.view(), "Get_NI_DAQ_Version() failed\n");
    EXPECT_EQ(tables.adcCount, 0);
    EXPECT_EQ(tables.dacCount, 0);
}

} // namespace
} // namespace quorbit::daq
