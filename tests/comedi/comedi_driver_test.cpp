// The driver functions over the fake board: what each answers, and what
// each asks of comedilib.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "comedi_support.h"

namespace qcomedi::testing {
namespace {

using DriverFunctions = ComediTest;

TEST_F(DriverFunctions, VersionIsTheComedilibOfTheBuild) {
    std::uint32_t version = 0;
    ASSERT_EQ(d.Get_NI_DAQ_Version(&version), 0);
    EXPECT_EQ(version, 0x0B00u) << "comedilib 0.11.0";
    EXPECT_EQ(d.Get_NI_DAQ_Version(nullptr), -1);
}

TEST_F(DriverFunctions, BoardTypeCodesComeFromTheComediBoardName) {
    const struct {
        const char* name;
        std::uint32_t code;
    } cases[] = {{"pci-mio-16xe-50", 202}, {"AT-MIO-16E-2", 25},        {"DAQCard-ai-16xe-50", 52},
                 {"pci-6221", 65000},      {"not nidaq device", 65000}, {"", 65000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        libMain();
        fake.boardName = c.name;
        std::uint32_t code = 7;
        ASSERT_EQ(d.Get_DAQ_Device_Info(1, 15300, &code), 0);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(DriverFunctions, DeviceInfoAnswersOnlyForBoardsThatOpen) {
    std::uint32_t code = 7;
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15301, &code), -1) << "only the board type is known";
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15300, nullptr), -1);
    for (int device : {0, 2, 16, 17, -1}) {
        EXPECT_EQ(d.Get_DAQ_Device_Info(static_cast<std::int16_t>(device), 15300, &code), -1)
            << device;
    }
    EXPECT_EQ(code, 7u) << "a failing call writes nothing";
}

TEST_F(DriverFunctions, TheConfigurationMapsDevicesAndTypes) {
    fake.devices = {"/dev/comedi0", "/dev/comedi5"};
    Configure("[Device1]\nFile=\n[Device3]\nFile=/dev/comedi5\nType=39\n");
    std::uint32_t code = 0;
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15300, &code), -1) << "an empty File hides the board";
    ASSERT_EQ(d.Get_DAQ_Device_Info(3, 15300, &code), 0);
    EXPECT_EQ(code, 39u);
}

TEST_F(DriverFunctions, ABoardThatComesLaterIsFound) {
    fake.devices.clear();
    std::uint32_t code = 0;
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15300, &code), -1);
    fake.devices = {"/dev/comedi0"};
    EXPECT_EQ(d.Get_DAQ_Device_Info(1, 15300, &code), 0);
}

TEST_F(DriverFunctions, InputReadingsAreSignedAroundTheMiddle) {
    const struct {
        lsampl_t sample;
        std::int16_t reading;
    } cases[] = {{0, -32768}, {32767, -1}, {32768, 0}, {65535, 32767}, {40000, 7232}};
    for (const auto& c : cases) {
        fake.input = [&](unsigned, unsigned, unsigned) { return c.sample; };
        std::int16_t reading = 1;
        ASSERT_EQ(d.AI_Read(1, 3, 1, &reading), 0);
        EXPECT_EQ(reading, c.reading) << c.sample;
    }
    ASSERT_FALSE(fake.reads.empty());
    EXPECT_EQ(fake.reads.back().subdevice, 0u);
    EXPECT_EQ(fake.reads.back().chan, 3u);
    EXPECT_EQ(fake.reads.back().aref, static_cast<unsigned>(AREF_GROUND));
}

TEST_F(DriverFunctions, GainsPickTheNearestRangeOfTheSamePolarity) {
    // Ranges: 0 +-10, 1 +-5, 2 +-1, 3 +-0.1, 4 0..10, 5 0..5, 6 0..1, 7 0..0.1.
    const struct {
        int aiRange;
        std::int16_t gain;
        unsigned range;
    } cases[] = {
        {0, 1, 0},   {0, 2, 1},  {0, 10, 2}, {0, 100, 3}, {0, 3, 1}, {0, 4, 1},
        {0, 500, 3}, {0, -1, 0}, {1, -1, 0}, {1, 1, 1},   {1, 5, 2}, {4, 1, 4},
        {4, 2, 5},   {4, 10, 6}, {4, 50, 7}, {9, 2, 1}, // a range the board lacks stands for range
                                                        // 0
    };
    fake.input = [](unsigned, unsigned, unsigned) { return 32768u; };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "AiRange " << c.aiRange << " gain " << c.gain);
        Configure("[Device1]\nAiRange=" + std::to_string(c.aiRange) + "\n");
        std::int16_t reading = 0;
        ASSERT_EQ(d.AI_Read(1, 0, c.gain, &reading), 0);
        EXPECT_EQ(fake.reads.back().range, c.range);
    }
    std::int16_t reading = 5;
    for (std::int16_t gain : {0, -2, -100}) {
        EXPECT_EQ(d.AI_Read(1, 0, gain, &reading), -1) << gain;
    }
    EXPECT_EQ(reading, 5);
}

