// The channels a measurement fixes while it runs (FixedChannelsScope) give
// exactly what looking them up at every call gives: the same driver calls,
// the same values to the bit, the same failure records and beeps. Every
// case runs twice on twin states over the scripted driver, once inside a
// scope and once outside, and the two runs are compared.
#include "daq/analog_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analog_support.h"

namespace quorbit::daq {
namespace {

using testing::DaqFixture;
using testing::kScriptAdc12;
using testing::kScriptAdc16;
using testing::kScriptDac;
using testing::kScriptScxi;
using testing::ScriptedBoards;
using testing::ScriptedDriver;

// The scripted driver's functions with chosen calls answering -1 (the call
// still reaches the driver, and is recorded).
struct Faults {
    static inline AoWriteFn write = nullptr;
    static inline AiReadFn read = nullptr;
    static inline int writes = 0;
    static inline int reads = 0;
    static inline std::vector<int> failWrites; // 1-based numbers of the calls
    static inline std::vector<int> failReads;

    static bool Listed(const std::vector<int>& list, int n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    }
    static std::int16_t Write(std::int16_t device, std::int16_t chan, std::int16_t value) {
        const std::int16_t status = write(device, chan, value);
        return Listed(failWrites, ++writes) ? std::int16_t{-1} : status;
    }
    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        const std::int16_t status = read(device, chan, gain, reading);
        return Listed(failReads, ++reads) ? std::int16_t{-1} : status;
    }
};

// Everything a run leaves that a caller could see.
struct Outcome {
    std::vector<std::string> calls;    // what reached the driver
    std::vector<std::uint64_t> values; // results, as bits
    std::vector<std::uint16_t> readings;
    std::vector<bool> writeFailed;
    std::vector<std::uint16_t> lastWritten;
    std::uint32_t failedReads = 0, failedWrites = 0;
    std::size_t beeps = 0;
    std::int16_t averagingStatus = 0;
};

using Values = std::vector<std::uint64_t>;

void Push(Values& out, double x) {
    out.push_back(std::bit_cast<std::uint64_t>(x));
}
void Push(Values& out, const VoltageSample& s) {
    Push(out, s.volts);
    out.push_back(s.reading);
}

struct Case {
    const char* name;
    std::vector<std::int16_t> readings; // what AI_READ hands out in turn
    std::uint16_t maxDacStep = 4;
    std::vector<int> failWrites, failReads;
    std::function<void(DaqState&)> setup;
    std::function<void(DaqState&, Values&)> run;
};

void Voltmeter(DaqState& daq, int v, std::int16_t kind, int slot, int chan, float gain,
               float extGain) {
    VirtualVoltage& r = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
    r.kind = kind;
    r.ADCSlot = static_cast<std::int16_t>(slot);
    r.ADCChan = static_cast<std::int16_t>(chan);
    r.ADCGain = gain;
    r.extGain = extGain;
}

void Current(DaqState& daq, int i, std::int16_t kind, int slot, int chan, float r,
             std::int16_t flag = 0) {
    VirtualCurrent& c = daq.EditChannels().VirtualCurrents[static_cast<std::size_t>(i)];
    c.kind = kind;
    c.DACSlot = static_cast<std::int16_t>(slot);
    c.DACChan = static_cast<std::int16_t>(chan);
    c.R = r;
    c.flag = flag;
    c.ADCSlot = kScriptAdc16;
    c.ADCChan = 5;
    c.ADCGain = 2.0f;
    c.extGain = 1.5f;
}

// Four voltmeters on both ADC boards, both signs, gains of every kind.
void FourVoltmeters(DaqState& daq) {
    Voltmeter(daq, 0, VoltagePositive, kScriptAdc16, 3, 1.0f, 1.0f);
    Voltmeter(daq, 1, VoltageNegative, kScriptAdc16, 7, 10.0f, 3.7f);
    Voltmeter(daq, 2, VoltagePositive, kScriptAdc12, 0, 0.5f, 1.0f);
    Voltmeter(daq, 3, VoltageNegative, kScriptAdc12, 15, 5.0f, 250.0f);
    Voltmeter(daq, 4, VoltageTSensor, kScriptAdc16, 1, 100.0f, 0.01f);
}

void ReadVoltmeters(DaqState& daq, Values& out, int rounds) {
    for (int k = 0; k < rounds; ++k)
        for (std::int16_t v = 0; v < 5; ++v)
            Push(out, GetVoltage(daq, v));
}

std::vector<std::int16_t> ManyReadings() {
    std::vector<std::int16_t> r = {-32768, -32767, -2048, -1, 0, 1, 2047, 2048, 32767};
    std::uint32_t x = 12345;
    for (int k = 0; k < 200; ++k) {
        x = x * 1664525u + 1013904223u;
        r.push_back(static_cast<std::int16_t>(x >> 16));
    }
    return r;
}

// Ramps a current through targets, reading its amperes after each.
void RampThrough(DaqState& daq, std::int16_t current, const std::vector<int>& targets, Values& out,
                 bool polarity = false) {
    for (int t : targets) {
        if (polarity)
            SetCurrent(daq, current, static_cast<std::uint16_t>(t));
        else
            SetCurrentRaw(daq, current, static_cast<std::uint16_t>(t));
        for (std::int16_t i = 0; i < 4; ++i)
            Push(out, GetCurrent(daq, i));
    }
}

const std::vector<int> kTargets = {2048, 4000, 3, 3, 65535, 2051, 2050, 0, 4095, 1000};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"voltmeters of both signs on both boards",
         ManyReadings(),
         4,
         {},
         {},
         [](DaqState& daq) { FourVoltmeters(daq); },
         [](DaqState& daq, Values& out) { ReadVoltmeters(daq, out, 60); }},
        {"reads that fail",
         ManyReadings(),
         4,
         {},
         {2, 5, 6, 40},
         [](DaqState& daq) { FourVoltmeters(daq); },
         [](DaqState& daq, Values& out) { ReadVoltmeters(daq, out, 10); }},
        {"voltmeters averaging five samples",
         ManyReadings(),
         4,
         {},
         {3},
         [](DaqState& daq) {
             FourVoltmeters(daq);
             daq.averaging.GetVoltageAveragingTimes = 5;
             daq.averaging.GetVoltageAveragingStart = 1;
             ASSERT_EQ(ResizeAveragingArray(daq), 1);
         },
         [](DaqState& daq, Values& out) { ReadVoltmeters(daq, out, 10); }},
        {"voltmeters without a board or a kind",
         {100, -100},
         4,
         {},
         {},
         [](DaqState& daq) {
             Voltmeter(daq, 0, VoltagePositive, 9, 0, 1.0f, 1.0f);
             Voltmeter(daq, 1, VoltageNotConnected, kScriptAdc16, 0, 1.0f, 1.0f);
         },
         [](DaqState& daq, Values& out) {
             for (std::int16_t v : {0, 1, 2, -1, 32})
                 Push(out, GetVoltage(daq, v));
         }},
        {"a lone current ramps up, down, stays and is held to its board",
         {},
         4,
         {},
         {},
         [](DaqState& daq) { Current(daq, 0, CurrentConstant, kScriptDac, 1, 1000.0f); },
         [](DaqState& daq, Values& out) { RampThrough(daq, 0, kTargets, out); }},
        {"a lone member of the Define Ic group, given in its polarity",
         {},
         4,
         {},
         {},
         [](DaqState& daq) { Current(daq, 2, CurrentDefineIcMinus, kScriptDac, 0, 0.5f); },
         [](DaqState& daq, Values& out) { RampThrough(daq, 2, kTargets, out, true); }},
        {"MaxDACStep 0 is taken as 1",
         {},
         0,
         {},
         {},
         [](DaqState& daq) { Current(daq, 0, CurrentConstant, kScriptDac, 1, 33000.0f); },
         [](DaqState& daq, Values& out) {
             RampThrough(daq, 0, {2048, 2060, 2040}, out);
         }},
        {"a step as large as the board jumps",
         {},
         65535,
         {},
         {},
         [](DaqState& daq) { Current(daq, 0, CurrentConstant, kScriptDac, 1, 1000.0f); },
         [](DaqState& daq, Values& out) {
             RampThrough(daq, 0, {0, 4095, 4095, 7}, out);
         }},
        {"writes that fail within a ramp, at its end and at a single step",
         {},
         4,
         {3, 4, 10, 600, 601, 1020, 1021, 1022, 1400, 5840, 5841, 5850},
         {},
         [](DaqState& daq) { Current(daq, 0, CurrentSweep2Plus, kScriptDac, 1, 1000.0f); },
         [](DaqState& daq, Values& out) {
             RampThrough(daq, 0, kTargets, out);
             for (int t = 3000; t < 3030; ++t)
                 RampThrough(daq, 0, {t}, out);
         }},
        {"a group of a plus and a minus member moves together",
         {},
         4,
         {7, 8},
         {},
         [](DaqState& daq) {
             Current(daq, 0, CurrentDefineIcPlus, kScriptDac, 0, 1000.0f);
             Current(daq, 1, CurrentDefineIcMinus, kScriptDac, 1, 1000.0f);
             Current(daq, 3, CurrentSweep2Plus, kScriptScxi, 2, 50.0f);
         },
         [](DaqState& daq, Values& out) {
             RampThrough(daq, 0, kTargets, out, true);
             RampThrough(daq, 1, {100, 3000}, out, true);
             RampThrough(daq, 3, {100, 3000}, out);
         }},
        {"currents on the SCXI module and read through their check input",
         {1000, -5},
         4,
         {2},
         {},
         [](DaqState& daq) {
             Current(daq, 0, CurrentConstant, kScriptScxi, 3, 1000.0f);
             Current(daq, 1, CurrentConstant, kScriptDac, 0, 1000.0f, kCurrentCheckInput);
             Current(daq, 2, CurrentConstant, 7, 0, 1000.0f);
         },
         [](DaqState& daq, Values& out) {
             RampThrough(daq, 0, {10, 20}, out);
             RampThrough(daq, 1, {10, 20}, out);
             RampThrough(daq, 2, {10, 20}, out);
         }},
    };
    // Few samples a reading: one is read on its own, two or more are
    // averaged; every count gives the same value and the same reads.
    struct Averaging {
        std::uint16_t times, start;
        const char* name;
    };
    for (const Averaging& a : {Averaging{1, 0, "voltmeters averaging one sample"},
                               Averaging{2, 0, "voltmeters averaging two samples"},
                               Averaging{2, 1, "voltmeters averaging two samples from 1"},
                               Averaging{3, 0, "voltmeters averaging three samples"},
                               Averaging{3, 1, "voltmeters averaging three samples from 1"},
                               Averaging{4, 0, "voltmeters averaging four samples"},
                               Averaging{4, 2, "voltmeters averaging four samples from 2"}}) {
        cases.push_back({a.name,
                         ManyReadings(),
                         4,
                         {},
                         {},
                         [a](DaqState& daq) {
                             FourVoltmeters(daq);
                             daq.averaging.GetVoltageAveragingTimes = a.times;
                             daq.averaging.GetVoltageAveragingStart = a.start;
                             ASSERT_EQ(ResizeAveragingArray(daq), 1);
                         },
                         [](DaqState& daq, Values& out) { ReadVoltmeters(daq, out, 12); }});
    }
    return cases;
}

