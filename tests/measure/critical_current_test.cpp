// Ic(H) and Imax(H) over scripted samples, run the way commands 213 and 185
// run them: the dialog opens over the stored field sweep and "Do It" is
// pressed. Each sample is a small model of a junction (a switching bias
// that depends on the field, hysteresis, a resonant step) or of a fault
// (nothing switches, nothing resets).
#include "measure/critical_current.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "analog_support.h"
#include "measure/critical_current_search.h"
#include "measure/ich_settings.h"
#include "measure/measure_dialog.h"
#include "sample_driver.h"
#include "shell/message.h"

namespace quorbit::measure {
namespace {

using testing::kSampleZero;
using testing::SampleBias;
using testing::SampleField;
using testing::SampleVolts;
using testing::UseSample;

// Each test drives a scripted sample, a function of the bias and field readings, through the
// measurement dialog and compares the recorded curve with values worked out from the same
// formulas. SetField stores the sweep, and Run then installs the sample, parks both currents at
// known readings, queues the OK click and opens the dialog, so SetField has to come first.
// Afterwards the tests look at the curve, the messages and both DACs. Samples with a memory go in
// through std::ref, so their counters can be read after the run. Two tests near the end call
// CriticalCurrentSearch directly.
constexpr const char* kNonZeroText =
    "Can not reach the state with non zero Voltage\nConsider the following reasons:\n\n1. Too "
    "big criteria\n2. 'Define Ic' current too small or not connected\n3. Voltage not connected "
    "or small gain factor\n";
constexpr const char* kZeroText =
    "Can not reach the state with zero Voltage\nConsider the following reasons:\n\n1. Too small "
    "criteria\n2. Starting bias point is on the wrong side of IVC\n3. Big shift of zero voltage "
    "-- use 'Auto Zero'\n4. Voltage is not connected physically\n5. Too big voltage gain factor "
    "which causes overload of amplifier\n6. 'BackStep' too big -- zero voltage region "
    "overstepped\n7. IVC shifted to far from origin by external current(s)\n";
constexpr const char* kStepText =
    "Can not reach the state where V>Vstep\nConsider the following reasons:\n\n1. May be too big "
    "criteria\n2. Reset Voltage has starange value\n3. 'Define Ic' current too small or not "
    "connected\n4. Voltage not connected or small gain factor\n";
constexpr const char* kResetText =
    "Can not reset Voltage -- state with V<Vreset\nConsider the following reasons:\n\n1. "
    "Initial point is on the oposite side of IVC\n2. ResetVoltage value is contradictory\n3. "
    "Voltage not connected or huge gain factor";

// The amperes of a DAC reading of either current (1 kOhm behind +-10 V).
double Amps(int reading) {
    // Reading 2048 is zero current and one reading is 10/2048 V over 1000 ohms. Reading 2148, for
    // example, gives about 0.488 V and so 0.488 mA.
    return (reading - 2048) * (10.0 / 2048.0) / 1000.0;
}
constexpr double kAmpsTolerance = 1e-9; // far below one reading (4.9 uA)

// Where the bias and the field are left before each run: neither is where
// any sweep starts, so a procedure that restores the wrong reading shows.
constexpr std::uint16_t kBiasBefore = 2060;
constexpr std::uint16_t kFieldBefore = 1500;

// A junction with hysteresis: it switches at zero + threshold(field) and
// drops back to zero voltage below zero + retrap.
struct Junction {
    // Takes the field as an offset from zero field and returns the switching bias as an offset
    // from zero bias, both in readings.
    std::function<int(int field)> threshold;
    // The default 20 lies below the floor of 40 in Peak, so a junction using that pattern is
    // hysteretic at every field.
    int retrap = 20;
    bool switched = false;
    // Counts the returns to zero voltage. Tests use it to see that the search backed off, and to
    // choose the threshold of the next attempt.
    int retraps = 0;

