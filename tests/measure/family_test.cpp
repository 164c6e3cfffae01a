// The I-V family on the simulated junction: the field coil (output 1 of the
// junction's board) is the Sweep 2 current, and the critical current falls
// as the field rises.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"
#include "resources/dialog_templates.h"
#include "shell/unit_prefix.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;
using testing::kVoltsPerUnit;

class IvFamily : public testing::BenchsimMeasure {
protected:
    IvFamily() {
        BindCoil();
        // Current 0 .. 2000 units in steps of 40; field 0, 100, 200 units.
        state.sweeps[kSweepIv] = {JunctionReading(0), JunctionReading(2000), 16 * 40, 0,
                                  &daq::FindDefineIcCurrent};
        state.sweeps[kSweepFamily] = {JunctionReading(0), JunctionReading(200), 16 * 100, 0,
                                      &daq::FindSweep2Current};
    }
    int Run(std::function<void(fakes::FakeDialog&)> before = {}) {
        host.dialogScripts.push_back([before](fakes::FakeDialog& d) {
            if (before)
                before(d);
            d.Click(platform::IdOk);
        });
        return RunMeasurementDialog(
            context, kFamilyTemplate,
            {&MeasureIVF, "IVF", &state.sweeps[kSweepIv], &state.sweeps[kSweepFamily]});
    }
    static double Amps(int units) { return 16.0 * units / 3276.8 / 1000.0; }
};

TEST_F(IvFamily, OneCurvePerFieldWithTheCriticalCurrentOfThatField) {
    const auto before = daq.CurrentReadings;
    ASSERT_EQ(Run([&](fakes::FakeDialog& d) {
                  EXPECT_EQ(d.Text(ctl::Curves), "3");
                  EXPECT_EQ(d.Text(ctl::Points), "51");
                  // 51 points x 8 bytes + 158, three curves of one voltmeter.
                  EXPECT_EQ(d.Text(ctl::Memory).substr(0, 8), "Memory: ");
                  EXPECT_NE(d.Text(ctl::Memory).find("1.698"), std::string::npos)
                      << d.Text(ctl::Memory);
              }),
              1);
    const CurveSet& picture = pictures.CurrentPicture;
    // An assertion rather than an expectation, because the loop below indexes three curves.
    ASSERT_EQ(picture.count, 3);
    EXPECT_EQ(picture.info.graphName, "IVF");
    // Critical currents at field 0, 100 and 200: 1560, 1322 and 742 units.
    const int lastZero[] = {1520, 1280, 680};
    // Samples between the two limits are left unchecked, as the switch happens there. For the
    // field of 200 units the critical current is 742, so 680 must still read zero, 800 must be
    // ohmic, and 720 and 760 may be either.
    const int firstOhmic[] = {1600, 1360, 800};
    for (std::uint16_t c = 0; c < 3; ++c) {
        const Curve& curve = CurveAt(picture, c);
        SCOPED_TRACE(::testing::Message() << "field step " << c);
        // The tolerance is about 4 units, far less than the 100 units between field steps, so a
        // curve with its neighbour's field would fail.
        EXPECT_NEAR(curve.parameter, Amps(100 * c), 2e-5);
        EXPECT_EQ(curve.name.view().substr(0, 4), "V_0(");
        ASSERT_EQ(curve.count, 51);
        for (std::uint16_t i = 1; i < curve.count; ++i) {
            const int units = 40 * i;
            EXPECT_NEAR(curve.points[i].x, Amps(units), 1e-6);
            if (units <= lastZero[c]) {
                EXPECT_NEAR(curve.points[i].y, 0.0, 6 * kVoltsPerUnit) << units;
            } else if (units >= firstOhmic[c]) {
                EXPECT_NEAR(curve.points[i].y, units * kVoltsPerUnit, 11 * kVoltsPerUnit) << units;
            }
        }
    }
    // Both swept currents must return to their readings from before the run, the coil as well as
    // the junction current.
    EXPECT_EQ(daq.CurrentReadings[0], before[0]);
    EXPECT_EQ(daq.CurrentReadings[1], before[1]);
    EXPECT_EQ(state.CurveCount, 3);
    EXPECT_EQ(state.PointCount, 51);
}

// Three field steps each way give 6 curves, and 51 currents each way give 102 points in each. The
// way back begins at the stop itself, hence 200 twice in a row.
TEST_F(IvFamily, TwoDirectionsOfBothSweepsMeasureTheTurningFieldTwice) {
    state.sweeps[kSweepIv].twoDirections = 1;
    state.sweeps[kSweepFamily].twoDirections = 1;
    ASSERT_EQ(Run(), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 6);
    const int fields[] = {0, 100, 200, 200, 100, 0};
    for (std::uint16_t c = 0; c < 6; ++c) {
        EXPECT_EQ(CurveAt(picture, c).count, 102) << c;
        EXPECT_NEAR(CurveAt(picture, c).parameter, Amps(fields[c]), 2e-5) << c;
    }
    // These two count the steps of one direction only, so they stay at 3 and 51 although the
    // picture holds twice as many.
    EXPECT_EQ(state.CurveCount, 3);
    EXPECT_EQ(state.PointCount, 51);
}