class FixedChannels : public ::testing::Test {
protected:
    ScriptedDriver driver;

    Outcome Run(const Case& c, bool fixed) {
        driver.Readings(c.readings.empty() ? std::vector<std::int16_t>{0} : c.readings);
        Faults::write = driver.Table().AO_Write;
        Faults::read = driver.Table().AI_Read;
        Faults::writes = Faults::reads = 0;
        Faults::failWrites = c.failWrites;
        Faults::failReads = c.failReads;
        DaqDriver table = driver.Table();
        table.AO_Write = &Faults::Write;
        table.AI_Read = &Faults::Read;
        DaqFixture f{table, ScriptedBoards()};
        f.maxDacStep = c.maxDacStep;
        c.setup(f.daq);
        InitCurrentReadings(f.daq);
        const std::size_t callsBefore = driver.Calls().size();
        Outcome o;
        if (fixed) {
            const FixedChannelsScope scope(f.daq);
            c.run(f.daq, o.values);
        } else {
            c.run(f.daq, o.values);
        }
        const auto calls = driver.Calls();
        for (std::size_t k = callsBefore; k < calls.size(); ++k) {
            const AnalogTestCall& a = calls[k];
            o.calls.push_back(std::to_string(a.function) + " " + std::to_string(a.device) + " " +
                              std::to_string(a.slot) + " " + std::to_string(a.chan) + " " +
                              std::to_string(a.gain) + " " + std::to_string(a.value));
        }
        o.readings.assign(f.daq.CurrentReadings.begin(), f.daq.CurrentReadings.end());
        o.writeFailed.assign(f.daq.writeFailed.begin(), f.daq.writeFailed.end());
        o.lastWritten.assign(f.daq.lastWritten.begin(), f.daq.lastWritten.end());
        o.failedReads = f.daq.failures.voltageReads;
        o.failedWrites = f.daq.failures.currentWrites;
        o.beeps = f.host.beeps.size();
        o.averagingStatus = f.daq.averaging.AveragingStatus;
        return o;
    }
};