TEST_F(DriverFunctions, OtherConverterWidthsAreSeenAs12Or16Bits) {
    // An 18-bit converter in 32-bit samples reads as a 16-bit one; an 8-bit
    // one as a 12-bit one.
    const struct {
        lsampl_t maxdata;
        bool longSamples;
        lsampl_t sample;
        std::int16_t reading;
    } cases[] = {{262143, true, 262143, 32767}, {262143, true, 131072, 0},
                 {262143, true, 3, -32768},     {255, false, 255, 2032},
                 {255, false, 128, 0},          {255, false, 0, -2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxdata << " " << c.sample);
        libMain();
        fake.aiMaxdata = c.maxdata;
        fake.aiLongSamples = c.longSamples;
        fake.input = [&](unsigned, unsigned, unsigned) { return c.sample; };
        std::int16_t reading = 1;
        ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
        EXPECT_EQ(reading, c.reading);
        std::vector<std::int16_t> buffer(3, 1);
        ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 3, 1000.0), 0);
        EXPECT_EQ(buffer, std::vector<std::int16_t>(3, c.reading)) << "the stream's samples";
    }
    std::string report;
    const quorbit::daq::BoardTables tables = Discover(&report);
    ASSERT_EQ(tables.adcCount, 1);
    EXPECT_EQ(tables.AdcBoards[0].readingMax, 4095) << "the 8-bit board";
    EXPECT_EQ(tables.AdcBoards[0].zeroOffset, 2048);
}

TEST_F(DriverFunctions, UnipolarRangesReadTheSampleItself) {
    Configure("[Device1]\nAiRange=4\n");
    fake.input = [](unsigned, unsigned, unsigned) { return 65535u; };
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(static_cast<std::uint16_t>(reading), 65535);
    double volts = 0;
    ASSERT_EQ(d.AI_VScale(1, 0, 1, 1.0, 0.0, -32767, &volts), 0);
    EXPECT_GT(volts, 0.0) << "the program tells a unipolar board by this";
}

