// Single-point input and output, averaging and conversions against the
// scripted driver, which can make any call fail and shows what reached it.
#include "daq/analog_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analog_support.h"

namespace quorbit::daq {
namespace {

using platform::BeepKind;
using testing::DaqFixture;
using ::testing::ElementsAre;
using testing::kScriptAdc12;
using testing::kScriptAdc16;
using testing::kScriptDac;
using testing::kScriptScxi;
using testing::ScriptedBoards;
using testing::ScriptedDriver;

class ScriptedIo : public ::testing::Test {
protected:
    ScriptedDriver driver;
    DaqFixture f{driver.Table(), ScriptedBoards()};
    DaqState& daq = f.daq;

    // Driver values that give these binary readings on a board.
    static std::vector<std::int16_t> Values(const std::vector<int>& readings, int zeroOffset) {
        std::vector<std::int16_t> values;
        for (int r : readings)
            values.push_back(static_cast<std::int16_t>(r - zeroOffset));
        return values;
    }

    void ConnectVoltmeter(int v, std::int16_t kind, int adcSlot, int chan, float gain = 1.0f,
                          float extGain = 1.0f) {
        VirtualVoltage& r = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
        r.kind = kind;
        r.ADCSlot = static_cast<std::int16_t>(adcSlot);
        r.ADCChan = static_cast<std::int16_t>(chan);
        r.ADCGain = gain;
        r.extGain = extGain;
    }

    void Averaging(std::uint16_t times, std::uint16_t start) {
        daq.averaging.GetVoltageAveragingTimes = times;
        daq.averaging.GetVoltageAveragingStart = start;
        daq.averaging.GetCurrentAveragingTimes = times;
        daq.averaging.GetCurrentAveragingStart = start;
        ASSERT_EQ(ResizeAveragingArray(daq), 1);
    }
};

TEST_F(ScriptedIo, ReadAdcAddsTheZeroOffsetAndPassesIntegerGains) {
    driver.Readings({-32768, 0, 32767, -2048, 2047});
    EXPECT_EQ(ReadAdc(daq, kScriptAdc16, 3, 1.0), 0);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc16, 3, 0.5), 32768);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc16, 7, 2.9), 65535);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc12, 15, 100.0), 0);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc12, 0, 0.25), 4095);
    const auto calls = driver.Calls(ANALOG_AI_READ);
    ASSERT_EQ(calls.size(), 5u);
    std::vector<int> gains, devices, chans;
    for (const AnalogTestCall& c : calls) {
        gains.push_back(c.gain);
        devices.push_back(c.device);
        chans.push_back(c.chan);
    }
    EXPECT_THAT(gains, ElementsAre(1, -1, 2, 100, 0));
    EXPECT_THAT(devices, ElementsAre(1, 1, 1, 2, 2));
    EXPECT_THAT(chans, ElementsAre(3, 3, 7, 15, 0));
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(ScriptedIo, FailedReadBeepsAndGivesMidScale) {
    driver.Failures(ANALOG_FAIL_AI_READ);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc16, 0, 1.0), 32768);
    EXPECT_EQ(ReadAdc(daq, kScriptAdc12, 0, 1.0), 2048);
    EXPECT_THAT(f.host.beeps, ElementsAre(BeepKind::Default, BeepKind::Default));
    EXPECT_TRUE(f.host.messages.empty()) << "hardware failures are soft";
}

TEST_F(ScriptedIo, BoardIndexOutsideTheTablesBeepsWithoutCallingTheDriver) {
    EXPECT_EQ(ReadAdc(daq, 2, 0, 1.0), 0);
    EXPECT_EQ(ReadAdc(daq, -1, 0, 1.0), 0);
    WriteDac(daq, 2, 0, 100);
    WriteDac(daq, -1, 0, 100);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_EQ(f.host.beeps.size(), 4u);
}