    // The answer depends on the order of the calls, not only on the arguments. With a threshold of
    // 300, bias 299 gives 0 V and 300 gives 1 V, but 299 then still gives 1 V. Only an offset
    // below 20 brings the junction back, so a search cannot step down by one reading and measure
    // again.
    double operator()(std::uint16_t bias, std::uint16_t field) {
        const int i = bias - kSampleZero;
        if (!switched && i >= threshold(field - kSampleZero)) {
            switched = true;
        } else if (switched && i < retrap) {
            switched = false;
            ++retraps;
        }
        return switched ? 1.0 : 0.0;
    }
};

// The pattern of the scripted junction: a peak of 300 readings at zero field.
int Peak(int field) {
    // At field -100 or +100 this gives 100 readings. The floor of 40 is reached only from 130
    // readings of field on, outside the sweeps used here.
    return std::max(40, 300 - 2 * std::abs(field));
}

class CriticalCurrent : public ::testing::Test {
protected:
    CriticalCurrent() {
        auto& currents = daq.EditChannels().VirtualCurrents;
        Bind(currents[0], daq::CurrentDefineIcPlus, 0, "Junction bias");
        Bind(currents[1], daq::CurrentSweep2Plus, 1, "Coil");
        daq::VirtualVoltage& v = daq.EditChannels().VirtualVoltages[0];
        v.kind = daq::VoltagePositive;
        v.comment.Assign("V");
        v.ADCSlot = testing::kSampleAdc;
        v.ADCChan = 0;
        v.ADCGain = 1.0f;
        v.extGain = 1.0f;
        daq.averaging.GetVoltageAveragingTimes = 1;
        daq.averaging.GetVoltageAveragingStart = 0;
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        daq::InitCurrentReadings(daq);
        f.maxDacStep = 64;
        options.UserName.Assign("tester");
        settings.ForwardStep = 1;
        settings.BackwardStep = 16;
        settings.Criterion = 0.01f;
        settings.ZeroStep = 4;
        settings.ResetVoltage = 0.1f;
        settings.StepVoltage = 0.5f;
        settings.ResetStabStep = 8;
        context.icH = &settings;
    }
    ~CriticalCurrent() override { UseSample({}); }

    // Both currents share one DAC slot and differ by channel. The 1000 ohms must agree with the
    // divisor in Amps, or every expected position and height would be off.
    static void Bind(daq::VirtualCurrent& c, std::int16_t kind, std::int16_t chan,
                     const char* comment) {
        c.kind = kind;
        c.DACSlot = testing::kSampleDac;
        c.DACChan = chan;
        c.R = 1000.0f;
        c.comment.Assign(comment);
    }

    // The field sweep in DAC readings around zero field (16 sweep units each).
    void SetField(int from, int to, int step, bool twoDirections = false) {
        // Sweep units are sixteenths of a reading: a step of 10 is stored as 160. The highest
        // reading, 4095, becomes 65520 and still fits in 16 bits.
        state.sweeps[kSweepIcH] = {static_cast<std::uint16_t>((kSampleZero + from) * 16),
                                   static_cast<std::uint16_t>((kSampleZero + to) * 16),
                                   static_cast<std::uint16_t>(step * 16),
                                   static_cast<std::int16_t>(twoDirections ? 1 : 0),
                                   &daq::FindSweep2Current};
    }

    // Sets both currents anew each time, so a test may call it repeatedly. The result is 1 for a
    // run that started, even if it ended in Escape or a failed search, and 0 where a needed
    // channel is missing. Tests must therefore look at the messages and the picture to learn how a
    // run ended.
    int Run(SampleVolts sample, MeasurementProcedure procedure = &MeasureIcH) {
        UseSample(std::move(sample));
        daq::SetCurrentRaw(daq, 0, kBiasBefore);
        daq::SetCurrentRaw(daq, 1, kFieldBefore);
        // Queued before the dialog opens, because the call below returns only after the dialog has
        // been dealt with.
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(context, kIvTemplate,
                                    {procedure, "Ic(H)", &state.sweeps[kSweepIcH], nullptr});
    }

    // Checks the remembered readings and the DAC outputs separately, since either could be right
    // while the other is not.
    void ExpectCurrentsRestored() const {
        EXPECT_EQ(daq.CurrentReadings[0], kBiasBefore);
        EXPECT_EQ(daq.CurrentReadings[1], kFieldBefore);
        EXPECT_EQ(SampleBias(), kBiasBefore) << "the bias DAC holds the remembered reading";
        EXPECT_EQ(SampleField(), kFieldBefore) << "the field DAC holds the remembered reading";
    }