TEST_F(DriverFunctions, InputVoltagesFollowTheRangeExactly) {
    const struct {
        std::int16_t gain;
        std::int16_t reading;
        double min, max;
    } cases[] = {{1, -32768, -10, 10}, {1, 32767, -10, 10}, {1, 0, -10, 10},     {1, 1234, -10, 10},
                 {2, -32768, -5, 5},   {10, 32767, -1, 1},  {100, -5, -0.1, 0.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gain " << c.gain << " reading " << c.reading);
        double volts = 99;
        ASSERT_EQ(d.AI_VScale(1, 0, c.gain, 1.0, 0.0, c.reading, &volts), 0);
        EXPECT_DOUBLE_EQ(volts, RangeVolts(c.min, c.max, 65535, c.reading + 32768.0));
    }
    double volts = 0;
    ASSERT_EQ(d.AI_VScale(1, 0, 1, 2.0, 0.0, 32767, &volts), 0);
    EXPECT_DOUBLE_EQ(volts, 20.0) << "the gain adjustment multiplies";
    ASSERT_EQ(d.AI_VScale(1, 0, 1, 1.0, 32767.0, 32767, &volts), 0);
    EXPECT_DOUBLE_EQ(volts, RangeVolts(-10, 10, 65535, 32768.0)) << "the offset is in counts";
}

TEST_F(DriverFunctions, InputScalingRefusesWhatTheBoardLacks) {
    double volts = 7;
    EXPECT_EQ(d.AI_VScale(1, 16, 1, 1.0, 0.0, 0, &volts), -1) << "16 channels";
    EXPECT_EQ(d.AI_VScale(1, -1, 1, 1.0, 0.0, 0, &volts), -1);
    EXPECT_EQ(d.AI_VScale(2, 0, 1, 1.0, 0.0, 0, &volts), -1) << "no device 2";
    EXPECT_EQ(d.AI_VScale(1, 0, 1, NAN, 0.0, 0, &volts), -1);
    EXPECT_EQ(d.AI_VScale(1, 0, 1, 1.0, 0.0, 0, nullptr), -1);
    EXPECT_EQ(volts, 7);
    EXPECT_EQ(d.AI_VScale(1, 15, 1, 1.0, 0.0, 0, &volts), 0);
}

TEST_F(DriverFunctions, OutputVoltagesTakeTheNearestCodeWithinTheRange) {
    const struct {
        double volts;
        int status;
        std::int16_t value;
    } cases[] = {{-10.0, 0, -2048}, {10.0, 0, 2047},     {0.0, 0, 0},
                 {-0.0024, 0, -1},  {10.0000001, -1, 0}, {-10.01, -1, 0},
                 {NAN, -1, 0},      {INFINITY, -1, 0},   {5.0, 0, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        std::int16_t value = 99;
        EXPECT_EQ(d.AO_VScale(1, 1, c.volts, &value), c.status);
        if (c.status == 0) {
            // The nearest of the 4096 codes of the range.
            EXPECT_EQ(value, static_cast<std::int16_t>(
                                 std::floor((c.volts + 10.0) / 20.0 * 4095 + 0.5) - 2048));
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_EQ(value, 99);
        }
    }
    std::int16_t value = 0;
    EXPECT_EQ(d.AO_VScale(1, 2, 0.0, &value), -1) << "2 output channels";
}

TEST_F(DriverFunctions, OutputValuesBecomeSamplesOfTheOutputRange) {
    const struct {
        std::int16_t value;
        int status;
        lsampl_t sample;
    } cases[] = {{-2048, 0, 0}, {0, 0, 2048}, {2047, 0, 4095}, {2048, -1, 0}, {-2049, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::size_t before = fake.writes.size();
        EXPECT_EQ(d.AO_Write(1, 1, c.value), c.status);
        if (c.status == 0) {
            ASSERT_EQ(fake.writes.size(), before + 1);
            EXPECT_EQ(fake.writes.back().sample, c.sample);
            EXPECT_EQ(fake.writes.back().subdevice, 1u);
            EXPECT_EQ(fake.writes.back().chan, 1u);
            EXPECT_EQ(fake.writes.back().range, 0u);
        } else {
            EXPECT_EQ(fake.writes.size(), before);
        }
    }
    Configure("[Device1]\nAoRange=1\nReference=common\n");
    ASSERT_EQ(d.AO_Write(1, 0, 4095), 0) << "0..10 V is unipolar: the value is the sample";
    EXPECT_EQ(fake.writes.back().sample, 4095u);
    EXPECT_EQ(fake.writes.back().range, 1u);
    EXPECT_EQ(fake.writes.back().aref, static_cast<unsigned>(AREF_GROUND))
        << "the reference is the inputs'";
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(fake.reads.back().aref, static_cast<unsigned>(AREF_COMMON));
}

TEST_F(DriverFunctions, BufferedInputRunsOneCommandOfCountSamples) {
    fake.input = [](unsigned chan, unsigned range, unsigned i) {
        return static_cast<lsampl_t>(30000 + 10 * i + chan + 100 * range);
    };
    std::vector<std::int16_t> buffer(40, 0);
    ASSERT_EQ(d.DAQ_Op(1, 5, 2, buffer.data(), 40, 1000.0), 0);
    ASSERT_EQ(fake.commands.size(), 1u);
    const fake_comedi::CommandRecord& c = fake.commands[0];
    EXPECT_EQ(c.cmd.subdev, 0u);
    EXPECT_EQ(c.cmd.start_src, static_cast<unsigned>(TRIG_NOW));
    EXPECT_EQ(c.cmd.scan_begin_src, static_cast<unsigned>(TRIG_TIMER));
    EXPECT_EQ(c.cmd.scan_begin_arg, 1000000u) << "1000 samples per second";
    EXPECT_EQ(c.cmd.stop_src, static_cast<unsigned>(TRIG_COUNT));
    EXPECT_EQ(c.cmd.stop_arg, 40u);
    ASSERT_EQ(c.chanlist.size(), 1u);
    EXPECT_EQ(CR_CHAN(c.chanlist[0]), 5u);
    EXPECT_EQ(CR_RANGE(c.chanlist[0]), 1u) << "gain 2 is +-5 V";
    EXPECT_EQ(CR_AREF(c.chanlist[0]), static_cast<unsigned>(AREF_GROUND));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(buffer[i], 30000 + 10 * i + 5 + 100 - 32768) << i;
    }
    EXPECT_TRUE(fake.reads.empty()) << "no single readings";
    EXPECT_TRUE(c.cancelled) << "the subdevice is freed for single readings";
    std::int16_t reading = 0;
    EXPECT_EQ(d.AI_Read(1, 5, 1, &reading), 0);
    EXPECT_EQ(d.DAQ_Op(1, 5, 1, buffer.data(), 40, 1000.0), 0);
}

TEST_F(DriverFunctions, BufferedInputTakesTheRateTheBoardCanDo) {
    std::vector<std::int16_t> buffer(4, 0);
    ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 4, 500000.0), 0);
    EXPECT_EQ(fake.commands.back().cmd.scan_begin_arg, 50000u) << "20 kHz at most";
}