TEST_F(ScriptedIo, WriteDacTakesOffTheZeroOffsetAndReachesScxiModules) {
    WriteDac(daq, kScriptDac, 1, 4095);
    WriteDac(daq, kScriptDac, 0, 0);
    WriteDac(daq, kScriptScxi, 3, 4000);
    const auto plain = driver.Calls(ANALOG_AO_WRITE);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].device, 5);
    EXPECT_EQ(plain[0].chan, 1);
    EXPECT_EQ(plain[0].value, 2047);
    EXPECT_EQ(plain[1].value, -2048);
    const auto scxi = driver.Calls(ANALOG_SCXI_AO_WRITE);
    ASSERT_EQ(scxi.size(), 1u);
    EXPECT_EQ(scxi[0].device, 1) << "chassis";
    EXPECT_EQ(scxi[0].slot, 2);
    EXPECT_EQ(scxi[0].chan, 3);
    EXPECT_EQ(scxi[0].opCode, 1);
    EXPECT_EQ(scxi[0].range, 5);
    EXPECT_EQ(scxi[0].voltCurrent, 0.0);
    EXPECT_EQ(scxi[0].value, 4000);
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(ScriptedIo, FailedWritesOnlyBeep) {
    driver.Failures(ANALOG_FAIL_AO_WRITE | ANALOG_FAIL_SCXI_AO_WRITE);
    WriteDac(daq, kScriptDac, 0, 1);
    WriteDac(daq, kScriptScxi, 0, 1);
    EXPECT_THAT(f.host.beeps, ElementsAre(BeepKind::Default, BeepKind::Default));
    EXPECT_TRUE(f.host.messages.empty());
}

TEST_F(ScriptedIo, TrimmedMeanDropsTheExtremesOfEachEnd) {
    struct Case {
        std::uint16_t n, s;
        std::vector<int> samples;
        std::uint16_t reading;
        float mean; // what the volts are converted from
    };
    const Case cases[] = {
        {5, 2, {700, 100, 900, 300, 500}, 500, 500.0f}, // the median
        {4, 1, {10, 40, 20, 30}, 25, 25.0f},
        {3, 0, {1, 2, 4}, 2, 7.0f / 3.0f}, // plain mean; the reading by integer division
        {6, 2, {100, 1, 50, 60, 2, 99}, 55, 55.0f},
        {1, 0, {42}, 42, 42.0f},
        {7, 3, {65535, 0, 65535, 7, 0, 65535, 0}, 7, 7.0f},
    };
    ConnectVoltmeter(0, VoltagePositive, kScriptAdc16, 2);
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::PrintToString(tc.samples));
        Averaging(tc.n, tc.s);
        driver.Readings(Values(tc.samples, 32768));
        const VoltageSample sample = GetVoltage(daq, 0);
        EXPECT_EQ(sample.reading, tc.reading);
        EXPECT_EQ(sample.volts, ReadingToVolts(daq, tc.mean, 0));
    }
    EXPECT_EQ(driver.Calls(ANALOG_AI_READ).size(), 5u + 4 + 3 + 6 + 1 + 7);
}

TEST_F(ScriptedIo, VoltsUseTheMeanBeforeIntegerDivision) {
    Averaging(4, 0);
    ConnectVoltmeter(0, VoltagePositive, kScriptAdc12, 0);
    driver.Readings(Values({2048, 2048, 2049, 2048}, 2048));
    const VoltageSample sample = GetVoltage(daq, 0);
    EXPECT_EQ(sample.reading, 2048);
    EXPECT_EQ(sample.volts, ReadingToVolts(daq, 2048.25f, 0));
    EXPECT_GT(sample.volts, 0.0);
}

TEST_F(ScriptedIo, ConversionsDivideByEveryGainInFront) {
    ConnectVoltmeter(1, VoltagePositive, kScriptAdc12, 0, 2.0f, 10.0f);
    EXPECT_EQ(ReadingToVolts(daq, 4095.0f, 1), static_cast<float>(9.9951171875 / 20.0));
    EXPECT_EQ(ReadingToVolts(daq, 0.0f, 1), -0.5f);
    EXPECT_EQ(ReadingToVolts(daq, 2048.0f, 1), 0.0f);
    ConnectVoltmeter(2, VoltagePositive, kScriptAdc16, 0);
    EXPECT_EQ(ReadingToVolts(daq, 32768.0f, 2), 0.0f);
    EXPECT_EQ(ReadingToVolts(daq, 0.0f, 2), -10.0f);
    EXPECT_EQ(ReadingToVolts(daq, 1.0f, -1), 0.0f);
    EXPECT_EQ(ReadingToVolts(daq, 1.0f, 32), 0.0f);
}

