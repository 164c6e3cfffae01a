// The board's waveform generator: the exact calls StartWaveformOutput makes,
// its fallbacks and its refusals, and the buffer's life.
#include <gtest/gtest.h>

#include "daq/virtual_channels.h"
#include "waveform/waveform.h"
#include "wfm_recording_driver.h"

namespace quorbit::waveform {
namespace {

using quorbit::testing::WfmCall;

class GeneratorOutput : public ::testing::Test {
protected:
    GeneratorOutput() {
        state.general.SamplesPerLogUnit = 4;
        state.general.Frequency = 50.0f;
        state.profiles[1].sequence.Assign("01"); // 2 units: 8 samples
        state.profiles[1].oneValue = 2.0f;
        state.profiles[3].sequence.Assign("1"); // 1 unit, stays at "0" after it
        state.profiles[3].oneValue = 4.0f;
        state.profiles[3].zeroValue = -1.0f;
    }
    // Answers -1 to the calls for which `fails` says so.
    void FailWhen(std::function<bool(const WfmCall&)> fails) {
        f.driver.status = [fails](const WfmCall& c) -> std::int16_t { return fails(c) ? -1 : 0; };
    }
    std::vector<std::string> Functions() const {
        std::vector<std::string> names;
        for (const WfmCall& c : f.driver.calls)
            names.push_back(c.function);
        return names;
    }