    // The reference leads into the current picture, so fetch it again after another run.
    const Curve& Only() const {
        EXPECT_EQ(pictures.CurrentPicture.count, 1);
        return CurveAt(pictures.CurrentPicture, 0);
    }

    daq::testing::DaqFixture f{testing::SampleDriver(), testing::SampleBoards()};
    fakes::FakeHost& host = f.host;
    daq::DaqState& daq = f.daq;
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    IcHSettings settings;
    // Declared last because its initialisers use the members above, and members are constructed in
    // the order of declaration.
    MeasureContext context{f.ui, daq, pictures, options, state};
};

TEST_F(CriticalCurrent, TracksTheSwitchingBiasAlongTheField) {
    SetField(-100, 100, 10);
    Junction junction{&Peak};
    // Passed by reference so that junction.retraps reflects the run. A copy would do the counting
    // itself and leave this object at zero.
    ASSERT_EQ(Run(std::ref(junction)), 1);

    const Curve& curve = Only();
    // From -100 to 100 in steps of 10 with both ends included: 200 / 10 + 1 = 21.
    ASSERT_EQ(curve.count, 21);
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const int field = -100 + 10 * i;
        SCOPED_TRACE(::testing::Message() << "field " << field);
        EXPECT_NEAR(curve.points[i].x, Amps(kSampleZero + field), kAmpsTolerance);
        // The last bias that still gave zero voltage.
        EXPECT_NEAR(curve.points[i].y, Amps(kSampleZero + Peak(field) - 1), kAmpsTolerance);
    }
    EXPECT_EQ(curve.name, "Junction bias");
    const PictureInfo& info = pictures.CurrentPicture.info;
    EXPECT_EQ(info.graphName, "Ic(H) graph");
    EXPECT_EQ(info.xUnit, "A");
    EXPECT_EQ(info.yUnit, "A");
    EXPECT_EQ(info.designer, "tester");
    EXPECT_GT(info.date, 0);
    EXPECT_GT(info.timeSpent, 0.0f);
    EXPECT_EQ(state.PointCount, 21);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_FALSE(host.beeps.empty());
    EXPECT_EQ(host.beeps.back(), BeepForStyle(platform::mb::IconExclamation));
    // On the falling side the threshold drops by 20 readings per field point, so a bias carried
    // over from the previous point is already too high. The junction then has to be brought below
    // its retrapping bias first. More than 20 returns means at least one per point on average.
    EXPECT_GT(junction.retraps, 20) << "the falling side is reached by backing off";
    ExpectCurrentsRestored();
}

// While the field sweep runs, the picture already carries the Ic(H) graph's
// name, units and curve names (what the live plot draws and the journal
// keeps), not those of the picture before it.
TEST_F(CriticalCurrent, ThePicturesNamesAreThereWhileItIsMeasured) {
    CurveSet& picture = pictures.CurrentPicture;
    ASSERT_GE(ResizeCurveSet(picture, 1), 0);
    picture.info.graphName.Assign("IVC");
    picture.info.yUnit.Assign("V");
    picture.curves[0].name.Assign("Junction");
    SetField(-100, 100, 10);
    Junction junction{&Peak};
    int reads = 0;
    std::string graph, yUnit, name;
    ASSERT_EQ(Run([&](std::uint16_t bias, std::uint16_t field) {
                  if (++reads == 200) {
                      graph = picture.info.graphName.view();
                      yUnit = picture.info.yUnit.view();
                      name = picture.count > 0 ? std::string(picture.curves[0].name.view()) : "";
                  }
                  return junction(bias, field);
              }),
              1);
    ASSERT_GT(reads, 200);
    EXPECT_EQ(graph, "Ic(H) graph");
    EXPECT_EQ(yUnit, "A");
    EXPECT_EQ(name, "Junction bias");
}

TEST_F(CriticalCurrent, TwoDirectionsDoNotMeasureTheTurningPointTwice) {
    SetField(-100, 100, 10, true);
    Junction junction{&Peak};
    ASSERT_EQ(Run(std::ref(junction)), 1);

    const Curve& curve = Only();
    ASSERT_EQ(curve.count, 41) << "21 forward, 20 back";
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        // Index 20 is the turning point at +100. Index 21 is already at 90, and index 40 is back
        // at -100.
        const int field = i < 21 ? -100 + 10 * i : 100 - 10 * (i - 20);
        SCOPED_TRACE(::testing::Message() << "point " << i << " field " << field);
        EXPECT_NEAR(curve.points[i].x, Amps(kSampleZero + field), kAmpsTolerance);
        EXPECT_NEAR(curve.points[i].y, Amps(kSampleZero + Peak(field) - 1), kAmpsTolerance);
    }
    // Counts the positions of one direction, so it stays 21 although the curve holds 41 points.
    EXPECT_EQ(state.PointCount, 21);
    ExpectCurrentsRestored();
}

