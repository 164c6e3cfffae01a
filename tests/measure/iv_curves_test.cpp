// The I-V characteristic on the simulated junction, run the way command 29
// runs it: the dialog opens over the stored sweep and "Do It" is pressed.
#include "measure/iv_curves.h"

#include <gtest/gtest.h>

#include <ostream>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "measure/measure_dialog.h"
#include "measure_fixture.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;
using testing::kVoltsPerUnit;

class IvCharacteristic : public testing::BenchsimMeasure {
protected:
    // Units 0, 40, ..., 2000 of the bench: through Ic = 1560 onto the ohmic branch.
    void SetSweep(bool twoDirections = false) {
        state.sweeps[kSweepIv] = {JunctionReading(0), JunctionReading(2000), 16 * 40,
                                  static_cast<std::int16_t>(twoDirections ? 1 : 0),
                                  &daq::FindDefineIcCurrent};
    }
    int Run() {
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(
            context, kIvTemplate,
            {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    }
    static int Units(std::uint16_t i) { return 40 * i; }
};

TEST_F(IvCharacteristic, SweepThroughTheCriticalCurrentGivesOneCurvePerVoltmeter) {
    SetSweep();
    daq.VoltageZeros[1].volts = 0.25; // the mirror's zero is taken off its voltages
    const std::uint16_t before = daq.CurrentReadings[0];
    ASSERT_EQ(Run(), 1);

    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 2);
    EXPECT_EQ(CurveAt(picture, 0).name, "Junction");
    EXPECT_EQ(CurveAt(picture, 1).name, "Mirror");
    const double noise = 11 * kVoltsPerUnit;
    for (std::uint16_t k = 0; k < 2; ++k) {
        const Curve& curve = CurveAt(picture, k);
        ASSERT_EQ(curve.count, 51);
        const double sign = k == 0 ? 1.0 : -1.0;
        const double zero = k == 0 ? 0.0 : 0.25;
        for (std::uint16_t i = 0; i < curve.count; ++i) {
            SCOPED_TRACE(::testing::Message() << "curve " << k << " at " << Units(i));
            const CurvePoint& p = curve.points[i];
            EXPECT_NEAR(p.x, 16.0 * Units(i) / 3276.8 / 1000.0, 1e-6);
            if (Units(i) <= 1520) {
                EXPECT_NEAR(p.y, -zero, 6 * kVoltsPerUnit) << "zero-voltage state below Ic";
            } else if (Units(i) >= 1600) {
                EXPECT_NEAR(p.y, sign * Units(i) * kVoltsPerUnit - zero, noise) << "ohmic branch";
            }
        }
    }
    EXPECT_EQ(picture.info.graphName, "IVC");
    EXPECT_EQ(picture.info.xUnit, "A");
    EXPECT_EQ(picture.info.yUnit, "V");
    EXPECT_EQ(picture.info.designer, "tester");
    EXPECT_GT(picture.info.date, 0);
    EXPECT_GT(picture.info.timeSpent, 0.0f);
    EXPECT_EQ(daq.CurrentReadings[0], before) << "the swept current goes back where it was";
    EXPECT_EQ(state.PointCount, 51);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(IvCharacteristic, TwoDirectionsShowTheHysteresis) {
    SetSweep(true);
    ASSERT_EQ(Run(), 1);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, 102);
    EXPECT_EQ(state.PointCount, 51);
    // The way back starts exactly at the stop and retraces the currents.
    for (std::uint16_t i = 0; i < 51; ++i)
        EXPECT_NEAR(curve.points[101 - i].x, curve.points[i].x, 1e-6) << i;
    // At 1000 units: zero going up, ohmic coming down.
    EXPECT_LT(curve.points[25].y, 0.05);
    EXPECT_GT(curve.points[101 - 25].y, 4.5);
}

TEST_F(IvCharacteristic, LinearCurrentMethodInterpolatesBetweenTheEnds) {
    SetSweep();
    options.delays.CurrentMesureMethod = 1;
    ASSERT_EQ(Run(), 1);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, 51);
    const double first = 16.0 * 0 / 3276.8 / 1000.0, last = 16.0 * 2000 / 3276.8 / 1000.0;
    for (std::uint16_t i = 0; i < 51; ++i)
        EXPECT_NEAR(curve.points[i].x, (last - first) / 51 * i + first, 1e-6) << i;
}