// The conversions stand a multiplication by a kept reciprocal in for the
// division; every value must still be the float the division gives, for
// every reading and quarter reading of both boards, with gains that change
// between calls.
TEST_F(ScriptedIo, ConversionsRoundExactlyLikeTheDivision) {
    const auto quotient = [](const BoardInfo& b, float x, float g1, float g2, float g3) {
        const double numerator =
            static_cast<double>(x - static_cast<float>(b.readingMin)) * b.voltsMax +
            static_cast<double>(static_cast<float>(b.readingMax) - x) * b.voltsMin;
        const float divisor =
            static_cast<float>(static_cast<int>(b.readingMax) - static_cast<int>(b.readingMin)) *
            g1 * g2 * g3;
        return static_cast<float>(numerator / static_cast<double>(divisor));
    };
    const float gains[][2] = {{1.0f, 1.0f},  {0.5f, 3.0f},  {100.0f, 7.0f},
                              {2.0f, 1e-3f}, {1.0f, 1e30f}, {1.0f, 0.0f}};
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[3];
    c.kind = CurrentConstant;
    c.DACSlot = kScriptDac;
    c.ADCSlot = kScriptAdc16;
    long mismatches = 0;
    for (const int slot : {kScriptAdc12, kScriptAdc16}) {
        const BoardInfo& board = f.boards.AdcBoards[static_cast<std::size_t>(slot)];
        const BoardInfo& check = f.boards.AdcBoards[kScriptAdc16];
        const BoardInfo& dac = f.boards.DacBoards[kScriptDac];
        for (const auto& g : gains) {
            ConnectVoltmeter(0, VoltagePositive, slot, 0, g[0], g[1]);
            c.R = g[1];
            c.ADCGain = g[0];
            c.extGain = 3.0f;
            for (int quarter = 0; quarter < 4 * 65536; ++quarter) {
                const float x = static_cast<float>(quarter) * 0.25f;
                const float volts = ReadingToVolts(daq, x, 0);
                const float expected = quotient(board, x, g[0], g[1], 1.0f);
                mismatches += std::memcmp(&volts, &expected, sizeof volts) != 0;
                c.flag = static_cast<std::int16_t>(quarter & 1);
                const float amps = ReadingToAmps(daq, x, 3);
                const float expectedAmps = (quarter & 1) != 0 ? quotient(check, x, g[1], g[0], 3.0f)
                                                              : quotient(dac, x, g[1], 1.0f, 1.0f);
                mismatches += std::memcmp(&amps, &expectedAmps, sizeof amps) != 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ScriptedIo, NegativeVoltmeterNegatesVoltsAndMirrorsTheReading) {
    Averaging(1, 0);
    ConnectVoltmeter(3, VoltageNegative, kScriptAdc16, 0);
    struct Case {
        int reading;
        double volts;
        std::uint16_t mirrored;
    };
    for (const Case& tc :
         {Case{32768, 0.0, 32767}, Case{0, 10.0, 65535}, Case{65535, -9.99969482421875, 0}}) {
        SCOPED_TRACE(tc.reading);
        driver.Readings(Values({tc.reading}, 32768));
        const VoltageSample sample = GetVoltage(daq, 3);
        EXPECT_EQ(sample.volts, static_cast<double>(static_cast<float>(tc.volts)));
        EXPECT_EQ(sample.reading, tc.mirrored);
    }
}

TEST_F(ScriptedIo, FailingSamplesAreReplacedByMidScale) {
    Averaging(5, 1);
    ConnectVoltmeter(0, VoltagePositive, kScriptAdc16, 0);
    driver.Failures(ANALOG_FAIL_AI_READ);
    const VoltageSample sample = GetVoltage(daq, 0);
    EXPECT_EQ(sample.reading, 32768);
    EXPECT_EQ(sample.volts, 0.0);
    EXPECT_EQ(f.host.beeps.size(), 5u) << "one beep per failed sample";
}

TEST_F(ScriptedIo, UnconnectedOrUnknownVoltmeterBeepsAndGivesZero) {
    Averaging(3, 0);
    for (std::int16_t v : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{32}}) {
        SCOPED_TRACE(v);
        f.host.beeps.clear();
        const VoltageSample sample = GetVoltage(daq, v);
        EXPECT_EQ(sample.volts, 0.0);
        EXPECT_EQ(sample.reading, 0);
        EXPECT_THAT(f.host.beeps, ElementsAre(BeepKind::Default));
    }
    EXPECT_TRUE(driver.Calls().empty());
}

TEST_F(ScriptedIo, TurboTakesAllSamplesInOneAcquisition) {
    Averaging(8, 2);
    daq.averaging.TurboAveraging = 1;
    daq.averaging.TA_SampleRate = 2500.0f;
    ConnectVoltmeter(4, VoltagePositive, kScriptAdc12, 9, 0.5f);
    driver.DaqOpStatus(0);
    driver.Readings(Values({4000, 1, 2, 3000, 3002, 4095, 0, 3001}, 2048));
    const VoltageSample sample = GetVoltage(daq, 4);
    EXPECT_EQ(sample.reading, (3000 + 3002 + 3001 + 2) / 4);
    EXPECT_EQ(daq.averaging.AveragingStatus, 0);
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, ANALOG_DAQ_OP);
    EXPECT_EQ(calls[0].device, 2);
    EXPECT_EQ(calls[0].chan, 9);
    EXPECT_EQ(calls[0].gain, -1);
    EXPECT_EQ(calls[0].count, 8u);
    EXPECT_EQ(calls[0].rate, 2500.0);
}

TEST_F(ScriptedIo, TurboFallsBackToSingleReadsAndKeepsTheStatus) {
    struct Case {
        std::uint16_t times;
        std::uint16_t turbo;
        std::int16_t daqOpStatus;
        std::size_t daqOps, singleReads;
        std::int16_t status;
    };
    const Case cases[] = {
        {4, 1, -10, 1, 4, -10}, // the acquisition failed
        {4, 1, 3, 1, 0, 3},     // any status from 0 up is success
        {3, 1, 0, 0, 3, -13},   // too few samples to be worth it
        {8, 0, 0, 0, 8, -13},   // turbo off
    };
    ConnectVoltmeter(0, VoltagePositive, kScriptAdc16, 1);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.times);
        ScriptedDriver fresh;
        DaqFixture g(fresh.Table(), ScriptedBoards());
        g.daq.EditChannels().VirtualVoltages = daq.EditChannels().VirtualVoltages;
        g.daq.averaging.GetVoltageAveragingTimes = tc.times;
        g.daq.averaging.TurboAveraging = tc.turbo;
        ASSERT_EQ(ResizeAveragingArray(g.daq), 1);
        fresh.DaqOpStatus(tc.daqOpStatus);
        fresh.Readings(Values({40000}, 32768));
        const VoltageSample sample = GetVoltage(g.daq, 0);
        EXPECT_EQ(sample.reading, 40000);
        EXPECT_EQ(fresh.Calls(ANALOG_DAQ_OP).size(), tc.daqOps);
        EXPECT_EQ(fresh.Calls(ANALOG_AI_READ).size(), tc.singleReads);
        EXPECT_EQ(g.daq.averaging.AveragingStatus, tc.status);
    }
}