TEST_F(CriticalCurrent, LinearFieldMethodGivesEachPointOfTheWayBackItsOwnPosition) {
    // With this setting the horizontal positions are interpolated between the two ends of the
    // sweep instead of following the field readings, as the expected values below show.
    options.delays.CurrentMesureMethod = 1;
    SetField(-100, 100, 10, true);
    Junction junction{&Peak};
    ASSERT_EQ(Run(std::ref(junction)), 1);

    const Curve& curve = Only();
    ASSERT_EQ(curve.count, 41);
    const double first = Amps(kSampleZero - 100), last = Amps(kSampleZero + 100);
    for (std::uint16_t i = 0; i < 21; ++i) {
        // The divisor is the number of points, 21, and not the 20 intervals between them. The
        // forward points therefore stop short of the end: index 20 lies at -100 + 200 * 20 / 21,
        // about 90.5 readings, instead of 100.
        const double x = (last - first) / 21 * i + first;
        EXPECT_NEAR(curve.points[i].x, x, 1e-7) << i;
        // Index 40 pairs with 0 and index 21 with 19. Index 20 is the turning point, which is
        // measured once and has no partner.
        if (i < 20) {
            EXPECT_NEAR(curve.points[40 - i].x, x, 1e-7) << "back at the field of point " << i;
        }
    }
}

struct EscapeCase {
    MeasurementProcedure procedure;
    int atPoint;
    std::uint16_t pointsLeft;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << "escape at " << c.atPoint; }
};

class CriticalCurrentEscape : public CriticalCurrent,
                              public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(CriticalCurrentEscape, KeepsFivePointsOrNone) {
    const EscapeCase c = GetParam();
    SetField(-100, 100, 10);
    // One query clears what was pressed before "Do It"; then one per field point.
    host.escapeAfterQueries = 1 + c.atPoint;
    Junction junction{&Peak};
    ASSERT_EQ(Run(std::ref(junction), c.procedure), 1);
    // With atPoint 5 there are seven queries: one before the sweep, five that let points 0 to 4
    // run, and the one that reports Escape. An eighth would mean that the sweep went on.
    EXPECT_EQ(host.escapeQueries, 1 + c.atPoint + 1) << "no field point after Escape";
    if (c.pointsLeft == 0) {
        EXPECT_EQ(pictures.CurrentPicture.count, 0);
    } else {
        const Curve& curve = Only();
        ASSERT_EQ(curve.count, c.pointsLeft);
        for (std::uint16_t i = 0; i < curve.count; ++i)
            EXPECT_NEAR(curve.points[i].x, Amps(kSampleZero - 100 + 10 * i), kAmpsTolerance);
    }
    EXPECT_TRUE(host.messages.empty()) << "Escape says nothing";
    ExpectCurrentsRestored();
}

// For MeasureIcH the values 4 and 5 sit on either side of the limit: four completed points are
// thrown away, five are kept.
INSTANTIATE_TEST_SUITE_P(FieldPoints, CriticalCurrentEscape,
                         ::testing::Values(EscapeCase{&MeasureIcH, 3, 0},
                                           EscapeCase{&MeasureIcH, 4, 0},
                                           EscapeCase{&MeasureIcH, 5, 5},
                                           EscapeCase{&MeasureIcHForStep, 3, 0},
                                           EscapeCase{&MeasureIcHForStep, 5, 5}));

// A sample that fails the search one way or another.
struct FailureCase {
    const char* what;
    MeasurementProcedure procedure;
    std::function<SampleVolts()> sample;
    const char* text;
    std::uint16_t pointsLeft;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }
};

