// Ic(T) and V(T) in a cryostat whose temperature follows a script and whose
// junction's critical current falls as it warms, run the way commands 152
// and 153 run them: the dialog of template 1556 opens and "Do It" is pressed.
#include "measure/temperature_sweeps.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>

#include "curves/pictures.h"
#include "fakes/fake_host.h"
#include "measure/critical_current_search.h"
#include "measure/ich_settings.h"
#include "measure/measure_dialog.h"
#include "resources/dialog_templates.h"
#include "settings/program_options.h"
#include "thermo/thermometer.h"
#include "thermo_bench.h"

namespace quorbit::measure {
namespace {

using namespace quorbit::thermo::testing;

// One DAC reading is 10 V / 2048 = 4.88 mV, which through 1 kOhm gives 4.88 uA.
constexpr double kAmpsPerReading = 10.0 / 2048.0 / 1000.0; // the bias through 1 kOhm
constexpr int kJunction = 0, kSensor = 2;

// The junction's critical current in DAC readings: 1200 at 0 K, gone at 10 K.
double CriticalReadings(double kelvin) {
    // At 5 K this gives 600 readings. The clamp keeps the value at 0 above 10 K, where the line
    // would turn negative.
    return std::max(0.0, 1200.0 * (1.0 - kelvin / 10.0));
}
// The diode reads 10 mV per kelvin; its table runs from 0 to 100 K.
double SensorVolts(double kelvin) {
    // The same straight line as the two-point table set up in the fixture (0 V at 0 K, 1 V at 100
    // K), so the temperature read back is the scripted one.
    return kelvin * 0.01;
}

class TemperatureSweep : public ::testing::Test {
protected:
    TemperatureSweep() {
        daq::VirtualCurrent& c = daq.EditChannels().VirtualCurrents[0];
        c.kind = daq::CurrentDefineIcPlus;
        c.DACSlot = kBenchDac;
        c.DACChan = 0;
        c.R = 1000.0f;
        c.comment.Assign("Bias");
        Bind(kJunction, daq::VoltagePositive, kJunctionChannel, "Junction");
        Bind(kSensor, daq::VoltageTSensor, kSensorChannel, "Diode");
        daq.averaging.GetVoltageAveragingTimes = 1;
        daq.averaging.GetVoltageAveragingStart = 0;
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        daq::InitCurrentReadings(daq);
        options.UserName.Assign("tester");
        thermometer.settings.TR = 0;
        thermometer.table.t[0] = 0.0f;
        thermometer.table.x[0] = 0.0f;
        thermometer.table.t[1] = 100.0f;
        thermometer.table.x[1] = 1.0f;
        thermometer.table.count = 2;
        // Warming by 0.05 K at every reading of the thermometer.
        Warm([](long r) { return 4.2 + 0.05 * static_cast<double>(r); });
        context.icH = &icH;
        context.thermometer = &thermometer;
        context.vt = &vt;
    }

    void Bind(int v, std::int16_t kind, int channel, const char* comment) {
        daq::VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[static_cast<std::size_t>(v)];
        vm.kind = kind;
        vm.comment.Assign(comment);
        vm.ADCSlot = kBenchAdc;
        vm.ADCChan = static_cast<std::int16_t>(channel);
        vm.ADCGain = 1.0f;
        vm.extGain = 1.0f;
    }
    static void Warm(std::function<double(long)> temperature) {
        UseCryostat({std::move(temperature), &SensorVolts, &CriticalReadings});
    }