TEST_F(ScriptedIo, CountsBeyondTheBufferAreNeverReadPastIt) {
    Averaging(4, 1);
    // Changed behind the back of ResizeAveragingArray.
    daq.averaging.GetVoltageAveragingTimes = 1000;
    daq.averaging.GetVoltageAveragingStart = 700;
    ConnectVoltmeter(0, VoltagePositive, kScriptAdc16, 1);
    driver.Readings(Values({10, 40, 20, 30}, 32768));
    EXPECT_EQ(GetVoltage(daq, 0).reading, 25);
    EXPECT_EQ(driver.Calls(ANALOG_AI_READ).size(), 4u);
}

TEST_F(ScriptedIo, CurrentWithoutCheckInputComesFromTheLastReading) {
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[6];
    c.kind = CurrentConstant;
    c.DACSlot = kScriptDac; // -10 .. 9.9951171875 V over readings 0 .. 4095
    c.R = 1000.0f;
    daq.CurrentReadings[6] = 2048;
    EXPECT_EQ(GetCurrent(daq, 6), 0.0);
    daq.CurrentReadings[6] = 4095;
    EXPECT_EQ(GetCurrent(daq, 6), static_cast<double>(static_cast<float>(0.0099951171875)));
    daq.CurrentReadings[6] = 0;
    EXPECT_EQ(GetCurrent(daq, 6), static_cast<double>(-0.01f));
    // A negative member already holds the mirrored reading.
    c.kind = CurrentDefineIcMinus;
    daq.CurrentReadings[6] = MirrorReading(daq.channels, 6, 4095);
    EXPECT_EQ(GetCurrent(daq, 6), static_cast<double>(-0.01f));
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(ScriptedIo, CurrentWithCheckInputIsAveragedWithTheCurrentCounts) {
    daq.averaging.GetCurrentAveragingTimes = 3;
    daq.averaging.GetCurrentAveragingStart = 1;
    daq.averaging.GetVoltageAveragingTimes = 9;
    daq.averaging.GetVoltageAveragingStart = 4;
    ASSERT_EQ(ResizeAveragingArray(daq), 1);
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[2];
    c.kind = CurrentSweep2Plus;
    c.flag = kCurrentCheckInput;
    c.ADCSlot = kScriptAdc12;
    c.ADCChan = 4;
    c.ADCGain = 2.0f;
    c.extGain = 5.0f;
    c.R = 100.0f;
    c.DACSlot = kScriptDac;
    driver.Readings(Values({4095, 3000, 0}, 2048));
    const double amps = GetCurrent(daq, 2);
    const auto reads = driver.Calls(ANALOG_AI_READ);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].device, 2);
    EXPECT_EQ(reads[0].chan, 4);
    EXPECT_EQ(reads[0].gain, 2);
    // (3000 - 0) * 9.995... + (4095 - 3000) * -10, over 4095 * 100 * 2 * 5.
    const double expected = (3000.0 * 9.9951171875 + 1095.0 * -10.0) / (4095.0 * 1000.0);
    EXPECT_FLOAT_EQ(static_cast<float>(amps), static_cast<float>(expected));
    EXPECT_EQ(amps, static_cast<double>(ReadingToAmps(daq, 3000.0f, 2)));
}