class CriticalCurrentFailure : public CriticalCurrent,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CriticalCurrentFailure, SaysWhyAndPutsTheCurrentsBack) {
    const FailureCase& c = GetParam();
    settings.ForwardStep = 4; // the climbs to the top of the board are long
    SetField(-100, 100, 10);
    ASSERT_EQ(Run(c.sample(), c.procedure), 1);
    // Exactly one message: a failed search ends the sweep instead of failing again at each
    // remaining field point.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, c.text);
    EXPECT_EQ(host.messages[0].title, "Error in Ic<H>");
    EXPECT_EQ(host.messages[0].owner, platform::NoWindow);
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    if (c.pointsLeft == 0) {
        EXPECT_EQ(pictures.CurrentPicture.count, 0);
    } else {
        EXPECT_EQ(Only().count, c.pointsLeft);
    }
    ExpectCurrentsRestored();
}

// Three levels: 0 V below onStep, 0.5 V up to beyond, 2 V from there. Because onStep is tested
// first, it wins where it is the larger. With 500 and 170, offset 499 still gives 0 V and 500
// gives 2 V, with no 0.5 V between.
double StepSample(int i, int onStep, int beyond) {
    return i < onStep ? 0.0 : i < beyond ? 0.5 : 2.0;
}

// The points left follow from the field at which each sample changes. StopsSwitchingAfterSixPoints
// works for fields below -40, that is -100 to -50, which makes six. From -40 on its threshold of
// 100000 is far above the highest reading, so the climb finds no voltage.
INSTANTIATE_TEST_SUITE_P(
    Samples, CriticalCurrentFailure,
    ::testing::Values(
        FailureCase{"NeverSwitches", &MeasureIcH,
                    [] { return SampleVolts([](std::uint16_t, std::uint16_t) { return 0.0; }); },
                    kNonZeroText, 0},
        FailureCase{"NeverAtZeroVoltage", &MeasureIcH,
                    [] { return SampleVolts([](std::uint16_t, std::uint16_t) { return 1.0; }); },
                    kZeroText, 0},
        FailureCase{"NeverReturnsToZeroVoltage", &MeasureIcH,
                    [] {
                        // The lowest possible bias is reading 0, nowhere near 10000 readings below
                        // zero. Once switched, this junction stays at 1 V however far the search
                        // lowers it.
                        return SampleVolts(Junction{&Peak, -10000});
                    },
                    kZeroText, 0},
        // Above 5 V of field the junction no longer switches within the board.
        FailureCase{
            "StopsSwitchingAfterSixPoints", &MeasureIcH,
            [] { return SampleVolts(Junction{[](int h) { return h < -40 ? 100 : 100000; }}); },
            kNonZeroText, 6},
        FailureCase{"NeverReachesBeyondTheStep", &MeasureIcHForStep,
                    [] {
                        // The 0.5 V equals StepVoltage without exceeding it, so the climb goes on
                        // to the top of the board and fails there.
                        return SampleVolts(
                            [](std::uint16_t b, std::uint16_t) { return b > 2100 ? 0.5 : 0.0; });
                    },
                    kStepText, 0},
        FailureCase{"NeverResets", &MeasureIcHForStep,
                    [] { return SampleVolts([](std::uint16_t, std::uint16_t) { return 1.0; }); },
                    kResetText, 0},
        FailureCase{"ResetLostAfterSevenPoints", &MeasureIcHForStep,
                    [] {
                        // The arguments here are absolute readings, unlike the field offset that
                        // the threshold of Junction receives.
                        return SampleVolts([](std::uint16_t b, std::uint16_t h) {
                            // Fields -100 to -40 behave normally and give seven points. From -30
                            // on the voltage is 1 V at any bias, above the 0.1 V reset level, so
                            // the eighth point cannot begin.
                            return h >= kSampleZero - 30 ? 1.0
                                                         : StepSample(b - kSampleZero, 80, 120);
                        });
                    },
                    kResetText, 7}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CriticalCurrent, ConfirmationsKeepTheHighestSwitchingBias) {
    // The junction switches early on some attempts: the thresholds cycle
    // through 95, 92 and 100 readings, the next one after each return to
    // zero voltage. One field point.
    SetField(0, 0, 10);
    const int thresholds[] = {95, 92, 100};
    // One effort sees only the threshold 95 and records 94. The second meets 92, which is lower
    // and changes nothing. The third meets 100 and raises the result to 99.
    for (std::uint16_t times : {1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << times << " efforts");
        settings.NumberOfTimes = times;
        // A new junction for each count, so the cycle begins at 95 again.
        Junction junction;
        // The lambda reads the counter of this very object. That works only because the run gets
        // the junction by reference; in a copy the counter seen here would stay at 0.
        junction.threshold = [&junction, &thresholds](int) {
            return thresholds[junction.retraps % 3];
        };
        ASSERT_EQ(Run(std::ref(junction)), 1);
        const int expected = times < 3 ? 94 : 99;
        EXPECT_NEAR(Only().points[0].y, Amps(kSampleZero + expected), kAmpsTolerance);
    }
}

// The resonant step: on it between onStep(field) and beyond(field); where
// onStep is not below beyond the sample jumps from zero voltage straight
// past the step.
struct StepJunction {
    // -1 mirrors all voltages while the bias still climbs upwards.
    double sign = 1.0;
    double operator()(std::uint16_t bias, std::uint16_t field) const {
        const int h = field - kSampleZero;
        return sign * StepSample(bias - kSampleZero, OnStep(h), Beyond(h));
    }
    // For fields 20 to 40 the value 500 exceeds every Beyond, which is at most 200, so those
    // fields have no step. Elsewhere 80 stays below Beyond, which is still 98 at field 102.
    static int OnStep(int h) { return h >= 20 && h <= 40 ? 500 : 80; }
    static int Beyond(int h) { return 200 - std::abs(h); }
    // What Imax(H) records: the last bias on the step, or 0 where there was none.
    static double Expected(int h) {
        // At field 0, 80 is less than 199 and the result is the current at offset 199. At field
        // 30, 500 is not less than 169, so the result is 0.
        return OnStep(h) < Beyond(h) - 1 ? Amps(kSampleZero + Beyond(h) - 1) : 0.0;
    }
};

class StepPolarity : public CriticalCurrent, public ::testing::WithParamInterface<double> {};

TEST_P(StepPolarity, RecordsTheStepCurrentOrZeroWhereTheStepWasSkipped) {
    const double sign = GetParam();
    // Step and reset voltage change sign together with the sample, so with -1 the step voltage
    // lies below the reset voltage and the comparisons have to work the other way round.
    settings.StepVoltage = static_cast<float>(0.5 * sign);
    settings.ResetVoltage = static_cast<float>(0.1 * sign);
    // Forth and back; the stop is not on the forward grid, so the way back
    // starts at the stop itself.
    SetField(-100, 102, 10, true);
    ASSERT_EQ(Run(StepJunction{sign}, &MeasureIcHForStep), 1);

    const Curve& curve = Only();
    // The forward grid ends at 100, which is 21 points. The way back runs from 102 down to -98,
    // another 21.
    ASSERT_EQ(curve.count, 42);
    int skipped = 0;
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const int field = i < 21 ? -100 + 10 * i : 102 - 10 * (i - 21);
        SCOPED_TRACE(::testing::Message() << "point " << i << " field " << field);
        EXPECT_NEAR(curve.points[i].x, Amps(kSampleZero + field), kAmpsTolerance);
        EXPECT_NEAR(curve.points[i].y, StepJunction::Expected(field), kAmpsTolerance);
        // An exact comparison is enough because a skipped step is recorded as zero itself, not as
        // a small measured current.
        if (curve.points[i].y == 0.0f)
            ++skipped;
    }
    EXPECT_EQ(skipped, 5) << "fields 20, 30, 40 forward and 32, 22 back have no step";
    EXPECT_EQ(pictures.CurrentPicture.info.graphName, "Ic(H) graph");
    EXPECT_TRUE(host.messages.empty());
    ExpectCurrentsRestored();
}