    // Opens the dialog with `points` in "Number of Points" and presses Do It.
    int Run(MeasurementProcedure procedure, const char* title, int slot, std::uint16_t points) {
        // The number of points goes in before the dialog opens, because the dialog fills its entry
        // from it. The script is queued first too, since it is played inside RunMeasurementDialog.
        // The click on Do It runs the whole measurement before it returns, so the texts read after
        // it are those left by the last point.
        state.sweeps[static_cast<std::size_t>(slot)].stop = points;
        host.dialogScripts.push_back([this, points](fakes::FakeDialog& d) {
            EXPECT_EQ(d.Text(ctl::NumberOfPoints), std::to_string(points));
            d.Timer(kMeasureTimer);
            displayBefore = d.Text(ctl::Temperature);
            d.Click(platform::IdOk);
            displayAfter = d.Text(ctl::Temperature);
            progress = d.Text(ctl::NumberOfPoints);
        });
        // The result is that of the measurement: 1 for a run that started, even if it was stopped
        // early, and 0 for one that could not start.
        return RunMeasurementDialog(
            context, kPointsTemplate,
            {procedure, title, &state.sweeps[static_cast<std::size_t>(slot)], nullptr});
    }
    int RunIcT(std::uint16_t points) { return Run(&MeasureIcT, "Ic(T)", kSweepIcT, points); }
    int RunVT(std::uint16_t points) { return Run(&MeasureVT, "V(T)", kSweepVT, points); }

    // Escape pressed while point `index` is measured (the dialog's own query
    // before the run comes first).
    void EscapeAtPoint(int index) { host.escapeAfterQueries = 1 + index; }

    // Counts from the creation of the host or the last clearing of host.beeps, so a test with
    // several runs has to clear the list between them.
    std::size_t Beeps(platform::BeepKind kind) const {
        return static_cast<std::size_t>(std::count(host.beeps.begin(), host.beeps.end(), kind));
    }

    // Members are built in the order written: ui needs host, daq needs ui, boards and maxDacStep,
    // and context needs daq, pictures, options and state. Moving one above what it uses would hand
    // over an object that does not exist yet.
    fakes::FakeHost host;
    Ui ui{host};
    daq::BoardTables boards = CryostatBoards();
    std::uint16_t maxDacStep = 4;
    daq::DaqState daq{ui, CryostatDriver(), boards, maxDacStep};
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    IcHSettings icH;
    VTSettings vt;
    thermo::Thermometer thermometer;
    MeasureContext context{ui, daq, pictures, options, state};
    std::string displayBefore, displayAfter, progress;
};

// Covers a complete run: the single warning at the start, the curve against the junction's law,
// the picture's labels, the restored bias, the beeps and the texts left in the dialog.
TEST_F(TemperatureSweep, IcTRecordsTheFallingCriticalCurrentAgainstTheTemperature) {
    const std::uint16_t before = daq.CurrentReadings[0];
    ASSERT_EQ(RunIcT(10), 1);

    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].text, "Ground yourself before measurements");
    EXPECT_EQ(host.messages[0].title, "Warning");
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconAsterisk);
    EXPECT_EQ(host.messages.size(), 1u) << "no search failed";

    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 1);
    const Curve& curve = CurveAt(picture, 0);
    ASSERT_EQ(curve.count, 10);
    EXPECT_EQ(curve.name, "Bias");
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const CurvePoint& p = curve.points[i];
        SCOPED_TRACE(::testing::Message() << "point " << i << " at " << p.x << " K");
        // The last bias that still gave zero voltage at that temperature.
        const double expected = (std::ceil(CriticalReadings(p.x)) - 1.0) * kAmpsPerReading;
        // At 5 K the junction switches at 600 readings, so the last bias without voltage is 599,
        // or 2.92 mA. One warming step of 0.05 K moves the critical current by 6 readings. The
        // tolerance of 1.5 readings therefore also catches a point stored with the temperature of
        // a neighbouring reading.
        EXPECT_NEAR(p.y, expected, 1.5 * kAmpsPerReading);
        if (i > 0) {
            EXPECT_GT(p.x, curve.points[i - 1].x) << "the cryostat warms";
            EXPECT_LT(p.y, curve.points[i - 1].y) << "so the critical current falls";
        }
    }
    // 4.2 K is the script's value at count 0. The timer tick before the click has already read the
    // thermometer, so the first point must be warmer.
    EXPECT_GT(curve.points[0].x, 4.2f);
    EXPECT_EQ(picture.info.graphName, "Ic(T) graph");
    EXPECT_EQ(picture.info.xUnit, "K");
    EXPECT_EQ(picture.info.yUnit, "A");
    EXPECT_EQ(picture.info.designer, "tester");
    EXPECT_GT(picture.info.date, 0);
    EXPECT_EQ(daq.CurrentReadings[0], before) << "the bias goes back where it was";
    EXPECT_EQ(Beeps(platform::BeepKind::Warning), 1u) << "the end of the run";
    EXPECT_EQ(Beeps(platform::BeepKind::Default), 0u);
    EXPECT_EQ(Beeps(platform::BeepKind::Error), 0u) << "the progress is no bad entry";

    // The dialog showed the temperature before the run and after each point;
    // the progress did not change the number of points.
    // The dialog reads every voltmeter, the thermometer among them, so the
    // cryostat has warmed a little by then.
    EXPECT_EQ(displayBefore.substr(0, 6), "    4.");
    // After storing a point the dialog reads the thermometer once more for its display, which is
    // one warming step of 0.05 K above the stored temperature.
    EXPECT_EQ(displayAfter, thermo::TemperatureText(curve.points[9].x + 0.05f));
    // The progress counts from 0, so the tenth point shows 9. It is written to the same control as
    // the number of points, which must not be taken as a new entry.
    EXPECT_EQ(progress, "9/10");
    EXPECT_EQ(state.PointCount, 10);
    EXPECT_EQ(state.sweeps[kSweepIcT].stop, 10);
}

