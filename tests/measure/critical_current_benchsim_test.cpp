// Ic(H) and Imax(H) on the simulated junction: the bias on device 3 DAC
// channel 0, the field coil on channel 1, the junction voltage on ADC
// channel 1. The simulator's junction switches when |I| exceeds
//   Ic(h) = 1500 |sin(0.01 h) / (0.01 h)| + 60   (1560 at h = 0),
// h and I in its 12-bit units (16 readings of the 16-bit DAC each), each
// read with a noise draw of -5..4 units; so the measured pattern is the
// Fraunhofer pattern of the junction, within the noise and the search step.
#include "measure/critical_current.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "measure/ich_settings.h"
#include "measure/journal.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"
#include "resources/dialog_templates.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;

double SimulatedCriticalCurrent(int field) {
    if (field == 0)
        return 1560.0;
    const double x = 0.01 * field;
    return 1500.0 * std::fabs(std::sin(x) / x) + 60.0;
}

// The unit of the simulator a bias or field in amperes stands for, converted
// back the way the program converted the DAC reading (1 kOhm, 3276.8
// readings per volt) and cut like the simulator's register.
int Units(double amps) {
    const double reading = amps * 1000.0 * 3276.8;
    return static_cast<int>(std::lround(reading)) / 16;
}

struct Polarity {
    const char* what;
    std::int16_t biasKind;
    friend void PrintTo(const Polarity& c, std::ostream* os) { *os << c.what; }
};

class BenchsimCriticalCurrent : public testing::BenchsimMeasure,
                                public ::testing::WithParamInterface<Polarity> {
protected:
    BenchsimCriticalCurrent() {
        BindCoil();
        daq.EditChannels().VirtualCurrents[0].comment.Assign("Bias");
        // Settings under which a whole sweep holds on the simulator: a fine
        // reset step, long jumps back, one unit per step upward.
        icH.ZeroStep = 1;
        icH.BackwardStep = 512;
        icH.ForwardStep = 16;
        icH.Criterion = 0.1f;
        context.icH = &icH;
    }

    void SetField(int from, int to, int step, bool twoDirections) {
        state.sweeps[kSweepIcH] = {
            JunctionReading(from), JunctionReading(to), static_cast<std::uint16_t>(16 * step),
            static_cast<std::int16_t>(twoDirections ? 1 : 0), &daq::FindSweep2Current};
    }

    int Run(MeasurementProcedure procedure) {
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(context, kIvTemplate,
                                    {procedure, "Ic(H)", &state.sweeps[kSweepIcH], nullptr});
    }

    IcHSettings icH;
};

TEST_P(BenchsimCriticalCurrent, IcHDrawsTheFraunhoferPattern) {
    daq.EditChannels().VirtualCurrents[0].kind = GetParam().biasKind;
    const double sign = GetParam().biasKind == daq::CurrentDefineIcPlus ? 1.0 : -1.0;
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "two directions" : "one direction");
        host.messages.clear();
        daq::SetCurrentRaw(daq, 0, JunctionReading(10));
        daq::SetCurrentRaw(daq, 1, JunctionReading(-700));
        SetField(-628, 628, 4, both);
        ASSERT_EQ(Run(&MeasureIcH), 1);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;

        const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
        ASSERT_EQ(curve.count, both ? 629 : 315);
        EXPECT_EQ(curve.name, "Bias");
        std::vector<int> ic(curve.count);
        for (std::uint16_t i = 0; i < curve.count; ++i) {
            const int field = i < 315 ? -628 + 4 * i : 628 - 4 * (i - 314);
            ASSERT_EQ(Units(curve.points[i].x), field) << i;
            // The simulator compares the noisy bias with the critical current
            // at the noisy field: the found bias lies within the range of the
            // formula over the field noise, widened by the bias noise, one
            // search step and the register's cut.
            double low = 1e9, high = 0;
            for (int n = -5; n <= 4; ++n) {
                low = std::min(low, SimulatedCriticalCurrent(field + n));
                high = std::max(high, SimulatedCriticalCurrent(field + n));
            }
            ic[i] = Units(sign * curve.points[i].y);
            EXPECT_GE(ic[i], low - 5 - 2) << "field " << field;
            EXPECT_LE(ic[i], high + 5 + 1) << "field " << field;
        }
        // The central maximum, the first minima and the side lobes.
        const auto at = [&](int field) { return ic[static_cast<std::size_t>((field + 628) / 4)]; };
        EXPECT_NEAR(at(0), 1560, 10);
        EXPECT_NEAR(at(-314), 60, 10);
        EXPECT_NEAR(at(314), 60, 10);
        for (const int side : {-1, 1}) {
            // The first side lobe, between the minima at 314 and 628, peaks
            // near 449 (tan x = x) at about a quarter of the central maximum.
            EXPECT_NEAR(at(side * 448), 386, 15);
            EXPECT_NEAR(at(side * 628), 60, 10);
            for (int h = 320; h < 624; h += 4)
                EXPECT_LE(at(side * h), 386 + 10) << side * h;
        }
        EXPECT_EQ(daq.CurrentReadings[0], JunctionReading(10));
        EXPECT_EQ(daq.CurrentReadings[1], JunctionReading(-700));
    }
}