INSTANTIATE_TEST_SUITE_P(StepAboveAndBelowReset, StepPolarity, ::testing::Values(1.0, -1.0));

// The way back begins at the stop, which the forward sweep has just measured. MeasureIcH gives 41
// points for the same sweep, this procedure 42.
TEST_F(CriticalCurrent, StepVariantMeasuresTheStopTwiceWhenItIsOnTheGrid) {
    SetField(-100, 100, 10, true);
    ASSERT_EQ(Run(StepJunction{}, &MeasureIcHForStep), 1);
    const Curve& curve = Only();
    ASSERT_EQ(curve.count, 42);
    EXPECT_NEAR(curve.points[20].x, Amps(kSampleZero + 100), kAmpsTolerance);
    EXPECT_NEAR(curve.points[21].x, Amps(kSampleZero + 100), kAmpsTolerance);
}

TEST_F(CriticalCurrent, ConfirmationBelowTheStepEnds) {
    // The first climb passes the step; after the reset the sample never
    // leaves zero voltage again. The confirmation retests the position a
    // bounded number of times, then moves on, and gives up at the board's top.
    settings.NumberOfTimes = 2;
    SetField(0, 0, 10);
    struct Stuck {
        bool beenBeyond = false, stuck = false;
        // Number of tests at each bias offset, counted only after the sample got stuck.
        std::map<int, int> testsWhileStuck;
        double operator()(std::uint16_t bias, std::uint16_t) {
            if (stuck) {
                ++testsWhileStuck[bias - kSampleZero];
                return 0.0;
            }
            // The climb passes the step at offset 150, which makes this the position that the
            // confirmation comes back to.
            if (bias - kSampleZero >= 150) {
                beenBeyond = true;
                return 2.0;
            }
            // Turns true at the first test below 150 after the step was passed. That test still
            // reports 0 V as a normal reset and is not counted; the counting starts with the next
            // one.
            stuck = beenBeyond;
            return 0.0;
        }
    } sample;
    ASSERT_EQ(Run(std::ref(sample), &MeasureIcHForStep), 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kStepText);
    // The same count at offsets 150 and 1000 shows that the bound holds for each position, not for
    // the confirmation as a whole.
    EXPECT_EQ(sample.testsWhileStuck[150], CriticalCurrentSearch::kBelowStepRetests);
    EXPECT_EQ(sample.testsWhileStuck[1000], CriticalCurrentSearch::kBelowStepRetests);
    EXPECT_EQ(pictures.CurrentPicture.count, 0);
    ExpectCurrentsRestored();
}

