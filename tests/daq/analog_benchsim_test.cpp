// Current output and voltage input against Benchsim, loaded the way the
// program loads its driver. Writes are counted by a driver table whose
// output function records each call before handing it to the simulator.
#include "daq/analog_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "analog_support.h"

namespace quorbit::daq {
namespace {

using testing::BenchsimBoards;
using testing::DaqFixture;
using testing::kBenchAdc16;
using testing::kBenchDac16;
using testing::kBenchDacAo6;
using testing::LoadedDriver;

struct Write {
    std::int16_t device, chan, value;
};

// A driver table holds plain function pointers, so the recorder they reach
// has to be found without a context argument.
struct WriteLog {
    AoWriteFn simulator = nullptr;
    std::vector<Write> writes;
};

WriteLog& Log() {
    static WriteLog log;
    return log;
}

std::int16_t RecordingAoWrite(std::int16_t device, std::int16_t chan, std::int16_t value) {
    Log().writes.push_back({device, chan, value});
    return Log().simulator(device, chan, value);
}

DaqDriver Recording(const DaqDriver& simulator) {
    Log() = WriteLog{};
    Log().simulator = simulator.AO_Write;
    DaqDriver table = simulator;
    table.AO_Write = &RecordingAoWrite;
    return table;
}

class BenchsimIo : public ::testing::Test {
protected:
    void TearDown() override { Log() = WriteLog{}; }

    LoadedDriver bench{BENCHSIM_PATH};
    DaqDriver recording = Recording(bench.Table());
    DaqFixture f{recording, BenchsimBoards(bench.Table())};
    DaqState& daq = f.daq;

    void Bind(int i, std::int16_t kind, int dacSlot, int chan) {
        VirtualCurrent& c = daq.EditChannels().VirtualCurrents[static_cast<std::size_t>(i)];
        c.kind = kind;
        c.DACSlot = static_cast<std::int16_t>(dacSlot);
        c.DACChan = static_cast<std::int16_t>(chan);
        c.R = 1.0f;
    }
};

TEST_F(BenchsimIo, ConstantCurrentRampsInMaxDacSteps) {
    Bind(5, CurrentConstant, kBenchDacAo6, 0); // 12-bit, readings 0 .. 4095
    daq.CurrentReadings[5] = 2048;
    f.maxDacStep = 4;
    SetCurrent(daq, 5, 4095);
    const auto& writes = Log().writes;
    ASSERT_EQ(writes.size(), 512u);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        EXPECT_EQ(writes[k].device, 4);
        EXPECT_EQ(writes[k].chan, 0);
        const int expected = std::min<int>(4 * static_cast<int>(k + 1), 2047);
        ASSERT_EQ(writes[k].value, expected) << "step " << k;
    }
    EXPECT_EQ(writes.back().value, 4095 - 2048) << "the last write is exactly 4095";
    EXPECT_EQ(daq.CurrentReadings[5], 4095);
    EXPECT_TRUE(f.host.beeps.empty()) << "Benchsim accepted every value";

    // Beyond the board's range the target is its end: one write, unchanged.
    Log().writes.clear();
    SetCurrent(daq, 5, 60000);
    ASSERT_EQ(Log().writes.size(), 1u);
    EXPECT_EQ(Log().writes[0].value, 2047);