// The parameter tells whether Sweep 2 also runs back: false gives 3 curves, true gives 6.
class IvFamilyLinear : public IvFamily, public ::testing::WithParamInterface<bool> {};

// With the Sweep 2 current assumed linear, every curve takes the assumed
// level; the forward curves keep the names of their measured levels, the
// curves of the way back are named after the assumed ones.
TEST_P(IvFamilyLinear, LevelsAreAssumedAndOnlyTheWayBackIsRenamed) {
    const bool both = GetParam();
    options.delays.CurrentMesureMethod = 1;
    state.sweeps[kSweepFamily].twoDirections = both ? 1 : 0;
    ASSERT_EQ(Run(), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, both ? 6 : 3);
    const auto name = [](double amps) {
        return "V_0(" + FormatWithUnitPrefix(static_cast<float>(amps), "A") + ")";
    };
    // From step 1 on: a zero current is measured as a tiny negative one.
    for (std::uint16_t L = 1; L < 3; ++L) {
        SCOPED_TRACE(::testing::Message() << "curve step " << L);
        // Measured at 0, 100 and 200 units; assumed (end - start) / 3 apart.
        const double measured = Amps(100 * L), assumed = Amps(200) / 3 * L;
        // The span is divided by the number of steps, not by the intervals between them. At step 2
        // the assumed level is therefore 133.3 units, while the coil really stands at 200.
        const Curve& forward = CurveAt(picture, L);
        EXPECT_NEAR(forward.parameter, assumed, 1e-9);
        EXPECT_EQ(forward.name, name(measured));
        if (both) {
            // The way back mirrors the way there: with six curves, step 1 returns at index 4 and
            // step 2 at index 3.
            const Curve& back = CurveAt(picture, static_cast<std::uint16_t>(5 - L));
            EXPECT_NEAR(back.parameter, assumed, 1e-9);
            EXPECT_EQ(back.name, name(assumed));
        }
    }
    // Were both levels to format to the same text, the name checks above would pass whichever
    // level was used. Here they are about 488 and 326 microamperes.
    EXPECT_NE(name(Amps(100)), name(Amps(200) / 3)) << "the case tells the two apart";
}

INSTANTIATE_TEST_SUITE_P(Sweep2Directions, IvFamilyLinear, ::testing::Bool());

// Both currents go back to the readings they had before the run, which are
// neither the sweeps' starts nor the boards' zeros.
TEST_F(IvFamily, CurrentsGoBackToTheRememberedReadings) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "complete");
        daq::SetCurrentRaw(daq, 0, JunctionReading(500));
        daq::SetCurrentRaw(daq, 1, JunctionReading(-50));
        // One clearing query, the 51 points of the first curve, then index 20 of the second: two
        // curves remain. With -1 Escape never comes.
        host.escapeAfterQueries = escape ? 1 + 51 + 20 : -1;
        ASSERT_EQ(Run(), 1);
        EXPECT_EQ(pictures.CurrentPicture.count, escape ? 2 : 3);
        EXPECT_EQ(daq.CurrentReadings[0], JunctionReading(500));
        EXPECT_EQ(daq.CurrentReadings[1], JunctionReading(-50));
    }
}

// Here Escape comes at index 2 of the third curve. A curve stopped that early is removed whole, so
// the picture keeps just the two finished ones.
TEST_F(IvFamily, EscapeDropsTheUnfinishedCurveStep) {
    // The clearing query, two whole curves of 51 points, then 3 points.
    host.escapeAfterQueries = 1 + 2 * 51 + 2;
    ASSERT_EQ(Run(), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 2);
    EXPECT_EQ(CurveAt(picture, 0).count, 51);
    EXPECT_EQ(CurveAt(picture, 1).count, 51);
}

// At index 7 the curve is long enough to stay. The point at which Escape was noticed is not kept,
// which leaves indexes 0 to 6, seven points.
TEST_F(IvFamily, EscapeLateInACurveKeepsItsPointsBefore) {
    host.escapeAfterQueries = 1 + 51 + 7; // point index 7 of the second curve
    ASSERT_EQ(Run(), 1);
    const CurveSet& picture = pictures.CurrentPicture;
    ASSERT_EQ(picture.count, 2);
    EXPECT_EQ(CurveAt(picture, 0).count, 51);
    EXPECT_EQ(CurveAt(picture, 1).count, 7);
}