TEST_F(DriverFunctions, BufferedInputMakesItsSubdeviceTheReadStream) {
    std::vector<std::int16_t> buffer(4, 0);
    fake.readSubdevice = 2;
    ASSERT_EQ(d.DAQ_Op(1, 0, 1, buffer.data(), 4, 1000.0), 0);
    EXPECT_EQ(fake.readSubdevice, 0);
    fake.readSubdevice = 2;
    fake_comedi::FailFrom(fake_comedi::SetReadSubdevice);
    EXPECT_LT(d.DAQ_Op(1, 0, 1, buffer.data(), 4, 1000.0), 0);
    EXPECT_EQ(fake.commands.size(), 1u) << "no command on the wrong stream";
}

TEST_F(DriverFunctions, BufferedInputThatEndsEarlyFails) {
    std::vector<std::int16_t> buffer(10, 3);
    fake.samplesMissing = 1;
    EXPECT_LT(d.DAQ_Op(1, 0, 1, buffer.data(), 10, 1000.0), 0);
    EXPECT_EQ(buffer, std::vector<std::int16_t>(10, 3)) << "nothing of it is handed out";
    ASSERT_EQ(fake.commands.size(), 1u);
    EXPECT_TRUE(fake.commands[0].cancelled);
}

TEST_F(DriverFunctions, BufferedInputRefusesBadRequests) {
    std::vector<std::int16_t> buffer(8, 3);
    const struct {
        std::int16_t chan, gain;
        std::uint32_t count;
        double rate;
    } cases[] = {{0, 1, 0, 1000}, {16, 1, 8, 1000}, {0, 0, 8, 1000}, {0, 1, 8, 0},
                 {0, 1, 8, -5},   {0, 1, 8, NAN},   {0, 1, 8, 0.1},  {0, 1, 8, INFINITY}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.chan << " " << c.gain << " " << c.count << " " << c.rate);
        EXPECT_LT(d.DAQ_Op(1, c.chan, c.gain, buffer.data(), c.count, c.rate), 0);
    }
    EXPECT_LT(d.DAQ_Op(1, 0, 1, nullptr, 8, 1000), 0);
    EXPECT_TRUE(fake.commands.empty());
    EXPECT_EQ(buffer, std::vector<std::int16_t>(8, 3));
}