// From 4.2 K to 5 K there are 16 steps of 0.05 K. A point costs two readings, one stored and one
// displayed, so at most about eight points fit before the search fails. That lies between the 5
// needed to keep a curve and the 20 asked for.
TEST_F(TemperatureSweep, AFailedSearchEndsTheRunAndKeepsFiveOrMorePoints) {
    // Above 5 K the junction no longer switches within the bias range.
    UseCryostat({[](long r) { return 4.2 + 0.05 * static_cast<double>(r); }, &SensorVolts,
                 [](double kelvin) { return kelvin > 5.0 ? 1e9 : CriticalReadings(kelvin); }});
    ASSERT_EQ(RunIcT(20), 1);
    // The first message is the warning about grounding, the second the error of the failed search.
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, IcHMessageText(IcHMessage::NonZero));
    EXPECT_EQ(host.messages[1].title, "Error in Ic<H>");
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 1);
    const Curve& curve = CurveAt(picture, 0);
    EXPECT_GE(curve.count, 5);
    EXPECT_LT(curve.count, 20);
    // The point whose search failed is dropped, so no temperature above 5 K may appear in the
    // curve.
    for (std::uint16_t i = 0; i < curve.count; ++i)
        EXPECT_LE(curve.points[i].x, 5.0f) << i;
    EXPECT_EQ(Beeps(platform::BeepKind::Warning), 0u) << "no end-of-run beep";
    EXPECT_EQ(daq.CurrentReadings[0], kBiasZero) << "the bias goes back";
}

// With a coarse ForwardStep the search overshoots the switching point by up
// to a step; the point recorded is the last bias that still gave zero
// voltage, so within one step below the critical current, never above it.
TEST_F(TemperatureSweep, IcTRecordsTheLastBiasAtZeroVoltageWithACoarseStep) {
    icH.ForwardStep = 8;
    ASSERT_EQ(RunIcT(10), 1);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, 10);
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const CurvePoint& p = curve.points[i];
        SCOPED_TRACE(::testing::Message() << "point " << i << " at " << p.x << " K");
        const double critical = CriticalReadings(p.x) * kAmpsPerReading;
        EXPECT_LT(p.y, critical) << "a bias at which the junction had switched";
        EXPECT_GE(p.y, critical - 8.5 * kAmpsPerReading) << "more than one step below";
    }
}

// The confirmation climbs again from zero voltage; a junction that switched
// once and then never again reaches the top of the board there. The search
// says so, the run ends and the bias goes back: it never stays at the top
// with the full current through the sample.
TEST_F(TemperatureSweep, IcTConfirmationEndsAtTheTopOfTheBoard) {
    icH.NumberOfTimes = 2;
    bool switched = false;
    long readsSince = 0; // a search that never ends is let out after many
    UseCryostat({[](long r) { return 4.2 + 0.05 * static_cast<double>(r); }, &SensorVolts,
                 [&switched, &readsSince](double kelvin) {
                     const double critical = CriticalReadings(kelvin);
                     if (switched)
                         return ++readsSince > 100000 ? 0.0 : 1e9;
                     if (CryostatBias() - kBiasZero > critical)
                         switched = true; // this reading still sees the voltage
                     return critical;
                 }});
    const std::uint16_t before = daq.CurrentReadings[0];
    ASSERT_EQ(RunIcT(10), 1);
    EXPECT_TRUE(switched);
    EXPECT_LE(readsSince, 100000) << "the search ran on at the top of the board";
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, IcHMessageText(IcHMessage::NonZero));
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 0) << "no point was measured";
    EXPECT_EQ(daq.CurrentReadings[0], before) << "the bias goes back";
    EXPECT_EQ(CryostatBias(), before) << "and so does the board";
}