TEST_P(BenchsimCriticalCurrent, ImaxHSeesNoStepWhereTheJunctionJumpsToTheOhmicBranch) {
    daq.EditChannels().VirtualCurrents[0].kind = GetParam().biasKind;
    const double sign = GetParam().biasKind == daq::CurrentDefineIcPlus ? 1.0 : -1.0;
    // The "step" is put at the quasiparticle branch (about 100 units, 0.5 V);
    // climbing from zero voltage the junction jumps straight to the ohmic
    // branch, several volts, so no field point finds the sample on it. A
    // negative bias turns both levels below zero.
    icH.StepVoltage = static_cast<float>(sign * 0.5);
    icH.ResetVoltage = static_cast<float>(sign * 0.05);
    SetField(-150, 150, 10, true);
    ASSERT_EQ(Run(&MeasureIcHForStep), 1);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front().text;
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, 62);
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const int field = i < 31 ? -150 + 10 * i : 150 - 10 * (i - 31);
        EXPECT_EQ(Units(curve.points[i].x), field) << i;
        EXPECT_EQ(curve.points[i].y, 0.0f) << "field " << field;
    }
}

// Every field point goes into the journal as it is recorded, so a crash
// keeps the pattern measured so far.
TEST_P(BenchsimCriticalCurrent, IcHJournalsEveryPoint) {
    daq.EditChannels().VirtualCurrents[0].kind = GetParam().biasKind;
    char pattern[] = "/tmp/quorbit-ich-journal-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    MeasurementJournal journal;
    journal.SetPath(folder + "/kyn.journal");
    context.journal = &journal;
    SetField(-100, 100, 20, false);
    state.sweeps[kWorkingSweep1] = state.sweeps[kSweepIcH];
    state.PointCount = 11;
    ASSERT_TRUE(journal.Begin(pictures.CurrentPicture, daq, host.TickCount()));
    platform::DialogProcedure nothing;
    fakes::FakeDialog dialog{*resources::FindDialogTemplate(kIvTemplate), nothing,
                             host.NewWindow({0, 0, 100, 100}), &host};
    ASSERT_EQ(MeasureIcH(context, dialog), 1);
    journal.Flush(pictures.CurrentPicture);

    RecoveredMeasurement recovered;
    ASSERT_TRUE(ReadJournal(journal.path(), recovered));
    const Curve& measured = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(measured.count, 11);
    ASSERT_EQ(recovered.picture.count, 1);
    const Curve& kept = recovered.picture.curves[0];
    ASSERT_EQ(kept.count, measured.count);
    for (std::uint16_t i = 0; i < kept.count; ++i) {
        EXPECT_EQ(kept.points[i].x, measured.points[i].x) << i;
        EXPECT_EQ(kept.points[i].y, measured.points[i].y) << i;
    }
    journal.End();
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Bias, BenchsimCriticalCurrent,
                         ::testing::Values(Polarity{"Positive", daq::CurrentDefineIcPlus},
                                           Polarity{"Negative", daq::CurrentDefineIcMinus}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace quorbit::measure
