// The calibration file reader, the interpolation and the temperature
// reading in both sensor modes.
#include "thermo/sensor_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "cryostat_fixture.h"
#include "settings/temp_dir.h"
#include "thermo/thermometer.h"

namespace quorbit::thermo {
namespace {

using testing::CryostatTest;

constexpr const char* kTwoPointFile = "; diode sensor\n"
                                      "# T[K] V[volt]\n"
                                      "\n"
                                      "   \n"
                                      "300 1.0\n"
                                      "4.2 2.0\n";

class SensorFile : public CryostatTest {
protected:
    // Writes the file and loads it into the thermometer.
    int Load(const std::string& text, const char* name = "sensor.t") {
        const std::string path = dir.File(name);
        quorbit::testing::WriteBytes(path, text);
        th.settings.FileName.Assign(path);
        return LoadSensorTable(ui, th.table, path);
    }
    quorbit::testing::TempDir dir;
    Thermometer th;
};

TEST_F(SensorFile, CommentsAndBlankLinesAreSkippedAndTheDiodeReadsBetweenItsPoints) {
    ASSERT_EQ(Load(kTwoPointFile), 2);
    EXPECT_FLOAT_EQ(th.table.t[0], 300.0f);
    EXPECT_FLOAT_EQ(th.table.x[0], 1.0f);
    EXPECT_FLOAT_EQ(th.table.t[1], 4.2f);
    EXPECT_FLOAT_EQ(th.table.x[1], 2.0f);
    th.settings.TR = 0;
    SensorShows(1.5);
    EXPECT_NEAR(ReadTemperature(daq, &th), 152.1f, 1e-4);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SensorFile, ReversedFileReadsTheSame) {
    ASSERT_EQ(Load("4.2 2.0\r\n300 1.0\r\n"), 2);
    th.settings.TR = 0;
    SensorShows(1.5);
    EXPECT_NEAR(ReadTemperature(daq, &th), 152.1f, 1e-4);
}

TEST_F(SensorFile, ResistanceModeDividesByTheSensorCurrent) {
    ASSERT_EQ(Load("300 500\n100 1500\n"), 2);
    th.settings.TR = 1;
    th.settings.SensorCurrent = 1e-5f;
    SensorShows(-0.01); // the sign of the voltage does not matter
    EXPECT_NEAR(ReadTemperature(daq, &th), 200.0f, 1e-2) << "-0.01 V at 10 uA is 1000 ohm";
}

TEST_F(SensorFile, TheEndsBelongToTheTableAndJustOutsideIsAnError) {
    ASSERT_EQ(Load(kTwoPointFile), 2);
    th.settings.TR = 0;
    struct Case {
        double volts;
        float kelvin;
    } const cases[] = {
        {1.0, 300.0f}, {2.0, 4.2f}, {0.9999, kOutsideCalibration}, {2.0001, kOutsideCalibration}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volts);
        SensorShows(c.volts);
        EXPECT_FLOAT_EQ(ReadTemperature(daq, &th), c.kelvin);
    }
}

TEST_F(SensorFile, WithoutTSensorVoltmeterTheTemperatureIsUndefined) {
    ASSERT_EQ(Load(kTwoPointFile), 2);
    daq.EditChannels().VirtualVoltages[testing::kSensorVoltmeter].kind = daq::VoltagePositive;
    EXPECT_EQ(ReadTemperature(daq, &th), kNoSensor);
    EXPECT_EQ(TemperatureText(kNoSensor), "V not def");
    EXPECT_EQ(TemperatureText(kOutsideCalibration), "InterpErr");
    EXPECT_EQ(TemperatureText(-3.0f), "err ???");
    EXPECT_EQ(TemperatureText(4.2f), "    4.20");
}

TEST_F(SensorFile, LinesWithoutTwoNumbersAreNoPoints) {
    ASSERT_EQ(Load("300\n"
                   "abc 1.0\n"
                   "300,1.0\n"
                   "inf 1.0\n"
                   "1e999 1.0\n"
                   "  ; indented text\n"
                   "+77.5 -1.25 the rest is ignored\n"
                   "4.2\t.5e1\n"),
              2);
    EXPECT_FLOAT_EQ(th.table.t[0], 77.5f);
    EXPECT_FLOAT_EQ(th.table.x[0], -1.25f);
    EXPECT_FLOAT_EQ(th.table.t[1], 4.2f);
    EXPECT_FLOAT_EQ(th.table.x[1], 5.0f);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SensorFile, OnlyTheFirst255CharactersOfALineCount) {
    const std::string pad(252, ' ');
    // The second number of the first line starts beyond the 255th character.
    ASSERT_EQ(Load(pad + "300 1.0\n" + std::string(240, ' ') + "4.2 2.0" + std::string(1000, 'x') +
                   "\n10 3\n"),
              2);
    EXPECT_FLOAT_EQ(th.table.t[0], 4.2f);
    EXPECT_FLOAT_EQ(th.table.t[1], 10.0f);
}

TEST_F(SensorFile, AFileOfMoreThan256PointsKeepsTheFirst256AndSaysSo) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + " " + std::to_string(i * 0.01) + "\n";
    ASSERT_EQ(Load(text), 256);
    EXPECT_FLOAT_EQ(th.table.t[255], 255.0f);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "TermoInit Error");
    EXPECT_NE(host.messages[0].text.find("256"), std::string::npos);

    host.messages.clear();
    text.clear();
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(Load(text + "; a comment after the last point\n"), 256);
    EXPECT_TRUE(host.messages.empty()) << "exactly 256 points fit";
}