TEST_F(DriverFunctions, TheSavedCalibrationIsAppliedForEachRangeInUse) {
    fake.calibrationFile = true;
    Configure("[Device1]\nReference=diff\n");
    std::int16_t reading = 0;
    std::vector<std::int16_t> buffer(4, 0);
    ASSERT_EQ(d.AI_Read(1, 3, 1, &reading), 0);
    ASSERT_EQ(d.AI_Read(1, 4, 1, &reading), 0);
    ASSERT_EQ(d.AI_Read(1, 4, 10, &reading), 0);
    ASSERT_EQ(d.DAQ_Op(1, 4, 10, buffer.data(), 4, 1000.0), 0);
    ASSERT_EQ(d.DAQ_Op(1, 2, 1, buffer.data(), 4, 1000.0), 0);
    ASSERT_EQ(d.AO_Write(1, 0, 5), 0);
    ASSERT_EQ(d.AO_Write(1, 0, 6), 0);
    ASSERT_EQ(d.AO_Write(1, 1, 6), 0);
    // A multiplexed input has one calibration per range; outputs one per
    // channel.
    const std::vector<std::vector<unsigned>> expected = {{0, 3, 0, AREF_DIFF},
                                                         {0, 4, 2, AREF_DIFF},
                                                         {0, 2, 0, AREF_DIFF},
                                                         {1, 0, 0, AREF_GROUND},
                                                         {1, 1, 0, AREF_GROUND}};
    ASSERT_EQ(fake.calibrations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const fake_comedi::DataCall& c = fake.calibrations[i];
        EXPECT_EQ((std::vector<unsigned>{c.subdevice, c.chan, c.range, c.aref}), expected[i]) << i;
    }
}

TEST_F(DriverFunctions, WithoutACalibrationFileTheBoardIsUsedAsItIs) {
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    ASSERT_EQ(d.AI_Read(1, 0, 2, &reading), 0);
    ASSERT_EQ(d.AO_Write(1, 0, 0), 0);
    ASSERT_EQ(d.AO_Write(1, 1, 0), 0);
    EXPECT_EQ(fake.calls[fake_comedi::ParseCalibrationFile], 1) << "asked once for the board";
    EXPECT_EQ(fake.calls[fake_comedi::ApplyParsedCalibration], 0);
    EXPECT_TRUE(fake.calibrations.empty());
}

TEST_F(DriverFunctions, ARangeWithoutASettingLeavesTheOtherRangesCalibrated) {
    // The file has settings for input ranges 1 (gain 2) and 2 (gain 10)
    // only, none for range 0 (gain 1) and none for the outputs.
    const struct {
        std::vector<std::int16_t> gains;
        std::vector<unsigned> calibrated; // the input ranges set up, in turn
    } cases[] = {
        {{1, 10, 1, 10}, {2, 2}},
        {{10, 1, 10, 1}, {2, 2}},
        {{1, 1, 2, 10, 2}, {1, 2, 1}},
        {{10, 2, 1, 2}, {2, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.gains));
        libMain();
        fake_comedi::Reset();
        fake.calibrationFile = true;
        fake.calibrationSettings = {{0, 1}, {0, 2}};
        std::int16_t reading = 0;
        for (std::int16_t gain : c.gains) {
            ASSERT_EQ(d.AI_Read(1, 3, gain, &reading), 0);
        }
        ASSERT_EQ(d.AO_Write(1, 0, 5), 0);
        ASSERT_EQ(d.AO_Write(1, 1, 5), 0);
        std::vector<unsigned> calibrated;
        for (const fake_comedi::DataCall& call : fake.calibrations) {
            EXPECT_EQ(call.subdevice, 0u) << "the outputs have no setting";
            calibrated.push_back(call.range);
        }
        EXPECT_EQ(calibrated, c.calibrated);
        EXPECT_EQ(fake.calls[fake_comedi::ParseCalibrationFile], 1) << "parsed once";
        // A range without a setting is asked about once; the outputs once
        // per channel.
        const std::set<std::int16_t> gains(c.gains.begin(), c.gains.end());
        const long withoutSetting = gains.count(1) != 0 ? 1 : 0;
        EXPECT_EQ(fake.calls[fake_comedi::ApplyParsedCalibration],
                  static_cast<long>(c.calibrated.size()) + withoutSetting + 2);
    }
}

TEST_F(DriverFunctions, ScxiIsAbsent) {
    std::int16_t type = 0, address = 0, commMode = 0, commPath = 0, slots = 0, written = 0;
    std::int32_t id = 0;
    EXPECT_EQ(d.SCXI_Get_Chassis_Info(1, &type, &address, &commMode, &commPath, &slots), -1);
    EXPECT_EQ(d.SCXI_ModuleID_Read(1, 1, &id), -1);
    EXPECT_EQ(d.SCXI_AO_Write(1, 1, 0, 2, 6, 0.0, 0, &written), -1);
}

} // namespace
} // namespace qcomedi::testing

