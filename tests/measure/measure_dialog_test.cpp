// The measurement dialog over the fake window system, with Benchsim behind
// the current and voltage rows.
#include "measure/measure_dialog.h"

#include <gtest/gtest.h>

#include <ostream>

#include "curves/test_allocator.h"
#include "curves/undo.h"
#include "measure_fixture.h"

namespace quorbit::measure {
namespace {

// Counts its runs and gives a result of its own, so that a test sees
// whether "Do It" reached it.
int CountingProcedure(MeasureContext& c, platform::Dialog&) {
    ++c.state.CurveCount;
    return 5;
}

class MeasureDialogTest : public testing::BenchsimMeasure {
protected:
    using Script = std::function<void(fakes::FakeDialog&)>;
    int Run(Script script, MeasurementProcedure procedure = &CountingProcedure) {
        host.dialogScripts.push_back(std::move(script));
        state.CurveCount = 0;
        return RunMeasurementDialog(
            context, kIvTemplate,
            {procedure, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    }
    SweepRange& Working() { return state.sweeps[kWorkingSweep1]; }
};

TEST_F(MeasureDialogTest, OpensOverTheStoredSweepWithLiveRows) {
    daq.VoltageZeros[0] = {0.0, 0};
    const int result = Run([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Caption(), "Measurements -- I-V Characteristics");
        EXPECT_EQ(d.Text(ctl::Step1), "128"); // 16-bit board: a reading is a sweep unit
        EXPECT_EQ(d.Text(ctl::Points), "512");
        EXPECT_EQ(state.PointCount, 512);
        ASSERT_EQ(d.Timers().count(kMeasureTimer), 1u);
        EXPECT_EQ(d.Timers().at(kMeasureTimer), kMeasureTimerPeriod);
        EXPECT_EQ(d.Text(ctl::CurrentLabel + 1), "1");
        EXPECT_FALSE(d.Text(ctl::CurrentValue).empty()) << "a connected current shows its value";
        EXPECT_EQ(d.Text(ctl::CurrentValue + 2), "") << "a disconnected one shows nothing";
        EXPECT_NE(d.Text(ctl::VoltageIndicator).find('V'), std::string::npos);
        EXPECT_EQ(d.Text(ctl::VoltageIndicator + 3), "");
        EXPECT_EQ(state.indicators[0].barColour, 0xFF0000u);
        EXPECT_EQ(state.indicators[1].textColour, 0xFF7FFFu);
        EXPECT_EQ(state.indicators[0].maximum, 65535);
        int lo = 0, hi = 0;
        d.GetScrollRange(ctl::CurrentRowsScroll, lo, hi);
        EXPECT_EQ(hi, 28);
        d.GetScrollRange(ctl::CurrentScroll, lo, hi);
        EXPECT_EQ(hi, 16383); // 65536 readings shown in steps of 4
        d.Click(platform::IdCancel);
        EXPECT_TRUE(d.Timers().empty()) << "the timer ends with the dialog";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state.CurveCount, 0) << "Cancel runs nothing";
}

struct StepCase {
    const char* typed;
    const char* fieldAfter;
    std::uint16_t step; // sweep units
    bool flagged;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }
};

class StepField : public MeasureDialogTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepField, TakesOnlyAUsableStep) {
    const StepCase c = GetParam();
    Run([&](fakes::FakeDialog& d) {
        host.beeps.clear();
        d.Type(ctl::Step1, c.typed);
        EXPECT_EQ(d.Text(ctl::Step1), c.fieldAfter);
        EXPECT_EQ(Working().step, c.step);
        if (c.flagged) {
            ASSERT_EQ(host.beeps.size(), 1u);
            EXPECT_EQ(host.beeps[0], platform::BeepKind::Error);
            EXPECT_EQ(d.FocusedControl(), ctl::Step1);
            int start = 0, end = 0;
            d.GetSelection(ctl::Step1, start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, static_cast<int>(std::string(c.typed).size()));
        } else {
            EXPECT_TRUE(host.beeps.empty());
            EXPECT_EQ(state.PointCount, 65535 / c.step + 1);
        }
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(state.sweeps[kSweepIv].step, c.step) << "Cancel keeps the edited sweep";
}

INSTANTIATE_TEST_SUITE_P(Entries, StepField,
                         ::testing::Values(StepCase{"256", "256", 256, false},
                                           // One reading, then raised until the points fit.
                                           StepCase{"0", "2", 2, false},
                                           StepCase{"40000", "2", 2, false},
                                           StepCase{"32768", "32768", 32768, false},
                                           StepCase{"12x", "12x", 128, true},
                                           StepCase{"", "", 128, true}));

TEST_F(MeasureDialogTest, TwoDirectionsRaiseTheStepUntilThePointsFit) {
    state.sweeps[kSweepIv].step = 1;
    Run([&](fakes::FakeDialog& d) {
        d.Click(ctl::TwoDirections1);
        EXPECT_EQ(Working().step, 3);
        EXPECT_EQ(d.Text(ctl::Step1), "3");
        EXPECT_EQ(state.PointCount, 21846);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, SweepButtonsMoveTheEnds) {
    Run([&](fakes::FakeDialog& d) {
        d.Click(ctl::Symmetric1);
        EXPECT_EQ(Working().stop, 65535);
        EXPECT_EQ(d.CheckState(ctl::SetStop1), 0) << "symmetric with start 0";
        EXPECT_FALSE(d.IsEnabled(ctl::SetStop1));
        d.Click(ctl::Symmetric1);

        // "set start" takes the present setting of the swept current.
        daq::SetCurrent(daq, 0, 40000);
        d.Click(ctl::SetStart1);
        EXPECT_EQ(Working().start, 40000);
        EXPECT_EQ(d.Text(ctl::Points), "200");
        d.Click(ctl::Exchange1);
        EXPECT_EQ(Working().start, 65535);
        EXPECT_EQ(Working().stop, 40000);
        EXPECT_EQ(d.CheckState(ctl::SetStart1), 1);
        EXPECT_EQ(d.CheckState(ctl::SetStop1), 1);
        EXPECT_EQ(d.Text(ctl::Points), "200") << "Exchange keeps the count";
        EXPECT_EQ(state.PointCount, 200);

        d.Click(ctl::GoStop1);
        EXPECT_EQ(daq.CurrentReadings[0], 40000);
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), 10000);
        d.Click(ctl::Reset1);
        EXPECT_EQ(Working().start, 0);
        EXPECT_EQ(Working().stop, 65535);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, CurrentRowScrollBarMovesItsCurrent) {
    Run([&](fakes::FakeDialog& d) {
        const int pos = d.ScrollPos(ctl::CurrentScroll);
        d.Scroll(ctl::CurrentScroll, platform::scroll::PageDown);
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), pos + 8);
        EXPECT_EQ(daq.CurrentReadings[0], (pos + 8) * 4);
        d.Scroll(ctl::CurrentScroll, platform::scroll::Bottom);
        host.beeps.clear();
        d.Scroll(ctl::CurrentScroll, platform::scroll::LineUp);
        EXPECT_EQ(host.beeps.size(), 1u) << "already at the limit";
        EXPECT_EQ(daq.CurrentReadings[0], 0);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, AutoZeroStoresTheZeroOfEachVoltmeter) {
    daq::SetCurrent(daq, 0, testing::JunctionReading(1900)); // ohmic: a large voltage
    const std::uint16_t set = daq.CurrentReadings[0];
    Run([&](fakes::FakeDialog& d) {
        d.Click(ctl::AutoZero);
        // The zeros are taken with every current at mid-scale: the junction at 0 V.
        EXPECT_NEAR(daq.VoltageZeros[0].volts, 0.0, 0.01);
        EXPECT_EQ(daq.CurrentReadings[0], set) << "the currents go back";
        EXPECT_TRUE(state.autoZero);
        daq.VoltageZeros[0].volts = 1.0;
        d.Click(ctl::AutoZero);
        EXPECT_EQ(daq.VoltageZeros[0].volts, 0.0);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, DoItTakesTheUndoSnapshotFirst) {
    ResizeCurveSet(pictures.CurrentPicture, 1);
    AppendPoint(CurveAt(pictures.CurrentPicture, 0), 1.0f, 2.0f);
    const int result = Run([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
    EXPECT_EQ(result, 5) << "the procedure's result";
    EXPECT_EQ(state.CurveCount, 1);
    ASSERT_EQ(pictures.UndoPicture.count, 1);
    EXPECT_EQ(CurveAt(pictures.UndoPicture, 0).count, 1);
}

class RefusedUndo : public testing::BenchsimMeasure {
protected:
    RefusedUndo() : testing::BenchsimMeasure(allocator) {}
    ~RefusedUndo() override { DestroyAll(); }
    void DestroyAll() {
        ClearCurveSet(pictures.CurrentPicture);
        ClearCurveSet(pictures.UndoPicture);
    }
    test::TestAllocator allocator;
};

TEST_F(RefusedUndo, NoToTheQuestionStopsTheMeasurement) {
    ResizeCurveSet(pictures.CurrentPicture, 1);
    AppendPoint(CurveAt(pictures.CurrentPicture, 0), 1.0f, 2.0f);
    allocator.RefuseAll();
    host.answers.push_back(platform::AnswerNo);
    host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
    state.CurveCount = 0;
    const int result = RunMeasurementDialog(
        context, kIvTemplate,
        {&CountingProcedure, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    allocator.grants = test::TestAllocator::Unlimited;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state.CurveCount, 0) << "the procedure did not run";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Undo");
}

} // namespace
} // namespace quorbit::measure