// Escape noticed after the point with index k: how many points remain.
struct EscapeCase {
    int atPoint;
    std::uint16_t pointsLeft;
    std::uint16_t curvesLeft;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << "escape at " << c.atPoint; }
};

class IvEscape : public IvCharacteristic, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(IvEscape, StopsTheSweepAtThatPoint) {
    const EscapeCase c = GetParam();
    SetSweep();
    const std::uint16_t before = daq.CurrentReadings[0];
    // One query clears what was pressed before "Do It"; then one per point.
    host.escapeAfterQueries = 1 + c.atPoint;
    ASSERT_EQ(Run(), 1) << "an aborted sweep still changed the picture";
    EXPECT_EQ(host.escapeQueries, 1 + c.atPoint + 1) << "no point after the one where it came";
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, c.curvesLeft);
    for (std::uint16_t k = 0; k < picture.count; ++k) {
        const Curve& curve = CurveAt(picture, k);
        ASSERT_EQ(curve.count, c.pointsLeft);
        for (std::uint16_t i = 0; i < curve.count; ++i)
            EXPECT_NEAR(curve.points[i].x, 16.0 * Units(i) / 3276.8 / 1000.0, 1e-6);
    }
    EXPECT_EQ(picture.info.graphName, "IVC");
    EXPECT_EQ(daq.CurrentReadings[0], before);
}

INSTANTIATE_TEST_SUITE_P(Points, IvEscape,
                         ::testing::Values(EscapeCase{0, 0, 0}, EscapeCase{4, 0, 0},
                                           EscapeCase{5, 5, 2}, EscapeCase{30, 30, 2}));

TEST_F(IvCharacteristic, EscapePressedBeforeDoItDoesNotStopTheSweep) {
    SetSweep();
    host.escapeAfterQueries = 0; // pressed while the dialog waited
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 51);
}

// The readings of the swept current measured at each point, back from amperes
// (1 kOhm behind the 16-bit DAC of +-10 V).
std::vector<int> Readings(const Curve& curve) {
    std::vector<int> out;
    for (std::uint16_t i = 0; i < curve.count; ++i)
        out.push_back(static_cast<int>(std::lround(curve.points[i].x * 1000.0 * 3276.8)) + 32768);
    return out;
}

struct SweepCase {
    const char* what;
    std::uint16_t start, stop, step;
    bool twoDirections;
    std::vector<int> readings;
    friend void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.what; }
};

class IvSweepPositions : public IvCharacteristic,
                         public ::testing::WithParamInterface<SweepCase> {};