// A sample that, biased beyond its step straight from the reset (as each
// confirmation does), reads below the step for ten readings before it
// switches. The confirmation retests the position while the sample is below
// the step, counting the retests in a row from each reset: fewer than
// sixteen never move it on, so every confirmation finds the sample beyond
// the step where the climb did, and the top of the step is recorded at
// every field.
TEST_F(CriticalCurrent, BelowStepRetestsCountInARowFromEachReset) {
    settings.NumberOfTimes = 4;
    SetField(0, 40, 10);
    struct Settling {
        int previous = 0, settling = 0, highest = 0;
        double operator()(std::uint16_t bias, std::uint16_t) {
            const int i = bias - kSampleZero;
            highest = std::max(highest, i);
            if (previous < 50 && i >= 300)
                settling = 10;
            previous = i;
            if (i < 50)
                return 0.0; // reset
            if (i < 300)
                return 0.5; // on the step
            if (settling > 0) {
                --settling;
                return 0.0; // not yet switched
            }
            return 2.0;
        }
    } sample;
    ASSERT_EQ(Run(std::ref(sample), &MeasureIcHForStep), 1);
    EXPECT_TRUE(host.messages.empty());
    const Curve& curve = Only();
    ASSERT_EQ(curve.count, 5);
    for (std::uint16_t k = 0; k < curve.count; ++k)
        EXPECT_NEAR(curve.points[k].y, Amps(kSampleZero + 299), kAmpsTolerance) << k;
    EXPECT_EQ(sample.highest, 300) << "a confirmation moved on while the sample settled";
    ExpectCurrentsRestored();
}