    quorbit::testing::RecordingFixture f;
    WaveformState state;
};

TEST_F(GeneratorOutput, TwoCurrentsOnDeviceTwoMakeTheWholeSequence) {
    f.BindCurrent(3, daq::CurrentWaveformFirst + 1);
    f.BindCurrent(6, daq::CurrentWaveformFirst + 3);
    ASSERT_EQ(StartWaveformOutput(state, f.daq), 0);
    EXPECT_TRUE(WaveformOutputRunning(state));

    const std::vector<WfmCall> expected = {
        {"WFM_Scale", {2, 0, 16, 1.0}, {}},          {"WFM_Group_Setup", {2, 2, 1}, {1, 4}},
        {"WFM_Load", {2, 2, 16, 0, 1}, {1, 4}},      {"WFM_Rate", {200.0, 0}, {}},
        {"WFM_ClockRate", {2, 1, 0, 2, 500, 0}, {}}, {"WFM_Group_Control", {2, 1, 1}, {}},
    };
    EXPECT_EQ(f.driver.calls, expected);
    // Sample-major: each sample holds current 3's program, then current 6's.
    const std::vector<double> table = {0, 4, 0, 4, 0, 4, 0, 4, 2, -1, 2, -1, 2, -1, 2, -1};
    EXPECT_EQ(f.driver.scaledVolts, table);

    StopWaveformOutput(state, f.daq);
    EXPECT_FALSE(WaveformOutputRunning(state));
    ASSERT_EQ(f.driver.calls.size(), expected.size() + 1);
    EXPECT_EQ(f.driver.calls.back(), (WfmCall{"WFM_Group_Control", {2, 1, 0}, {}}));
    StopWaveformOutput(state, f.daq);
    EXPECT_EQ(f.driver.calls.size(), expected.size() + 1) << "nothing plays: nothing to stop";
}

TEST_F(GeneratorOutput, CurrentsZeroAndOneAreDeviceOne) {
    f.BindCurrent(0, daq::CurrentWaveformFirst + 3);
    f.BindCurrent(1, daq::CurrentWaveformFirst + 1);
    ASSERT_EQ(StartWaveformOutput(state, f.daq), 0);
    ASSERT_GE(f.driver.calls.size(), 2u);
    EXPECT_EQ(f.driver.calls[1], (WfmCall{"WFM_Group_Setup", {1, 2, 1}, {0, 1}}));
    StopWaveformOutput(state, f.daq);
}

struct FallbackCase {
    const char* what;
    bool group1Fails, mode1Fails;
    std::int16_t bits;
};

class GeneratorFallbacks : public GeneratorOutput,
                           public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(GeneratorFallbacks, RetryGroupTwoAndModeZeroAndSayWhich) {
    const FallbackCase& c = GetParam();
    f.BindCurrent(2, daq::CurrentWaveformFirst + 1);
    FailWhen([&c](const WfmCall& call) {
        return (c.group1Fails && call.function == "WFM_Group_Setup" && call.args[2] == 1) ||
               (c.mode1Fails && call.function == "WFM_Load" && call.args[4] == 1);
    });
    EXPECT_EQ(StartWaveformOutput(state, f.daq), c.bits) << c.what;
    std::vector<std::string> expected = {"WFM_Scale", "WFM_Group_Setup"};
    if (c.group1Fails)
        expected.push_back("WFM_Group_Setup");
    expected.push_back("WFM_Load");
    if (c.mode1Fails)
        expected.push_back("WFM_Load");
    for (const char* name : {"WFM_Rate", "WFM_ClockRate", "WFM_Group_Control"})
        expected.push_back(name);
    EXPECT_EQ(Functions(), expected) << c.what;
    const std::int16_t group = c.group1Fails ? 2 : 1;
    EXPECT_EQ(f.driver.calls.back(), (WfmCall{"WFM_Group_Control", {2, double(group), 1}, {}}));
    if (c.group1Fails) {
        EXPECT_EQ(f.driver.calls[2].args[2], 2);
    }
    if (c.mode1Fails) {
        EXPECT_EQ(f.driver.calls[expected.size() - 4].args[4], 0) << "mode 0 retried";
    }
    StopWaveformOutput(state, f.daq);
    EXPECT_EQ(f.driver.calls.back(), (WfmCall{"WFM_Group_Control", {2, double(group), 0}, {}}));
}

INSTANTIATE_TEST_SUITE_P(Start, GeneratorFallbacks,
                         ::testing::Values(FallbackCase{"group 2", true, false, 2},
                                           FallbackCase{"mode 0", false, true, 1},
                                           FallbackCase{"both", true, true, 3}));

struct FailureCase {
    const char* failing; // every call of this function fails
    std::int16_t code;
    std::size_t calls; // calls made, the stop included
};

class GeneratorFailures : public GeneratorOutput,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GeneratorFailures, StopTheGeneratorAndReleaseTheBuffer) {
    const FailureCase& c = GetParam();
    f.BindCurrent(2, daq::CurrentWaveformFirst + 1);
    const std::string failing = c.failing;
    FailWhen([failing](const WfmCall& call) { return call.function == failing; });
    EXPECT_EQ(StartWaveformOutput(state, f.daq), c.code) << c.failing;
    EXPECT_FALSE(WaveformOutputRunning(state));
    EXPECT_EQ(f.driver.calls.size(), c.calls) << c.failing;
    if (c.code != WaveformScaleFailed) {
        EXPECT_EQ(f.driver.calls.back().function, "WFM_Group_Control");
        EXPECT_EQ(f.driver.calls.back().args[2], 0) << "stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Start, GeneratorFailures,
    ::testing::Values(FailureCase{"WFM_Scale", WaveformScaleFailed, 1},
                      FailureCase{"WFM_Group_Setup", WaveformGroupSetupFailed, 4},
                      FailureCase{"WFM_Load", WaveformLoadFailed, 5},
                      FailureCase{"WFM_Rate", WaveformClockFailed, 5},
                      FailureCase{"WFM_ClockRate", WaveformClockFailed, 6},
                      FailureCase{"WFM_Group_Control", WaveformStartFailed, 7}));

TEST_F(GeneratorOutput, RefusesCurrentsItCannotPlace) {
    EXPECT_EQ(StartWaveformOutput(state, f.daq), WaveformNoCurrents);
    f.BindCurrent(1, daq::CurrentWaveformFirst + 1);
    f.BindCurrent(3, daq::CurrentWaveformFirst + 3);
    EXPECT_EQ(StartWaveformOutput(state, f.daq), WaveformMixedDevices);
    f.BindCurrent(1, daq::CurrentNotConnected);
    f.BindCurrent(12, daq::CurrentWaveformFirst + 1);
    EXPECT_EQ(StartWaveformOutput(state, f.daq), WaveformCurrentTooHigh);
    EXPECT_TRUE(f.driver.calls.empty());
    EXPECT_FALSE(WaveformOutputRunning(state));
}

TEST_F(GeneratorOutput, RefusesAPeriodTheSampleCounterCannotHold) {
    f.BindCurrent(2, daq::CurrentWaveformFirst + 1);
    state.profiles[1].sequence.Assign("0101"); // 4 units
    state.general.SamplesPerLogUnit = 16384;   // 65536 samples
    EXPECT_EQ(StartWaveformOutput(state, f.daq), WaveformPeriodOutOfRange);
    state.general.SamplesPerLogUnit = 16383; // 65532 samples
    EXPECT_EQ(StartWaveformOutput(state, f.daq), 0);
    EXPECT_EQ(f.driver.calls[0].args[2], 65532);
    StopWaveformOutput(state, f.daq);
    state.profiles[1].sequence.Assign("");
    EXPECT_EQ(StartWaveformOutput(state, f.daq), WaveformPeriodOutOfRange) << "no sample at all";
}

TEST_F(GeneratorOutput, StartingAgainStopsTheRunningOutputFirst) {
    f.BindCurrent(2, daq::CurrentWaveformFirst + 1);
    ASSERT_EQ(StartWaveformOutput(state, f.daq), 0);
    f.driver.calls.clear();
    ASSERT_EQ(StartWaveformOutput(state, f.daq), 0);
    ASSERT_FALSE(f.driver.calls.empty());
    EXPECT_EQ(f.driver.calls[0], (WfmCall{"WFM_Group_Control", {2, 1, 0}, {}}));
    StopWaveformOutput(state, f.daq);
}

} // namespace
} // namespace quorbit::waveform