TEST_F(FixedChannels, GiveWhatLookingUpGives) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Outcome looked = Run(c, false);
        const Outcome fixed = Run(c, true);
        ASSERT_FALSE(looked.values.empty());
        EXPECT_EQ(fixed.calls, looked.calls);
        EXPECT_EQ(fixed.values, looked.values);
        EXPECT_EQ(fixed.readings, looked.readings);
        EXPECT_EQ(fixed.writeFailed, looked.writeFailed);
        EXPECT_EQ(fixed.lastWritten, looked.lastWritten);
        EXPECT_EQ(fixed.failedReads, looked.failedReads);
        EXPECT_EQ(fixed.failedWrites, looked.failedWrites);
        EXPECT_EQ(fixed.beeps, looked.beeps);
        EXPECT_EQ(fixed.averagingStatus, looked.averagingStatus);
    }
}

// A scope takes the channels as they are when it begins: a current that
// joins the group between two measurements moves with it in the second,
// and once the scope has ended every call looks the channels up again.
TEST_F(FixedChannels, FollowTheChannelsOfEachMeasurement) {
    DaqFixture f{driver.Table(), ScriptedBoards()};
    DaqState& daq = f.daq;
    Current(daq, 0, CurrentDefineIcPlus, kScriptDac, 0, 1000.0f);
    Current(daq, 1, CurrentConstant, kScriptDac, 1, 1000.0f);
    InitCurrentReadings(daq);
    const auto writesOn = [&](std::int16_t chan) {
        int n = 0;
        for (const AnalogTestCall& c : driver.Calls(ANALOG_AO_WRITE))
            n += c.chan == chan ? 1 : 0;
        return n;
    };
    {
        const FixedChannelsScope scope(daq);
        SetCurrent(daq, 0, 2060);
    }
    EXPECT_EQ(writesOn(0), 3);
    EXPECT_EQ(writesOn(1), 0);
    daq.EditChannels().VirtualCurrents[1].kind = CurrentDefineIcMinus;
    {
        const FixedChannelsScope scope(daq);
        SetCurrent(daq, 0, 2048);
        EXPECT_EQ(daq.CurrentReadings[1], 4095 - 2048);
        { const FixedChannelsScope inner(daq); }
        EXPECT_TRUE(daq.fixed.known) << "an inner scope gives back the outer one";
    }
    EXPECT_FALSE(daq.fixed.known);
    EXPECT_EQ(writesOn(0), 6);
    EXPECT_EQ(writesOn(1), 3) << "the new member moved from its 2048 to 2047 with the group";
    // Outside a measurement a change counts at once.
    daq.EditChannels().VirtualCurrents[1].kind = CurrentConstant;
    SetCurrent(daq, 0, 2052);
    EXPECT_EQ(writesOn(1), 3);
    EXPECT_EQ(daq.CurrentReadings[0], 2052);
}

