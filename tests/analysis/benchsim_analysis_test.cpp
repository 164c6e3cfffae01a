// The analysis of what the measurement procedures record from Benchsim's
// junction, whose model is known exactly (in its 12-bit units, each read
// with a noise draw of -5..4): the junction switches when |I| passes
// Ic(h) = 1500 |sin(0.01 h) / (0.01 h)| + 60 (1560 at h = 0), the ohmic
// branch is V = I, below |I| = 200 the junction runs on the quasiparticle
// branch until it retraps below |I| = 50. With 1 kOhm behind the 16-bit DAC
// and the 16-bit ADC a unit of current is 4.8828 uA and a unit of voltage
// 4.8828 mV, so the ohmic branch is 1000 Ohm and the Fraunhofer period
// 100 pi units of field current.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/analysis_report.h"
#include "measure/critical_current.h"
#include "measure/ich_settings.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"

namespace quorbit::analysis {
namespace {

using measure::testing::JunctionReading;

constexpr double kAmpsPerUnit = 16.0 / 3276.8 / 1000.0;
constexpr double kOhms = 1000.0;

class BenchsimAnalysis : public measure::testing::BenchsimMeasure {
protected:
    int Run(measure::MeasurementProcedure procedure, int sweep, const char* title) {
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return measure::RunMeasurementDialog(context, measure::kIvTemplate,
                                             {procedure, title, &state.sweeps[sweep], nullptr});
    }
};

TEST_F(BenchsimAnalysis, TwoWayIvGivesTheSimulatedCurrentsAndResistance) {
    daq.EditChannels().VirtualVoltages[1].kind = daq::VoltageNotConnected;
    // -2000 .. 2000 units and back in steps of 4.
    state.sweeps[measure::kSweepIv] = {JunctionReading(-2000), JunctionReading(2000), 16 * 4, 1,
                                       &daq::FindDefineIcCurrent};
    ASSERT_EQ(Run(&measure::MeasureIVC, measure::kSweepIv, "I-V Characteristics"), 1);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, 2002);

    // The noise of a reading is at most 5 units: the bench compares the
    // noisy current with its thresholds.
    const double noise = 5 * kAmpsPerUnit;
    for (const auto criterion : {SwitchCriterion::VoltageThreshold, SwitchCriterion::MaxDvDi,
                                 SwitchCriterion::JumpFraction}) {
        SCOPED_TRACE(static_cast<int>(criterion));
        IvOptions options;
        options.criterion = criterion;
        options.threshold = 0.1; // 20 units: above the noise, below the quasiparticle branch
        const IvResult r = AnalyseIv(curve, options);
        ASSERT_EQ(r.failure, "");
        ASSERT_TRUE(r.icPlus && r.icMinus && r.irPlus && r.irMinus);
        EXPECT_NEAR(r.icPlus->value, 1560 * kAmpsPerUnit, r.icPlus->error + noise);
        EXPECT_NEAR(r.icMinus->value, -1560 * kAmpsPerUnit, r.icMinus->error + noise);
        EXPECT_NEAR(r.irPlus->value, 50 * kAmpsPerUnit, r.irPlus->error + noise);
        EXPECT_NEAR(r.irMinus->value, -50 * kAmpsPerUnit, r.irMinus->error + noise);
        EXPECT_NEAR(r.icPlus->error, 2 * kAmpsPerUnit, 1e-9) << "half of a 4-unit step";
        ASSERT_TRUE(r.rn.has_value());
        EXPECT_GT(r.rn->error, 0);
        // A standard error bounds the true value two times in three; this
        // sweep's Rn lies 1.4 of them (0.1 %) from the model's 1000 Ohm.
        EXPECT_NEAR(r.rn->value, kOhms, 2 * r.rn->error);
        EXPECT_LT(r.rn->error, 1.0);
        ASSERT_TRUE(r.excessCurrent.has_value());
        EXPECT_NEAR(r.excessCurrent->value, 0, 3 * r.excessCurrent->error + 1e-9);
    }
}

TEST_F(BenchsimAnalysis, IcHGivesTheSimulatedFraunhoferPattern) {
    BindCoil();
    measure::IcHSettings icH;
    icH.ZeroStep = 1;
    icH.BackwardStep = 512;
    icH.ForwardStep = 16;
    icH.Criterion = 0.1f;
    context.icH = &icH;
    const int step = 4;
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "forth and back" : "one direction");
        daq::SetCurrentRaw(daq, 0, JunctionReading(10));
        state.sweeps[measure::kSweepIcH] = {JunctionReading(-1000), JunctionReading(1000),
                                            16 * step, static_cast<std::int16_t>(both ? 1 : 0),
                                            &daq::FindSweep2Current};
        ASSERT_EQ(Run(&measure::MeasureIcH, measure::kSweepIcH, "Ic(H)"), 1);
        const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
        ASSERT_EQ(curve.count, both ? 1001 : 501);

        FraunhoferOptions options;
        options.fieldCalibration = 1e-3;
        const FraunhoferResult r = AnalyseFraunhofer(curve, options);
        ASSERT_EQ(r.failure, "");
        ASSERT_TRUE(r.fit.has_value()) << r.fitFailure;
        const double period = 100 * std::numbers::pi * kAmpsPerUnit;
        EXPECT_NEAR(r.fit->ic0.value, 1500 * kAmpsPerUnit, 0.01 * 1500 * kAmpsPerUnit);
        EXPECT_NEAR(r.fit->period.value, period, 0.01 * period);
        // The background of 60 units is what the pattern shows at its
        // minima. The fit puts it some 10 units lower: each comparison of
        // the search reads the field anew, so on the steep flanks the
        // junction switches at the lowest Ic(h + noise) of many tries and
        // the measured flanks lie below the formula; the fit's background
        // takes up part of that.
        EXPECT_NEAR(r.fit->background.value, 60 * kAmpsPerUnit, 15 * kAmpsPerUnit);
        EXPECT_NEAR(r.fit->offset.value, 0, step * kAmpsPerUnit);
        EXPECT_NEAR(r.offsetFromMinima.value, 0, step * kAmpsPerUnit);
        // Minima at k x 314.16 units, k = -3 .. 3 but 0.
        ASSERT_EQ(r.minima.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const int k = i < 3 ? static_cast<int>(i) - 3 : static_cast<int>(i) - 2;
            EXPECT_NEAR(r.minima[i], k * period, 2 * step * kAmpsPerUnit) << k;
        }
        for (const double m : r.minima) {
            std::uint16_t nearest = 0;
            for (std::uint16_t i = 0; i < curve.count; ++i)
                if (std::fabs(curve.points[i].x - m) < std::fabs(curve.points[nearest].x - m))
                    nearest = i;
            EXPECT_NEAR(curve.points[nearest].y, 60 * kAmpsPerUnit, 7 * kAmpsPerUnit) << m;
        }
        ASSERT_TRUE(r.effectiveArea.has_value());
        EXPECT_NEAR(r.effectiveArea->value, kFluxQuantum / (period * 1e-3),
                    0.01 * kFluxQuantum / (period * 1e-3));
        EXPECT_LT(r.asymmetry, 0.02);
    }
}

} // namespace
} // namespace quorbit::analysis