// While Ic(T) or V(T) runs, the picture already carries its own graph name,
// units and curve names (what the live plot draws and the journal keeps):
// V(T) after Ic(T) is not labelled in amperes.
TEST_F(TemperatureSweep, ThePicturesNamesAreThereWhileItIsMeasured) {
    struct Case {
        bool icT;
        const char* graph;
        const char* yUnit;
        const char* name;
    };
    // V(T) names no curve: those that existed keep their names.
    for (const Case& c :
         {Case{true, "Ic(T) graph", "A", "Bias"}, Case{false, "V(T)", "V", "stale"}}) {
        SCOPED_TRACE(c.graph);
        CurveSet& picture = pictures.CurrentPicture;
        ClearCurveSet(picture);
        ASSERT_GE(ResizeCurveSet(picture, 1), 0);
        picture.info.graphName.Assign(c.icT ? "V(T)" : "Ic(T) graph");
        picture.info.yUnit.Assign(c.icT ? "V" : "A");
        picture.curves[0].name.Assign("stale");
        std::string graph, yUnit, name;
        UseCryostat({[&](long r) {
                         if (r == 6) {
                             graph = picture.info.graphName.view();
                             yUnit = picture.info.yUnit.view();
                             name = picture.count > 0 ? std::string(picture.curves[0].name.view())
                                                      : "";
                         }
                         return 4.2 + 0.05 * static_cast<double>(r);
                     },
                     &SensorVolts, &CriticalReadings});
        ASSERT_EQ(c.icT ? RunIcT(10) : RunVT(10), 1);
        EXPECT_EQ(graph, c.graph);
        EXPECT_EQ(yUnit, c.yUnit);
        EXPECT_EQ(name, c.name);
    }
}

// The critical current is 0 here, so the junction is switched even with the bias at its zero, and
// V(T) has a steady voltage to record.
TEST_F(TemperatureSweep, VTRecordsTheVoltagesAsMeasured) {
    // A second voltmeter on the thermometer's own channel, and a zero on the
    // junction's that the stored voltages do not take off.
    Bind(1, daq::VoltagePositive, kSensorChannel, "Diode as a voltmeter");
    // An offset far above the tolerance of 1e-7 V: if the stored voltages had it taken off, the
    // junction's curve would be wrong by 0.25 V.
    daq.VoltageZeros[kJunction].volts = 0.25;
    UseCryostat({[](long r) { return 4.2 + 0.05 * static_cast<double>(r); }, &SensorVolts,
                 [](double) { return 0.0; }});
    vt.Delay = 0;
    ASSERT_EQ(RunVT(6), 1);

    const CurveSet& picture = pictures.CurrentPicture;
    // One curve for each of the two voltage inputs, in the order of their numbers. The temperature
    // sensor supplies x and gets no curve of its own.
    ASSERT_EQ(picture.count, 2);
    for (std::uint16_t k = 0; k < 2; ++k)
        ASSERT_EQ(CurveAt(picture, k).count, 6);
    for (std::uint16_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CurvePoint& junction = CurveAt(picture, 0).points[i];
        const CurvePoint& diode = CurveAt(picture, 1).points[i];
        EXPECT_NEAR(junction.y, -kJunctionSwitchedVolts, 1e-7) << "switched, no zero taken off";
        // Each voltmeter is read just before its own temperature reading.
        EXPECT_NEAR(diode.y, SensorVolts(diode.x - 0.05), 2e-6);
        // The voltmeters are read one after the other, each with its own temperature, so the
        // second curve lies at slightly higher temperatures within the same point.
        EXPECT_GT(diode.x, junction.x);
    }
    EXPECT_EQ(picture.info.graphName, "V(T)");
    EXPECT_EQ(picture.info.xUnit, "K");
    EXPECT_EQ(picture.info.yUnit, "V");
    EXPECT_TRUE(host.messages.empty()) << "V(T) warns of nothing";
    EXPECT_EQ(Beeps(platform::BeepKind::Warning), 1u);
    EXPECT_EQ(daq.CurrentReadings[0], kBiasZero) << "no current is moved";
}