// A driver that answers every read with one chosen code and takes every
// write.
struct OneCode {
    static inline std::int16_t code = 0;
    static std::int16_t Read(std::int16_t, std::int16_t, std::int16_t, std::int16_t* reading) {
        *reading = code;
        return 0;
    }
    static std::int16_t Write(std::int16_t, std::int16_t, std::int16_t) { return 0; }
    static DaqDriver Table() {
        DaqDriver table{};
        table.AI_Read = &Read;
        table.AO_Write = &Write;
        return table;
    }
};

// The conversion as it is written out: the line through the board's two
// ends at single-precision readings and double voltages, divided by the
// gains' single-precision product, rounded once to a float.
float ReferenceValue(const BoardInfo& board, std::uint16_t reading, float gain1, float gain2) {
    const auto x = static_cast<float>(reading);
    const auto low = static_cast<float>(board.readingMin);
    const auto high = static_cast<float>(board.readingMax);
    const double numerator = static_cast<double>(x - low) * board.voltsMax +
                             static_cast<double>(high - x) * board.voltsMin;
    const float divisor = static_cast<float>(static_cast<int>(board.readingMax) -
                                             static_cast<int>(board.readingMin)) *
                          gain1 * gain2;
    return static_cast<float>(numerator / static_cast<double>(divisor));
}