TEST_P(IvSweepPositions, MeasureExactlyThesePositions) {
    const SweepCase& c = GetParam();
    state.sweeps[kSweepIv] = {c.start, c.stop, c.step,
                              static_cast<std::int16_t>(c.twoDirections ? 1 : 0),
                              &daq::FindDefineIcCurrent};
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(pictures.CurrentPicture.count, 2);
    EXPECT_EQ(Readings(CurveAt(pictures.CurrentPicture, 0)), c.readings);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, IvSweepPositions,
    ::testing::Values(
        // One point each way.
        SweepCase{"StartIsStop", 33000, 33000, 128, true, {33000, 33000}},
        // The way there stops before the stop; the way back starts at it.
        SweepCase{"StepDoesNotDivide",
                  32768,
                  33768,
                  300,
                  true,
                  {32768, 33068, 33368, 33668, 33768, 33468, 33168, 32868}},
        // Below 0 the position leaves the sweep instead of wrapping to the top.
        SweepCase{"DownToZero", 60000, 0, 20000, false, {60000, 40000, 20000, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(IvCharacteristic, NegativeInteractionTimeShowsNoProgress) {
    SetSweep();
    for (const std::int16_t interaction : {std::int16_t{-1}, std::int16_t{0}}) {
        SCOPED_TRACE(interaction);
        options.delays.InteractionTime = interaction;
        std::string before, after;
        host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
            before = d.Text(ctl::Points);
            d.Click(platform::IdOk);
            after = d.Text(ctl::Points);
        });
        ASSERT_EQ(RunMeasurementDialog(
                      context, kIvTemplate,
                      {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr}),
                  1);
        EXPECT_EQ(before, "51");
        if (interaction < 0) {
            EXPECT_EQ(after, before) << "the Points display stays";
        } else {
            EXPECT_EQ(after, "50/51") << "every point shows its progress";
        }
    }
}

// With both delays 0 and no journal nothing needs the clock at a point: a
// sweep of twice the points reads it no more often. With the display
// timed, it is read at most once a point.
TEST_F(IvCharacteristic, ZeroDelaysLeaveTheClockAlone) {
    const auto clockReads = [&](int step) {
        state.sweeps[kSweepIv] = {JunctionReading(0), JunctionReading(2000),
                                  static_cast<std::uint16_t>(16 * step), 0,
                                  &daq::FindDefineIcCurrent};
        const std::uint32_t before = host.tick;
        EXPECT_EQ(Run(), 1);
        return host.tick - before;
    };
    options.delays.InteractionTime = 0;
    const std::uint32_t fifty = clockReads(40);
    EXPECT_EQ(clockReads(20), fifty);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 101);
    options.delays.InteractionTime = 500;
    EXPECT_LE(clockReads(20), fifty + 101);
}

// The swept current goes back to the reading it had before the run, which
// is neither the sweep's start nor the board's zero.
TEST_F(IvCharacteristic, CurrentGoesBackToTheRememberedReading) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "complete");
        SetSweep(true);
        daq::SetCurrentRaw(daq, 0, JunctionReading(500));
        host.escapeAfterQueries = escape ? 1 + 20 : -1;
        ASSERT_EQ(Run(), 1);
        EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, escape ? 20 : 102);
        EXPECT_EQ(daq.CurrentReadings[0], JunctionReading(500));
    }
}

struct MissingCase {
    const char* what;
    bool defineIc;
    bool voltmeters;
    const char* message;
    friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }
};

class IvMissing : public IvCharacteristic, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(IvMissing, SaysSoAndLeavesThePictureAlone) {
    const MissingCase c = GetParam();
    SetSweep();
    if (!c.defineIc)
        daq.EditChannels().VirtualCurrents[0].kind = daq::CurrentConstant;
    if (!c.voltmeters) {
        daq.EditChannels().VirtualVoltages[0].kind = daq::VoltageNotConnected;
        daq.EditChannels().VirtualVoltages[1].kind = daq::VoltageTSensor; // not a measured voltage
    }
    ResizeCurveSet(pictures.CurrentPicture, 1);
    AppendPoint(CurveAt(pictures.CurrentPicture, 0), 1.0f, 2.0f);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.substr(0, 20), std::string(c.message).substr(0, 20));
    EXPECT_EQ(host.messages[0].title, "Can not start measurements");
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    ASSERT_EQ(pictures.CurrentPicture.count, 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, IvMissing,
    ::testing::Values(MissingCase{"DefineIc", false, true, "No Sweep/Define_Ic virtual current"},
                      MissingCase{"Voltages", true, false, "I don't know what are you going"}),
    [](const auto& info) { return std::string(info.param.what); });

// The ADC answers of a sweep from its first DAC write on, taken down as
// the driver gave them and then given again in the same order, so that the
// channel calls made after the sweep see the very readings the sweep saw.
struct ReadTape {
    struct Answer {
        std::int16_t status;
        std::int16_t value;
    };
    static inline AiReadFn realRead = nullptr;
    static inline AoWriteFn realWrite = nullptr;
    static inline std::vector<Answer> answers;
    static inline std::size_t next = 0;
    static inline bool recording = false, replaying = false;

    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        if (replaying) {
            if (next >= answers.size())
                return -1;
            *reading = answers[next].value;
            return answers[next++].status;
        }
        const std::int16_t status = realRead(device, chan, gain, reading);
        if (recording)
            answers.push_back({status, *reading});
        return status;
    }
    static std::int16_t Write(std::int16_t device, std::int16_t chan, std::int16_t value) {
        if (replaying)
            return 0;
        recording = true;
        return realWrite(device, chan, value);
    }
};