namespace qcomedi::testing {
namespace {

// Every driver function once, in the order a program uses them; each
// status must be 0 or -1, and a failing call must leave its results alone.
void UseEveryFunction(const DaqDriver& d, fake_comedi::State& fake) {
    auto status = [](int s) {
        EXPECT_TRUE(s == 0 || s == -1) << s;
        return s;
    };
    std::uint32_t code = 77;
    if (status(d.Get_DAQ_Device_Info(1, 15300, &code)) != 0) {
        EXPECT_EQ(code, 77u);
    }
    double volts = 7.5;
    if (status(d.AI_VScale(1, 0, 1, 1.0, 0.0, 100, &volts)) != 0) {
        EXPECT_EQ(volts, 7.5);
    }
    std::int16_t value = 77;
    if (status(d.AO_VScale(1, 0, 1.0, &value)) != 0) {
        EXPECT_EQ(value, 77);
    }
    status(d.AO_Write(1, 0, 100));
    std::int16_t reading = 77;
    if (status(d.AI_Read(1, 0, 2, &reading)) != 0) {
        EXPECT_EQ(reading, 77);
    }
    std::vector<std::int16_t> buffer(6, 77);
    if (status(d.DAQ_Op(1, 0, 1, buffer.data(), 6, 1000.0)) != 0) {
        EXPECT_EQ(buffer, std::vector<std::int16_t>(6, 77));
    }
    double wave[4] = {-1, 0, 1, 2};
    std::int16_t values[4] = {77, 77, 77, 77};
    if (status(d.WFM_Scale(1, 0, 4, 1.0, wave, values)) != 0) {
        EXPECT_EQ(values[0], 77);
    }
    std::int16_t chans[2] = {0, 1};
    status(d.WFM_Group_Setup(1, 2, chans, 1));
    status(d.WFM_Load(1, 2, chans, values, 4, 0, 1));
    status(d.WFM_ClockRate(1, 1, 0, -3, 20000, 0));
    if (status(d.WFM_Group_Control(1, 1, 1)) == 0) {
        EXPECT_FALSE(fake.commands.empty());
    }
    status(d.WFM_Group_Control(1, 1, 0));
}

using FailingCalls = ComediTest;

TEST_F(FailingCalls, AnyCallOfComedilibFailingAnywhereGivesOnlyFailures) {
    for (int call = 0; call < fake_comedi::kCallCount; ++call) {
        for (long after : {0L, 1L, 2L, 3L, 5L, 8L, 13L, 40L}) {
            SCOPED_TRACE(::testing::Message()
                         << fake_comedi::CallName(static_cast<fake_comedi::Call>(call)) << " after "
                         << after);
            libMain();
            fake_comedi::Reset();
            fake_comedi::FailFrom(static_cast<fake_comedi::Call>(call), after);
            Discover();
            UseEveryFunction(d, fake);
            UseEveryFunction(d, fake);
        }
    }
}

TEST_F(FailingCalls, ABoardThatComesBackIsTakenUpAgain) {
    fake.input = [](unsigned, unsigned, unsigned) { return 40000u; };
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    fake_comedi::Unplug();
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), -1);
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), -1) << "still gone";
    EXPECT_EQ(d.AO_Write(1, 0, 0), -1);
    fake_comedi::Replug();
    reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(reading, 40000 - 32768);
    EXPECT_EQ(d.AO_Write(1, 0, 0), 0);
    EXPECT_EQ(fake.openHandles, 1) << "the dead handle was closed";
}

TEST_F(FailingCalls, AFailureThatIsNotAVanishedBoardKeepsTheHandle) {
    std::int16_t reading = 0;
    ASSERT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    fake_comedi::FailFrom(fake_comedi::DataRead, 1);
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), -1);
    fake.failAfter[fake_comedi::DataRead] = -1;
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), 0);
    EXPECT_EQ(fake.calls[fake_comedi::Open], 1) << "opened once";
}

TEST_F(FailingCalls, ATakenOutBoardGivesOnlyFailures) {
    Discover();
    UseEveryFunction(d, fake);
    fake_comedi::Unplug();
    UseEveryFunction(d, fake);
    std::int16_t reading = 0;
    EXPECT_EQ(d.AI_Read(1, 0, 1, &reading), -1);
    EXPECT_EQ(d.AO_Write(1, 0, 0), -1);
}

} // namespace
} // namespace qcomedi::testing