std::uint64_t Bits(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// Every ADC code of voltmeters of both signs on boards of every range and
// every gain, and every reading of currents given by their DAC reading,
// comes out of a measurement's fixed channels as the conversion written
// out gives it, to the bit: from a line's table where the line has one,
// converted reading by reading where the tables ran out.
TEST(FixedChannelConversion, EveryCodeGivesTheValueOfItsLine) {
    BoardTables boards = ScriptedBoards();
    // Voltages far beyond and far below a float's, which the conversion's
    // checks send through the division; a board whose ends are not quite
    // symmetric, whose zero falls next to a reading; a board whose ends
    // were calibrated to odd values, where one reading's short form misses
    // the division's float; and a board table giving both ends the same
    // voltage, whose line has no zero. The last two are converted reading
    // by reading.
    const struct {
        double voltsMin, voltsMax;
    } ends[] = {{-1e35, 1e35},
                {-1e-30, 1e-30},
                {-4.9977115180516982, 4.997559},
                {-0x1.2fe3d8ad133b2p+4, 0x1.db7f39adbe0bep+0},
                {1.5, 1.5}};
    for (const auto& e : ends) {
        BoardInfo& b = boards.AdcBoards[boards.adcCount];
        b = boards.AdcBoards[kScriptAdc16];
        b.device = static_cast<std::int16_t>(boards.adcCount + 1);
        b.voltsMin = e.voltsMin;
        b.voltsMax = e.voltsMax;
        ++boards.adcCount;
    }
    // On the DAC board: the zero's reading gives a tiny current,
    // not 0, because the board's upper end is not exactly a double.
    boards.DacBoards[kScriptDac].voltsMax = 0x1.3ffd7ffffffffp+3;
    const DaqDriver table = OneCode::Table();
    DaqFixture f{table, boards};
    DaqState& daq = f.daq;
    struct Meter {
        std::int16_t kind;
        int slot;
        float gain, extGain;
    };
    const Meter meters[] = {
        {VoltagePositive, kScriptAdc16, 1.0f, 1.0f},
        {VoltageNegative, kScriptAdc16, 1.0f, 1.0f},
        {VoltagePositive, kScriptAdc16, 2.0f, 1.0f},
        {VoltageNegative, kScriptAdc16, 10.0f, 3.7f},
        {VoltagePositive, kScriptAdc16, 100.0f, 1e4f},
        {VoltageTSensor, kScriptAdc16, 1.0f, 0.01f},
        {VoltagePositive, kScriptAdc12, 0.5f, 1.0f},
        {VoltageNegative, kScriptAdc12, 1.0f, 1.0f},
        {VoltagePositive, kScriptAdc12, 2.0f, 1e-25f},
        {VoltageNegative, kScriptAdc12, 5.0f, 250.0f},
        {VoltagePositive, 2, 1.0f, 1.0f},
        {VoltageNegative, 3, 1.0f, 1.0f},
        {VoltagePositive, 4, 1.0f, 1.0f},
        {VoltageNegative, 4, 2.0f, 1.0f},
        {VoltagePositive, 5, 1.0f, 0x1.892ff4p+0f},
        {VoltagePositive, 6, 1.0f, 1.0f},
        {VoltageNegative, 6, 2.0f, 1.0f},
        {VoltagePositive, kScriptAdc16, 1.0f, 7.0f},
        {VoltagePositive, kScriptAdc16, 1.0f, 0.3f},
        {VoltagePositive, kScriptAdc16, 1.0f, 1e-3f},
        {VoltageNegative, kScriptAdc12, 1.0f, 3.3f},
        {VoltagePositive, kScriptAdc12, 1.0f, 0.7f},
        {VoltageNegative, kScriptAdc16, 2.0f, 9.9f},
    };
    const int nMeters = static_cast<int>(std::size(meters));
    for (int v = 0; v < nMeters; ++v)
        Voltmeter(daq, v, meters[v].kind, meters[v].slot, v % 8, meters[v].gain, meters[v].extGain);
    const float resistors[] = {1000.0f, 0.5f, 33000.0f, 1e-20f};
    for (int i = 0; i < 4; ++i)
        Current(daq, i, CurrentConstant, i % 2 == 0 ? kScriptDac : kScriptScxi, i, resistors[i]);
    InitCurrentReadings(daq);

    const FixedChannelsScope scope(daq);
    int shortForm = 0, without = 0;
    for (int v = 0; v < nMeters; ++v) {
        SCOPED_TRACE(::testing::Message() << "voltmeter " << v);
        const DaqState::FixedVoltmeter& fixed = daq.fixed.voltmeters[static_cast<std::size_t>(v)];
        ASSERT_TRUE(fixed.ready);
        (fixed.line.shortForm ? shortForm : without) += 1;
        const BoardInfo& board = boards.AdcBoards[static_cast<std::size_t>(meters[v].slot)];
        long wrongVolts = 0, wrongReadings = 0;
        for (int code = -32768; code <= 32767; ++code) {
            OneCode::code = static_cast<std::int16_t>(code);
            const auto reading =
                static_cast<std::uint16_t>(static_cast<std::uint16_t>(code) + board.zeroOffset);
            float want = ReferenceValue(board, reading, meters[v].gain, meters[v].extGain);
            auto wantReading = reading;
            if (meters[v].kind == VoltageNegative) {
                want = -want;
                wantReading =
                    static_cast<std::uint16_t>(board.readingMin + board.readingMax - reading);
            }
            const VoltageSample got = GetVoltage(daq, static_cast<std::int16_t>(v));
            wrongVolts += Bits(got.volts) != Bits(want) ? 1 : 0;
            wrongReadings += got.reading != wantReading ? 1 : 0;
        }
        EXPECT_EQ(wrongVolts, 0);
        EXPECT_EQ(wrongReadings, 0);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(::testing::Message() << "current " << i);
        const DaqState::FixedCurrent& fixed = daq.fixed.currents[static_cast<std::size_t>(i)];
        ASSERT_TRUE(fixed.fromReading);
        (fixed.amps.shortForm ? shortForm : without) += 1;
        const BoardInfo& board = boards.DacBoards[static_cast<std::size_t>(i % 2)];
        long wrong = 0;
        for (int r = 0; r <= 65535; ++r) {
            daq.CurrentReadings[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(r);
            const float want =
                ReferenceValue(board, static_cast<std::uint16_t>(r), resistors[i], 1.0f);
            wrong += Bits(GetCurrent(daq, static_cast<std::int16_t>(i))) != Bits(want) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_GT(shortForm, 0);
    EXPECT_EQ(without, 3) << "the odd ends, and both ends at one voltage";
}

// A line's table belongs to its range, its gains and its board's ends: a
// voltmeter whose gain changed, or whose board was found with other ends,
// gets the values of its new line in the next measurement.
TEST(FixedChannelConversion, AChangedLineGivesItsOwnValues) {
    BoardTables boards = ScriptedBoards();
    const DaqDriver table = OneCode::Table();
    DaqFixture f{table, boards};
    DaqState& daq = f.daq;
    Voltmeter(daq, 0, VoltagePositive, kScriptAdc16, 0, 1.0f, 1.0f);
    OneCode::code = 12345;
    const auto reading = static_cast<std::uint16_t>(12345 + 32768);
    const auto measure = [&] {
        const FixedChannelsScope scope(daq);
        return GetVoltage(daq, 0).volts;
    };
    EXPECT_EQ(Bits(measure()), Bits(ReferenceValue(boards.AdcBoards[0], reading, 1.0f, 1.0f)));
    daq.EditChannels().VirtualVoltages[0].ADCGain = 10.0f;
    EXPECT_EQ(Bits(measure()), Bits(ReferenceValue(boards.AdcBoards[0], reading, 10.0f, 1.0f)));
    f.boards.AdcBoards[0].voltsMax = 5.0;
    f.boards.AdcBoards[0].voltsMin = -5.0;
    EXPECT_EQ(Bits(measure()), Bits(ReferenceValue(f.boards.AdcBoards[0], reading, 10.0f, 1.0f)));
    daq.EditChannels().VirtualVoltages[0].ADCGain = 1.0f;
    f.boards.AdcBoards[0] = boards.AdcBoards[0];
    EXPECT_EQ(Bits(measure()), Bits(ReferenceValue(boards.AdcBoards[0], reading, 1.0f, 1.0f)));
    EXPECT_EQ(daq.triedLines.size(), 3u) << "the first line is tried once";
}

// Past the lines kept, a new line is converted reading by reading: its
// values are right all the same, and the kept lines do not grow.
TEST(FixedChannelConversion, LinesPastTheLastKeptGiveTheirValues) {
    BoardTables boards = ScriptedBoards();
    const DaqDriver table = OneCode::Table();
    DaqFixture f{table, boards};
    DaqState& daq = f.daq;
    const auto lines = static_cast<int>(DaqState::kMostTriedLines) + 6;
    for (int k = 0; k < lines; ++k) {
        SCOPED_TRACE(::testing::Message() << "line " << k);
        const float extGain = 1.0f + 0.125f * static_cast<float>(k);
        Voltmeter(daq, 0, VoltagePositive, kScriptAdc16, 0, 1.0f, extGain);
        const FixedChannelsScope scope(daq);
        EXPECT_EQ(daq.fixed.voltmeters[0].line.shortForm, k < lines - 6);
        for (const std::int16_t code : {-32768, -1, 0, 1, 12345, 32767}) {
            OneCode::code = code;
            const auto reading = static_cast<std::uint16_t>(static_cast<std::uint16_t>(code) +
                                                            boards.AdcBoards[0].zeroOffset);
            EXPECT_EQ(Bits(GetVoltage(daq, 0).volts),
                      Bits(ReferenceValue(boards.AdcBoards[0], reading, 1.0f, extGain)));
        }
    }
    EXPECT_EQ(daq.triedLines.size(), DaqState::kMostTriedLines);
}

} // namespace
} // namespace quorbit::daq