// A FIFO or a device named as the calibration file is refused at once, as
// a file that cannot be opened, instead of blocking the program.
TEST_F(SensorFile, AFifoOrDeviceIsRefusedWithoutBlocking) {
    const std::string fifo = dir.File("sensor.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        host.messages.clear();
        EXPECT_EQ(LoadSensorTable(ui, th.table, path), 0) << path;
        ASSERT_EQ(host.messages.size(), 1u) << path;
        EXPECT_EQ(host.messages[0].text, "Can not open temperature curve file");
    }
}

TEST_F(SensorFile, AMissingFileSaysSoAndEmptiesTheTable) {
    ASSERT_EQ(Load(kTwoPointFile), 2);
    EXPECT_EQ(LoadSensorTable(ui, th.table, dir.File("missing.t")), 0);
    EXPECT_EQ(th.table.count, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Can not open temperature curve file");
    EXPECT_EQ(host.messages[0].title, "TermoInit Error");
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    th.settings.TR = 0;
    SensorShows(1.5);
    EXPECT_EQ(ReadTemperature(daq, &th), kOutsideCalibration);
}

// Only "nul" means no calibration without a word; an empty name (a field
// cleared by mistake) is told like any file that cannot be opened.
TEST_F(SensorFile, OnlyNulMeansNoCalibrationWithoutAMessage) {
    struct Case {
        const char* name;
        bool told;
    };
    for (const Case& c : {Case{"nul", false}, Case{"NUL", false}, Case{"Nul", false},
                          Case{"", true}, Case{"nul.t", true}}) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        ASSERT_EQ(Load(kTwoPointFile), 2);
        EXPECT_EQ(LoadSensorTable(ui, th.table, c.name), 0);
        EXPECT_EQ(th.table.count, 0);
        if (c.told) {
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_EQ(host.messages[0].text, "Can not open temperature curve file");
        } else {
            EXPECT_TRUE(host.messages.empty());
        }
    }
}

// The last line of a file saved without a final line end is a point too.
TEST_F(SensorFile, AFileWithoutAFinalLineEndGivesAllItsPoints) {
    for (const char* text : {"300 1.0\n77.35 1.5\n4.2 2.0", "300 1.0\r\n77.35 1.5\r\n4.2 2.0",
                             "; sensor\n300 1.0\n77.35 1.5\n4.2 2.0   "}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(Load(text), 3);
        EXPECT_FLOAT_EQ(th.table.t[2], 4.2f);
        EXPECT_FLOAT_EQ(th.table.x[2], 2.0f);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST(Interpolate, FirstSegmentThatHoldsTheValueWins) {
    // Rising, then a flat step (equal x), then falling again.
    const float x[] = {1.0f, 2.0f, 2.0f, 3.0f, 1.0f};
    const float t[] = {10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    struct Case {
        std::uint16_t count;
        float value;
        int found;
        float kelvin;
    } const cases[] = {
        {5, 1.5f, 1, 15.0f}, // the first segment, although the last holds 1.5 too
        {5, 2.0f, 1, 20.0f}, // a shared end point belongs to the lower segment
        {5, 2.5f, 1, 35.0f}, // past the flat step
        {5, 3.0f, 1, 40.0f}, // the top of the rising part
        {5, 0.5f, 0, 0.0f},  // below every point
        {1, 1.0f, 0, 0.0f},  // one point is no table
        {0, 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " points at " << c.value);
        float kelvin = 0.0f;
        EXPECT_EQ(Interpolate(x, t, c.count, c.value, kelvin), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(kelvin, c.kelvin);
        }
    }
    // A flat segment at the value itself is found without dividing by zero.
    const float flat[] = {2.0f, 2.0f};
    const float two[] = {70.0f, 80.0f};
    float kelvin = 0.0f;
    EXPECT_EQ(Interpolate(flat, two, 2, 2.0f, kelvin), 1);
    EXPECT_FLOAT_EQ(kelvin, 70.0f);
}

TEST(SensorText, SplitsLinesAsTheFileReaderDoes) {
    SensorTable table;
    const SensorFileReport report = ReadSensorText("1 2\n#x\nbad line\n3 4", table);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(report.dataLines, 2u);
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_FALSE(report.truncated());
}

} // namespace
} // namespace quorbit::thermo