    Log().writes.clear();
    SetCurrent(daq, 5, 4095 - 10);
    ASSERT_EQ(Log().writes.size(), 3u);
    EXPECT_EQ(Log().writes.back().value, 4085 - 2048);
}

TEST_F(BenchsimIo, DefineIcGroupMovesInLockStepWithTheNegativeMemberMirrored) {
    Bind(3, CurrentDefineIcPlus, kBenchDacAo6, 0);
    Bind(7, CurrentDefineIcMinus, kBenchDacAo6, 1);
    Bind(4, CurrentSweep2Plus, kBenchDacAo6, 2); // the other group stays
    Bind(5, CurrentConstant, kBenchDacAo6, 3);
    InitCurrentReadings(daq);
    ASSERT_EQ(daq.CurrentReadings[7], 2048);
    f.maxDacStep = 4;

    SetCurrent(daq, 3, 3000); // the partner goes to 4095 - 3000 = 1095
    EXPECT_EQ(daq.CurrentReadings[3], 3000);
    EXPECT_EQ(daq.CurrentReadings[7], 1095);
    EXPECT_EQ(daq.CurrentReadings[4], 2048);
    EXPECT_EQ(daq.CurrentReadings[5], 2048);

    // One write of each member per pass, plus first, in index order; the
    // partner needs one pass more (953 codes against 952).
    const auto& writes = Log().writes;
    ASSERT_EQ(writes.size(), 2u * 239);
    for (std::size_t pass = 0; pass < 239; ++pass) {
        const Write& plus = writes[2 * pass];
        const Write& minus = writes[2 * pass + 1];
        const int moved = 4 * static_cast<int>(pass + 1);
        ASSERT_EQ(plus.chan, 0);
        ASSERT_EQ(minus.chan, 1);
        ASSERT_EQ(plus.value, std::min(moved, 952)) << "pass " << pass;
        ASSERT_EQ(minus.value, -std::min(moved, 953)) << "pass " << pass;
    }

    // Commanding the negative member in the polarity of a positive one
    // gives the same state.
    SetCurrent(daq, 7, 2048 + 100);
    EXPECT_EQ(daq.CurrentReadings[3], 2148);
    EXPECT_EQ(daq.CurrentReadings[7], 4095 - 2148);
    // Its own DAC reading, given raw, mirrors the partner instead.
    SetCurrentRaw(daq, 7, 2148);
    EXPECT_EQ(daq.CurrentReadings[7], 2148);
    EXPECT_EQ(daq.CurrentReadings[3], 4095 - 2148);
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(BenchsimIo, Sweep2GroupLeavesTheDefineIcGroupAlone) {
    Bind(0, CurrentDefineIcPlus, kBenchDacAo6, 0);
    Bind(1, CurrentSweep2Minus, kBenchDacAo6, 1);
    Bind(2, CurrentSweep2Plus, kBenchDacAo6, 2);
    InitCurrentReadings(daq);
    f.maxDacStep = 128;
    SetCurrent(daq, 2, 2048 + 1000);
    EXPECT_EQ(daq.CurrentReadings[0], 2048);
    EXPECT_EQ(daq.CurrentReadings[1], 4095 - 3048);
    EXPECT_EQ(daq.CurrentReadings[2], 3048);
    for (const Write& w : Log().writes)
        EXPECT_NE(w.chan, 0);
}

TEST_F(BenchsimIo, JunctionSweepShowsTheHystereticCharacteristic) {
    // The junction current is output 0 of device 3, its voltage input 1.
    Bind(0, CurrentDefineIcPlus, kBenchDac16, 0);
    daq.EditChannels().VirtualCurrents[0].R = 1000.0f;
    VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[0];
    vm.kind = VoltagePositive;
    vm.ADCSlot = kBenchAdc16;
    vm.ADCChan = 1;
    vm.ADCGain = 1.0f;
    vm.extGain = 1.0f;
    daq.averaging.GetVoltageAveragingTimes = 5;
    daq.averaging.GetVoltageAveragingStart = 1;
    ASSERT_EQ(ResizeAveragingArray(daq), 1);
    InitCurrentReadings(daq);
    f.maxDacStep = 64;

    // The bench works in 12-bit units; the 16-bit board counts 16 per unit.
    const auto reading = [](int units) { return static_cast<std::uint16_t>(32768 + 16 * units); };
    const double unit = 16.0 * 10.0 / 32768.0; // volts per unit on the input
    // Two noise draws of at most 5 units reach an ohmic reading.
    const double noise = 11 * unit;

    struct Point {
        int units;
        double volts;
        double amps;
    };
    std::vector<Point> up, down;
    for (int u = 0; u <= 2000; u += 40) {
        SetCurrent(daq, 0, reading(u));
        up.push_back({u, GetVoltage(daq, 0).volts, GetCurrent(daq, 0)});
    }
    for (int u = 2000; u >= 0; u -= 40) {
        SetCurrent(daq, 0, reading(u));
        down.push_back({u, GetVoltage(daq, 0).volts, GetCurrent(daq, 0)});
    }

    for (const Point& p : up) {
        SCOPED_TRACE(::testing::Message() << "up at " << p.units);
        if (p.units <= 1520) {
            EXPECT_NEAR(p.volts, 0.0, 6 * unit) << "zero-voltage state below Ic = 1560";
        } else if (p.units >= 1600) {
            EXPECT_NEAR(p.volts, p.units * unit, noise) << "ohmic branch";
        }
        // The output is 16 * units counts at 3276.8 counts per volt, over R.
        EXPECT_NEAR(p.amps, 16.0 * p.units / 3276.8 / 1000.0, 1e-6);
    }
    for (const Point& p : down) {
        SCOPED_TRACE(::testing::Message() << "down at " << p.units);
        if (p.units >= 240) {
            EXPECT_NEAR(p.volts, p.units * unit, noise) << "ohmic branch, also below Ic";
        } else if (p.units >= 80 && p.units <= 160) {
            EXPECT_NEAR(p.volts, (100 + p.units / 10) * unit, noise) << "return branch";
        } else if (p.units <= 40) {
            EXPECT_NEAR(p.volts, 0.0, 6 * unit) << "back in the zero-voltage state";
        }
    }
    // The hysteresis itself: at the same current, zero going up, ohmic coming down.
    const auto at = [](const std::vector<Point>& curve, int units) {
        for (const Point& p : curve)
            if (p.units == units)
                return p.volts;
        return -1.0;
    };
    EXPECT_LT(at(up, 1000), 0.05);
    EXPECT_GT(at(down, 1000), 4.5);
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(BenchsimIo, FailuresOfTheSimulatorAreSoft) {
    // Device 4 has six outputs; a seventh is refused.
    WriteDac(daq, kBenchDacAo6, 6, 2048);
    EXPECT_EQ(f.host.beeps.size(), 1u);
    // Benchsim has no buffered acquisition: turbo falls back to single reads.
    VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[2];
    vm.kind = VoltagePositive;
    vm.ADCSlot = kBenchAdc16;
    vm.ADCChan = 2; // always 0 plus noise
    vm.ADCGain = 1.0f;
    vm.extGain = 1.0f;
    daq.averaging.GetVoltageAveragingTimes = 8;
    daq.averaging.TurboAveraging = 1;
    ASSERT_EQ(ResizeAveragingArray(daq), 1);
    const VoltageSample sample = GetVoltage(daq, 2);
    EXPECT_EQ(daq.averaging.AveragingStatus, -1);
    EXPECT_LE(std::abs(static_cast<int>(sample.reading) - 32768), 5 * 16);
    EXPECT_EQ(f.host.beeps.size(), 1u);
}

} // namespace
} // namespace quorbit::daq