TEST_F(ScriptedIo, UnconnectedOrUnknownCurrentBeepsAndGivesZero) {
    for (std::int16_t i : {std::int16_t{0}, std::int16_t{-5}, std::int16_t{40}}) {
        SCOPED_TRACE(i);
        f.host.beeps.clear();
        EXPECT_EQ(GetCurrent(daq, i), 0.0);
        EXPECT_THAT(f.host.beeps, ElementsAre(BeepKind::Default));
    }
}

TEST_F(ScriptedIo, RampWritesEveryStepToTheBoundChannel) {
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[1];
    c.kind = CurrentConstant;
    c.DACSlot = kScriptScxi;
    c.DACChan = 2;
    daq.CurrentReadings[1] = 100;
    EXPECT_EQ(RampStep(daq, 110, 4, 1), 1);
    EXPECT_EQ(RampStep(daq, 110, 4, 1), 1);
    EXPECT_EQ(RampStep(daq, 110, 4, 1), 0);
    EXPECT_EQ(RampStep(daq, 110, 4, 1), 0) << "arrived, and written again";
    EXPECT_EQ(RampStep(daq, 0, 100, 1), 1);
    EXPECT_EQ(RampStep(daq, 0, 100, 40), 0) << "no such current";
    std::vector<int> values;
    for (const AnalogTestCall& w : driver.Calls(ANALOG_SCXI_AO_WRITE)) {
        EXPECT_EQ(w.chan, 2);
        values.push_back(w.value);
    }
    EXPECT_THAT(values, ElementsAre(104, 108, 110, 110, 10));
    EXPECT_EQ(daq.CurrentReadings[1], 10);
}