// How the sweep's channels are set up: one plain sample a voltmeter lets a
// point call the driver straight; averaging, a check input or a second
// member of the swept group make each call look its channel up.
struct ChannelCase {
    const char* what;
    std::uint16_t samples;
    bool checkInput;
    bool mirroredMember;
    float extGain;
    double zero; // of the second voltmeter
    friend void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.what; }
};

class IvPointValues : public IvCharacteristic, public ::testing::WithParamInterface<ChannelCase> {};

// Every point holds, bit for bit, what setting the current and reading the
// channels one by one outside a measurement gives for the same readings.
TEST_P(IvPointValues, AreWhatTheChannelCallsGive) {
    const ChannelCase& c = GetParam();
    SetSweep();
    daq.averaging.TurboAveraging = 0; // every sample one AI_READ
    daq.averaging.GetVoltageAveragingTimes = c.samples;
    ASSERT_EQ(daq::ResizeAveragingArray(daq), 1);
    daq.EditChannels().VirtualVoltages[1].extGain = c.extGain;
    daq.VoltageZeros[1].volts = c.zero;
    daq::VirtualCurrent& bias = daq.EditChannels().VirtualCurrents[0];
    if (c.checkInput) {
        bias.flag = daq::kCurrentCheckInput;
        bias.ADCSlot = daq::testing::kBenchAdc16;
        bias.ADCChan = 1;
        bias.ADCGain = 1.0f;
        bias.extGain = 1.0f;
    }
    if (c.mirroredMember) {
        daq::VirtualCurrent& mirror = daq.EditChannels().VirtualCurrents[1];
        mirror = bias;
        mirror.kind = daq::CurrentDefineIcMinus;
        mirror.DACChan = 1;
    }
    options.delays.InteractionTime = -1; // no voltages shown between the points
    ReadTape::realRead = driverTable.AI_Read;
    ReadTape::realWrite = driverTable.AO_Write;
    ReadTape::answers.clear();
    ReadTape::next = 0;
    ReadTape::recording = ReadTape::replaying = false;
    driverTable.AI_Read = &ReadTape::Read;
    driverTable.AO_Write = &ReadTape::Write;
    ASSERT_EQ(Run(), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 2);
    ASSERT_EQ(CurveAt(picture, 0).count, 51);

    // The same steps again from where the sweep started: the jump to the
    // start and the current read there, then point by point.
    ReadTape::replaying = true;
    daq::SetCurrent(daq, 0, JunctionReading(0));
    daq::GetCurrent(daq, 0);
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (std::uint16_t i = 0; i < 51; ++i) {
        SCOPED_TRACE(::testing::Message() << "point " << i);
        daq::SetCurrent(daq, 0, JunctionReading(Units(i)));
        const auto x = static_cast<float>(daq::GetCurrent(daq, 0));
        for (std::uint16_t k = 0; k < 2; ++k) {
            const auto y =
                static_cast<float>(daq::GetVoltage(daq, k).volts - daq.VoltageZeros[k].volts);
            const CurvePoint& p = CurveAt(picture, k).points[i];
            EXPECT_EQ(bits(p.x), bits(x)) << "curve " << k;
            EXPECT_EQ(bits(p.y), bits(y)) << "curve " << k;
        }
    }
    // After the points only the current at the end (with a check input).
    EXPECT_EQ(ReadTape::answers.size() - ReadTape::next, c.checkInput ? c.samples : 0u);
    EXPECT_EQ(daq.failures.voltageReads, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, IvPointValues,
    ::testing::Values(ChannelCase{"OneSample", 1, false, false, 1.0f, 0.0},
                      ChannelCase{"OneSampleGainAndZero", 1, false, false, 2.5f, 0.25},
                      ChannelCase{"Averaged", 5, false, false, 2.5f, 0.25},
                      ChannelCase{"CheckInput", 1, true, false, 1.0f, 0.25},
                      ChannelCase{"MirroredMember", 1, false, true, 2.5f, 0.25}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorbit::measure