// The primitives on their own, over the same scripted samples.
TEST_F(CriticalCurrent, ResetSearchStartsAStabilisationStepHigher) {
    UseSample([](std::uint16_t, std::uint16_t) { return 0.0; }); // always reset
    CriticalCurrentSearch search(context, 0, settings);
    std::uint16_t r = 2060;
    ASSERT_EQ(search.FindReset(r, 0), 1);
    // 2060 plus the ResetStabStep of 8. The caller's variable is moved to the position where the
    // reset was found.
    EXPECT_EQ(r, 2068);
    EXPECT_EQ(SampleBias(), 2068) << "tested there";
    // Near the top it stops at the board's last reading, where the bias is
    // no longer inside the board.
    r = 4090;
    // 4090 + 8 would be 4098, past the last reading 4095. The sample is always reset, so this
    // failure comes from the position alone and not from the voltage.
    EXPECT_EQ(search.FindReset(r, 0), 0);
    EXPECT_EQ(r, 4095);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kResetText);
}

TEST_F(CriticalCurrent, ZeroVoltageSearchStopsAtTheBottomOfTheBoard) {
    // Never at zero voltage: lowering from 10 readings by 8 must end at 0,
    // not wrap round to the top of the range and drive the sample there.
    int highest = 0;
    UseSample([&highest](std::uint16_t bias, std::uint16_t) {
        highest = std::max<int>(highest, bias);
        return 1.0;
    });
    settings.ZeroStep = 8;
    CriticalCurrentSearch search(context, 0, settings);
    // Two steps of 8 are already too many: 10 goes to 2, and 2 - 8 in an unsigned 16-bit variable
    // would become 65530.
    std::uint16_t r = 10;
    EXPECT_EQ(search.FindZeroVoltage(r, 0), 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(daq.CurrentReadings[0], 0);
    EXPECT_LE(highest, 2048) << "no test above where the search started";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kZeroText);
}

struct MissingCase {
    const char* what;
    std::int16_t biasKind;
    std::int16_t fieldKind;
    std::int16_t voltageKind;
    const char* text;
    friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }
};

class CriticalCurrentMissing : public CriticalCurrent,
                               public ::testing::WithParamInterface<MissingCase> {};

TEST_P(CriticalCurrentMissing, SaysSoAndMeasuresNothing) {
    const MissingCase& c = GetParam();
    daq.EditChannels().VirtualCurrents[0].kind = c.biasKind;
    daq.EditChannels().VirtualCurrents[1].kind = c.fieldKind;
    daq.EditChannels().VirtualVoltages[0].kind = c.voltageKind;
    ResizeCurveSet(pictures.CurrentPicture, 1);
    AppendPoint(CurveAt(pictures.CurrentPicture, 0), 1.0f, 2.0f);
    SetField(-100, 100, 10);
    for (MeasurementProcedure procedure : {&MeasureIcH, &MeasureIcHForStep}) {
        host.messages.clear();
        EXPECT_EQ(Run(SampleVolts{}, procedure), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.text);
        EXPECT_EQ(host.messages[0].title, "Can not start measurements");
        ASSERT_EQ(pictures.CurrentPicture.count, 1);
        EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 1);
    }
}

// The cases also fix the order of the checks. NoField has no voltmeter either, yet it expects the
// message about the sweep current, so the voltmeter is looked for last. NoVoltmeter shows that a
// temperature sensor does not count as a voltage to measure.
INSTANTIATE_TEST_SUITE_P(
    Channels, CriticalCurrentMissing,
    ::testing::Values(
        // The bias current is looked for first.
        MissingCase{"NeitherCurrent", daq::CurrentConstant, daq::CurrentConstant,
                    daq::VoltagePositive, kNoDefineIcMessage},
        MissingCase{"NoField", daq::CurrentDefineIcPlus, daq::CurrentConstant,
                    daq::VoltageNotConnected, kNoSweep2Message},
        MissingCase{"NoVoltmeter", daq::CurrentDefineIcPlus, daq::CurrentSweep2Plus,
                    daq::VoltageTSensor, kNoVoltageMessage}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CriticalCurrent, IcHWithResetMeasuresNothing) {
    ResizeCurveSet(pictures.CurrentPicture, 1);
    AppendPoint(CurveAt(pictures.CurrentPicture, 0), 1.0f, 2.0f);
    SetField(-100, 100, 10);
    // Returns 1 like a finished measurement although nothing was recorded. Only the untouched
    // curve and the restored currents show what happened.
    EXPECT_EQ(Run(SampleVolts{}, &MeasureIcHWithReset), 1);
    ExpectCurrentsRestored();
    ASSERT_EQ(pictures.CurrentPicture.count, 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 1);
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
} // namespace quorbit::measure