TEST_F(IvFamily, MissingSweep2CurrentIsReported) {
    daq.EditChannels().VirtualCurrents[1].kind = daq::CurrentConstant;
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.substr(0, 33), "No Sweep2 virtual current found!\n");
    EXPECT_EQ(pictures.CurrentPicture.count, 0);
}

// The question comes before the first curve too, so three field steps ask three times, not twice.
TEST_F(IvFamily, StopAfterEachCurveAsksBeforeEveryCurve) {
    options.delays.StopAfterEachCurve = 1;
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(host.messages.size(), 3u);
    for (const auto& m : host.messages) {
        EXPECT_EQ(m.text, "Next curve?");
        EXPECT_EQ(m.title, "Delay");
    }
}

TEST_F(IvFamily, NumberOfPointsTemplateTakesAtLeastOnePoint) {
    host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(ctl::NumberOfPoints), "256");
        // The limit acts while typing: 0 becomes 1 in the control and in the state at once,
        // without waiting for OK.
        d.Type(ctl::NumberOfPoints, "0");
        EXPECT_EQ(d.Text(ctl::NumberOfPoints), "1");
        EXPECT_EQ(state.PointCount, 1);
        d.Type(ctl::NumberOfPoints, "40");
        d.Click(platform::IdCancel);
    });
    // Cancel gives 0 and nothing is measured, yet the count typed before it stays in the stored
    // sweep, as the checks below show.
    EXPECT_EQ(RunMeasurementDialog(context, kPointsTemplate,
                                   {&MeasureIVC, "Ic(T)", &state.sweeps[kSweepIcT], nullptr}),
              0);
    // A plain count is kept as the sweep 0 .. count.
    EXPECT_EQ(state.sweeps[kSweepIcT].start, 0);
    EXPECT_EQ(state.sweeps[kSweepIcT].stop, 40);
    EXPECT_EQ(state.sweeps[kSweepIcT].step, 1);
}

// Every control the dialog addresses exists once in its templates, inside
// the dialog's area.
TEST(MeasureTemplates, HoldTheirControlsOnceAndInside) {
    for (int number : {kIvTemplate, kFamilyTemplate, kPointsTemplate}) {
        SCOPED_TRACE(number);
        const platform::DialogTemplate* t = resources::FindDialogTemplate(number);
        // Stops the test here, since the template is dereferenced from the next line on.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->caption, "Measurements -- ");
        std::set<int> ids;
        for (const auto& c : t->controls) {
            // insert() reports false for an id already in the set, which is how a duplicate shows
            // up.
            EXPECT_TRUE(ids.insert(c.id).second) << "control " << c.id << " twice";
            EXPECT_LE(c.x + c.cx, t->cx) << c.id;
            EXPECT_LE(c.y + c.cy, t->cy) << c.id;
        }
        // Ids that all three templates must hold; those needed by the family dialog alone follow
        // after the loop.
        for (int id : {1, 2, 1034, 1035, 1234, 3200, 3203, 3400, 3403, 900, 903, 3600, 3603, 950,
                       953, 1178, 1179})
            EXPECT_EQ(ids.count(id), 1u) << id;
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(t->Find(3600 + r)->className, "Indicator");
    }
    const auto* family = resources::FindDialogTemplate(kFamilyTemplate);
    for (int id : {1236, 1238, 1036, 1235, 1242, 1240, 1241, 1237, 1039, 1038, 1040, 1226,
                   1041, 1042, 1043, 1138, 1076, 1140, 206,  1044, 1045, 1046, 1195})
        EXPECT_NE(family->Find(id), nullptr) << id;
    // The points template takes a plain count, so this control of the family dialog must be absent
    // from it.
    EXPECT_EQ(resources::FindDialogTemplate(kPointsTemplate)->Find(1039), nullptr);
}

// While the family is measured the picture already carries its graph name
// and units, and each curve its level's name, not those of the picture
// before it.
TEST_F(IvFamily, ThePicturesNamesAreThereWhileItIsMeasured) {
    CurveSet& picture = pictures.CurrentPicture;
    ASSERT_GE(ResizeCurveSet(picture, 1), 0);
    picture.info.graphName.Assign("Ic(H) graph");
    picture.info.yUnit.Assign("A");
    picture.curves[0].name.Assign("bias");
    testing::PictureSeen::Watch(driverTable, picture, 200);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(testing::PictureSeen::graph, "IVF");
    EXPECT_EQ(testing::PictureSeen::xUnit, "A");
    EXPECT_EQ(testing::PictureSeen::yUnit, "V");
    EXPECT_EQ(testing::PictureSeen::firstName.rfind("V_0(", 0), 0u)
        << testing::PictureSeen::firstName;
}

} // namespace
} // namespace quorbit::measure