// 150 K makes the sensor give 1.5 V, past the table's last entry of 1 V, so no temperature can be
// found. The same point must then be tried again, and no gap or zero temperature may enter the
// curve.
TEST_F(TemperatureSweep, AnUnreadableTemperatureIsMeasuredAgainAfterABeep) {
    // Beyond the table (above 100 K) for the thermometer's readings 3 to 6.
    Warm([](long r) { return r >= 3 && r <= 6 ? 150.0 : 4.2 + 0.01 * static_cast<double>(r); });
    vt.Delay = 0;
    ASSERT_EQ(RunVT(5), 1);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    // The four failed tries do not count as points: the full five are still recorded.
    ASSERT_EQ(curve.count, 5);
    for (std::uint16_t i = 0; i < curve.count; ++i)
        EXPECT_GT(curve.points[i].x, 0.0f) << i;
    // Readings 3..6 were the records of four tries; the display of a good
    // point reads once more, so each failed try costs one reading.
    EXPECT_EQ(Beeps(platform::BeepKind::Default), 4u);
}

struct EscapeCase {
    bool icT;
    int index;
    int curvesLeft;
    int pointsLeft;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) {
        *os << (c.icT ? "Ic(T)" : "V(T)") << " escape at " << c.index;
    }
};

// Runs the same check for both sweeps on either side of the five-point limit.
class EscapeDuringSweep : public TemperatureSweep,
                          public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeDuringSweep, FewerThanFivePointsAreNoCurve) {
    const EscapeCase& e = GetParam();
    vt.Delay = 0;
    EscapeAtPoint(e.index);
    // A run stopped by Escape still returns 1. The missing end beep is what tells it from a
    // completed one.
    ASSERT_EQ(e.icT ? RunIcT(20) : RunVT(20), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, e.curvesLeft);
    if (e.curvesLeft > 0) {
        EXPECT_EQ(CurveAt(picture, 0).count, e.pointsLeft);
    }
    EXPECT_EQ(Beeps(platform::BeepKind::Warning), 0u) << "a run stopped is not completed";
    // The picture gets its name even when too few points leave it without a curve.
    EXPECT_EQ(picture.info.graphName, e.icT ? "Ic(T) graph" : "V(T)");
}

// Escape at point 3 leaves points 0 to 2, three in number, and the curve is dropped. At point 5
// the points 0 to 4 are complete, exactly the five that are enough.
INSTANTIATE_TEST_SUITE_P(TemperatureSweeps, EscapeDuringSweep,
                         ::testing::Values(EscapeCase{true, 3, 0, 0}, EscapeCase{true, 5, 1, 5},
                                           EscapeCase{false, 3, 0, 0}, EscapeCase{false, 5, 1, 5}));

// An empty table gives no temperature, so point 0 is never finished and Escape is the way out of
// the loop.
TEST_F(TemperatureSweep, WithoutCalibrationEveryPointIsRepeatedUntilEscape) {
    thermometer.table.count = 0;
    for (bool icT : {true, false}) {
        SCOPED_TRACE(icT ? "Ic(T)" : "V(T)");
        // Both passes share one host, so the beeps of the first would otherwise be added to those
        // of the second.
        host.beeps.clear();
        EscapeAtPoint(7); // the seventh repetition of point 0
        ASSERT_EQ(icT ? RunIcT(10) : RunVT(10), 1);
        EXPECT_EQ(pictures.CurrentPicture.count, 0);
        // The dialog takes the first Escape query and tries 0 to 6 of point 0 pass the next seven,
        // with a beep for each. The following query ends the run.
        EXPECT_EQ(Beeps(platform::BeepKind::Default), 7u);
    }
}