TEST_F(ScriptedIo, ZeroMaxDacStepStillArrives) {
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[0];
    c.kind = CurrentConstant;
    c.DACSlot = kScriptDac;
    f.maxDacStep = 0;
    daq.CurrentReadings[0] = 2048;
    SetCurrent(daq, 0, 2051);
    EXPECT_EQ(daq.CurrentReadings[0], 2051);
    EXPECT_EQ(driver.Calls(ANALOG_AO_WRITE).size(), 3u);
}

TEST_F(ScriptedIo, SetCurrentOutsideTheTableDoesNothing) {
    SetCurrent(daq, -1, 100);
    SetCurrent(daq, 32, 100);
    SetCurrentRaw(daq, 32, 100);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(ScriptedIo, InitialReadingsAreTheZeroVoltReadingOfEachCurrentsBoard) {
    daq.EditChannels().VirtualCurrents[3].DACSlot = kScriptScxi;
    f.boards.DacBoards[kScriptScxi].readingMid = 2000;
    InitCurrentReadings(daq);
    EXPECT_EQ(daq.CurrentReadings[0], 2048);
    EXPECT_EQ(daq.CurrentReadings[3], 2000);
    EXPECT_EQ(daq.CurrentReadings[31], 2048);
    EXPECT_TRUE(driver.Calls().empty()) << "nothing is written to the boards";
}

// The conversion of a fixed channel gives, for every 16-bit reading, the
// float of the exact quotient, whether or not its line may skip the check
// of the quotient's size; the lines of real boards and gains do skip it.
TEST(LineConversion, EveryReadingGivesTheFloatOfTheQuotient) {
    const struct {
        float readingMin, readingMax;
        double voltsMin, voltsMax;
        float gains; // all the gains in front of the converter
        bool skipsSizeCheck;
    } cases[] = {
        {0, 65535, -10.0, 9.999695, 1.0f, true},   // 16-bit bipolar
        {0, 4095, -10.0, 9.995117, 1.0f, true},    // 12-bit bipolar
        {0, 4095, 0.0, 9.997559, 1.0f, true},      // unipolar
        {0, 65535, -10.0, 9.999695, 100.0f, true}, // gain and amplifier
        {0, 65535, -5.0, 4.997559, 0.5f, true},
        {0, 65535, -10.0, 9.999695, 3.3f * 7.0f, true},
        {0, 4095, -2.0, 1.999023, 1e4f, true},
        {0, 65535, -10.0, 9.999695, 1e-25f, true}, // huge quotients, still floats
        {0, 65535, -1e35, 1e35, 1.0f, false},      // quotients beyond the floats
        {0, 65535, -1e-30, 1e-30, 1.0f, false},    // voltages far below a float's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.voltsMin << " " << c.voltsMax << " " << c.gains);
        DaqState::Line line;
        line.readingMin = c.readingMin;
        line.readingMax = c.readingMax;
        line.voltsMin = c.voltsMin;
        line.voltsMax = c.voltsMax;
        line.divisor = static_cast<double>((c.readingMax - c.readingMin) * c.gains);
        line.inverse = 1.0 / line.divisor;
        line.normalQuotients = detail::QuotientsStayNormal(line);
        EXPECT_EQ(line.normalQuotients, c.skipsSizeCheck);
        long mismatches = 0;
        for (int r = 0; r <= 65535; ++r) {
            const auto x = static_cast<float>(r);
            const double numerator = detail::LineNumerator(line.readingMin, line.readingMax,
                                                           line.voltsMin, line.voltsMax, x);
            const auto want = static_cast<float>(numerator / line.divisor);
            const float got = detail::OnLine(line, x);
            mismatches += std::memcmp(&got, &want, sizeof got) != 0 ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

} // namespace
} // namespace quorbit::daq