TEST_F(TemperatureSweep, WithoutThermometerNothingIsMeasured) {
    daq.EditChannels().VirtualVoltages[kSensor].kind = daq::VoltageNotConnected;
    const char* text = "I don't know what are you going to measure,\nsince you didn't define any "
                       "voltage for\ntemperature sensoring\nChoose Options|Virtual Voltages from "
                       "menu\nto select one voltage as T-sensor";
    for (bool icT : {true, false}) {
        SCOPED_TRACE(icT ? "Ic(T)" : "V(T)");
        host.messages.clear();
        std::string display;
        host.dialogScripts.push_back([&display](fakes::FakeDialog& d) {
            d.Timer(kMeasureTimer);
            display = d.Text(ctl::Temperature);
            d.Click(platform::IdOk);
        });
        EXPECT_EQ(RunMeasurementDialog(context, kPointsTemplate,
                                       {icT ? &MeasureIcT : &MeasureVT, "T",
                                        &state.sweeps[icT ? kSweepIcT : kSweepVT], nullptr}),
                  0);
        EXPECT_EQ(display, "V not def");
        ASSERT_EQ(host.messages.size(), 1u) << "no warning before a measurement that cannot start";
        EXPECT_EQ(host.messages[0].text, text);
        EXPECT_EQ(host.messages[0].title, "Can not start measurements");
    }
}

TEST_F(TemperatureSweep, MissingChannelsAreNamedInOrder) {
    daq.EditChannels().VirtualVoltages[kJunction].kind = daq::VoltageNotConnected;
    fakes::FakeDialog* dialog = nullptr;
    platform::DialogProcedure none;
    const platform::DialogTemplate* tmpl = resources::FindDialogTemplate(kPointsTemplate);
    ASSERT_NE(tmpl, nullptr);
    fakes::FakeDialog d(*tmpl, none, host.NewWindow({}), &host);
    dialog = &d;
    EXPECT_EQ(MeasureVT(context, *dialog), 0);
    daq.EditChannels().VirtualCurrents[0].kind = daq::CurrentNotConnected;
    EXPECT_EQ(MeasureIcT(context, *dialog), 0);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text.rfind("I don't know what are you going to measure,\nsince all "
                                          "virtual voltages are disconnected.",
                                          0),
              0u);
    EXPECT_EQ(host.messages[1].text.rfind("No Sweep/Define_Ic virtual current found!", 0), 0u);
}

// A completed run of zero points keeps its curve, although it has fewer than five points: the
// curve for the junction is there and is empty.
TEST_F(TemperatureSweep, NoPointsGiveEmptyCurvesAndTheEndBeep) {
    platform::DialogProcedure none;
    fakes::FakeDialog d(*resources::FindDialogTemplate(kPointsTemplate), none, host.NewWindow({}),
                        &host);
    // No dialog entry sets the count here because Run is bypassed, so the test sets it itself.
    state.PointCount = 0;
    EXPECT_EQ(MeasureVT(context, d), 1);
    EXPECT_EQ(pictures.CurrentPicture.count, 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 0);
    EXPECT_EQ(Beeps(platform::BeepKind::Warning), 1u);
}

// The literals repeat the defaults, control numbers, key names and upper limits on purpose: a
// renamed key or a changed limit in the table fails here.
TEST(VTOptions, TheTableBindsTheTwoKeysOfItsSection) {
    VTSettings s;
    EXPECT_EQ(s.Delay, 100);
    EXPECT_FLOAT_EQ(s.DeltaT, 0.1f);
    const SettingTable t = MakeVTOptionsTable(s);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].control, 1244);
    EXPECT_EQ(t.rows[0].section, "Measure:V(T)");
    EXPECT_EQ(t.rows[0].key, "V(T)_Delay");
    EXPECT_EQ(CellUnsigned(t.rows[0].high), 10000);
    EXPECT_EQ(t.rows[1].control, 1165);
    EXPECT_EQ(t.rows[1].key, "V(T)_DeltaT");
    EXPECT_EQ(t.rows[1].type, SettingType::Real);
    EXPECT_FLOAT_EQ(CellReal(t.rows[1].high), 1000.0f);
}

} // namespace
} // namespace quorbit::measure
