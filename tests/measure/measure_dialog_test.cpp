// The measurement dialog over the fake window system, with Benchsim behind
// the current and voltage rows.
#include "measure/measure_dialog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "curves/test_allocator.h"
#include "curves/undo.h"
#include "measure_fixture.h"
#include "shell/unit_prefix.h"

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
        platform::IndicatorFields row0, row1, row3;
        ASSERT_TRUE(d.GetIndicator(ctl::VoltageIndicator, row0));
        ASSERT_TRUE(d.GetIndicator(ctl::VoltageIndicator + 1, row1));
        ASSERT_TRUE(d.GetIndicator(ctl::VoltageIndicator + 3, row3));
        EXPECT_EQ(row0.barColour, 0xFF0000u);
        EXPECT_EQ(row0.textColour, 0x00FFFFu);
        EXPECT_EQ(row1.barColour, 0x008000u);
        EXPECT_EQ(row1.textColour, 0xFF7FFFu);
        EXPECT_EQ(row3.barColour, 0x000000u);
        EXPECT_EQ(row3.textColour, 0xFFFFFFu);
        EXPECT_EQ(row0.restColour, platform::IndicatorFields{}.restColour);
        EXPECT_EQ(row0.backgroundColour, platform::IndicatorFields{}.backgroundColour);
        EXPECT_EQ(row0.minimum, 0);
        EXPECT_EQ(row0.maximum, 65535);
        EXPECT_EQ(row3.value, 32768) << "a disconnected voltmeter stands at mid-scale";
        // Labels, counts and values are plain; what the user presses is not.
        for (int id : {ctl::CurrentLabel, ctl::VoltageLabel + 2, ctl::Points, ctl::CurrentValue + 1,
                       ctl::SweepAmps1}) {
            ASSERT_TRUE(d.ControlFont(id).has_value());
            EXPECT_EQ(d.ControlFont(id)->weight, 400) << id;
        }
        EXPECT_EQ(d.ControlFont(platform::IdOk)->weight, 700);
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

TEST_F(MeasureDialogTest, VoltageRowsShowTheReadingLessItsZero) {
    daq::SetCurrent(daq, 0, testing::JunctionReading(1900)); // ohmic: a large voltage
    daq.VoltageZeros[0] = {0.25, 300};
    Run([&](fakes::FakeDialog& d) {
        const int paints = d.IndicatorPaints(ctl::VoltageIndicator);
        d.Timer(kMeasureTimer);
        EXPECT_GT(d.IndicatorPaints(ctl::VoltageIndicator), paints) << "every tick repaints";
        platform::IndicatorFields row0;
        ASSERT_TRUE(d.GetIndicator(ctl::VoltageIndicator, row0));
        const daq::VoltageSample s = daq::GetVoltage(daq, 0);
        EXPECT_NEAR(row0.value, s.reading - 300, 160); // the junction is noisy
        const std::string text = d.Text(ctl::VoltageIndicator);
        ASSERT_GE(text.size(), 4u);
        EXPECT_NEAR(std::stod(text), s.volts - 0.25, 0.05);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, ATimerThatCannotRunIsReported) {
    host.refuseTimers = true;
    Run([&](fakes::FakeDialog& d) {
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text,
                  "Can not run timer.\nCurrent and voltage readings\nwill not be animated");
        EXPECT_EQ(host.messages[0].title, "Error in MeasureDlg_OnInitDialog()");
        EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
        EXPECT_FALSE(d.Ended()) << "the dialog works without live readings";
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, CurrentBelowOneReadingShowsAsZero) {
    Run([&](fakes::FakeDialog& d) {
        // Mid-scale: 0 A, which single precision may give a sign or a
        // trace of; one reading either side is a real current.
        daq::SetCurrentRaw(daq, 0, 32768);
        d.Timer(kMeasureTimer);
        EXPECT_EQ(d.Text(ctl::CurrentValue), "+0.000 pA");
        daq::SetCurrentRaw(daq, 0, 32769);
        d.Timer(kMeasureTimer);
        EXPECT_EQ(d.Text(ctl::CurrentValue), "+305.2 nA");
        daq::SetCurrentRaw(daq, 0, 32767);
        d.Timer(kMeasureTimer);
        EXPECT_EQ(d.Text(ctl::CurrentValue), "-305.2 nA");
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, SweepInAmperesFollowsEveryChange) {
    // +-10 V into 1 kOhm: +-10 mA, one reading 0.305 uA.
    Run([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "-10.000 mA");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 1), "+10.000 mA");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 2), "+39.06 uA"); // 128 readings
        EXPECT_EQ(d.Text(ctl::SweepAmpsLabel1), "start");
        d.Type(ctl::Step1, "256");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 2), "+78.12 uA");
        d.Click(ctl::Exchange1);
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "+10.000 mA");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 1), "-10.000 mA");
        d.Click(ctl::Reset1);
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "-10.000 mA");
        daq::SetCurrent(daq, 0, 49152); // +5 mA
        d.Click(ctl::SetStart1);
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "+5.000 mA");
        EXPECT_FALSE(d.HasControl(ctl::SweepAmps2)) << "one sweep, one set of texts";
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, SweepInAmperesOfAMinusCurrentIsWhatItCarries) {
    daq.EditChannels().VirtualCurrents[0].kind = daq::CurrentDefineIcMinus;
    Run([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "+10.000 mA");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 1), "-10.000 mA");
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, WithoutASweptCurrentTheAmperesStayEmpty) {
    daq.EditChannels().VirtualCurrents[0].kind = daq::CurrentConstant;
    Run([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(ctl::Points), "???");
        EXPECT_EQ(d.Text(ctl::SweepAmps1), "");
        EXPECT_EQ(d.Text(ctl::SweepAmps1 + 2), "");
        d.Click(platform::IdCancel);
    });
}

struct StepCase {
    const char* typed;
    const char* fieldAfter; // once the field has lost the focus
    std::uint16_t step;     // sweep units
    bool flagged;
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }
};

class StepField : public MeasureDialogTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepField, TakesOnlyAUsableStep) {
    const StepCase c = GetParam();
    Run([&](fakes::FakeDialog& d) {
        host.beeps.clear();
        d.Type(ctl::Step1, c.typed);
        EXPECT_EQ(d.Text(ctl::Step1), c.typed) << "never rewritten under the cursor";
        EXPECT_EQ(Working().step, c.step);
        if (!c.flagged) {
            d.SetFocus(platform::IdCancel); // the user moves on
            d.Timer(kMeasureTimer);
        }
        EXPECT_EQ(d.Text(ctl::Step1), c.fieldAfter);
        if (c.flagged) {
            // Not flagged while typed (selecting the text would let the next
            // key replace it); "Do It" refuses it, naming the field.
            EXPECT_TRUE(host.beeps.empty());
            d.SetFocus(platform::IdOk);
            d.Click(platform::IdOk);
            EXPECT_EQ(state.CurveCount, 0) << "the procedure did not run";
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].text.find("\"Step\" holds \"" + std::string(c.typed) + "\""),
                      std::string::npos)
                << host.messages[0].text;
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

INSTANTIATE_TEST_SUITE_P(
    Entries, StepField,
    ::testing::Values(StepCase{"256", "256", 256, false}, StepCase{"1", "2", 2, false},
                      // One reading, then raised until the points fit.
                      StepCase{"0", "2", 2, false}, StepCase{"40000", "2", 2, false},
                      StepCase{"32768", "32768", 32768, false}, StepCase{"12x", "12x", 128, true},
                      StepCase{"", "", 128, true}));

// Typed key by key, as a user types: what is not a number stays in the
// field as typed, the last number stays the step, and "Do It" runs only
// once the field holds a number again.
TEST_F(MeasureDialogTest, JunkTypedKeyByKeyIsRefusedWholeAtDoIt) {
    struct Keys {
        std::vector<const char*> typed;
        std::uint16_t step; // the last number typed, in sweep units
    };
    for (const Keys& keys :
         {Keys{{"a", "ab", "abc"}, 128}, Keys{{"-", "-5"}, 128}, Keys{{"7", "70", "700000"}, 70}}) {
        host.messages.clear();
        host.beeps.clear();
        Run([&](fakes::FakeDialog& d) {
            for (const char* typed : keys.typed)
                d.Type(ctl::Step1, typed);
            EXPECT_EQ(d.Text(ctl::Step1), keys.typed.back()) << "never half taken";
            EXPECT_EQ(Working().step, keys.step);
            EXPECT_TRUE(host.beeps.empty());
            d.Click(platform::IdOk);
            EXPECT_EQ(state.CurveCount, 0);
            ASSERT_EQ(host.messages.size(), 1u);
            EXPECT_NE(host.messages[0].text.find("\"Step\""), std::string::npos);
            d.Type(ctl::Step1, "64");
            d.Click(platform::IdOk);
        });
        EXPECT_EQ(state.CurveCount, 1) << keys.typed.back();
        EXPECT_EQ(state.sweeps[kSweepIv].step, 64);
        state.sweeps[kSweepIv].step = 128;
    }
}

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

TEST_F(MeasureDialogTest, TypingAStepKeyByKeyWithTwoDirectionsKeepsWhatIsTyped) {
    Run([&](fakes::FakeDialog& d) {
        d.Click(ctl::TwoDirections1);
        for (const char* typed : {"1", "12", "128"})
            d.Type(ctl::Step1, typed);
        EXPECT_EQ(d.Text(ctl::Step1), "128");
        EXPECT_EQ(Working().step, 128);
        EXPECT_EQ(d.Text(ctl::Points), "1024") << "both directions";

        // A step that gives too many points is raised at once in the count,
        // and in the field when the user leaves it.
        d.Type(ctl::Step1, "1");
        EXPECT_EQ(d.Text(ctl::Step1), "1");
        EXPECT_EQ(Working().step, 3);
        EXPECT_EQ(d.Text(ctl::Points), "43692") << "the count that will be measured";
        d.Timer(kMeasureTimer);
        EXPECT_EQ(d.Text(ctl::Step1), "1") << "still being typed in";
        d.SetFocus(ctl::Generator);
        d.Timer(kMeasureTimer);
        EXPECT_EQ(d.Text(ctl::Step1), "3");
        EXPECT_EQ(Working().step, 3);
        EXPECT_EQ(d.Text(ctl::Points), "43692");
        d.Click(platform::IdCancel);
    });
}

int StepSeenByProcedure = 0;
int RecordStep(MeasureContext& c, platform::Dialog& d) {
    StepSeenByProcedure = c.state.sweeps[kWorkingSweep1].step;
    EXPECT_EQ(d.Text(ctl::Step1), "3");
    return 1;
}

TEST_F(MeasureDialogTest, DoItShowsTheRaisedStepBeforeItRuns) {
    StepSeenByProcedure = 0;
    const int result = Run(
        [&](fakes::FakeDialog& d) {
            d.Click(ctl::TwoDirections1);
            d.Type(ctl::Step1, "1");
            EXPECT_EQ(d.Text(ctl::Step1), "1");
            d.Click(platform::IdOk);
        },
        &RecordStep);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(StepSeenByProcedure, 3);
    EXPECT_EQ(state.sweeps[kSweepIv].step, 3);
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

TEST_F(MeasureDialogTest, CtrlMultipliesAScrollStepByThePageSquared) {
    Run([&](fakes::FakeDialog& d) {
        const int pos = d.ScrollPos(ctl::CurrentScroll);
        host.controlKeyDown = true;
        d.Scroll(ctl::CurrentScroll, platform::scroll::LineDown);
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), pos + 64);
        d.Scroll(ctl::CurrentScroll, platform::scroll::PageUp);
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), pos + 64 - 512);
        EXPECT_EQ(daq.CurrentReadings[0], (pos + 64 - 512) * 4);
        // The step spinner has no page: with Ctrl it stays where it is.
        d.Scroll(ctl::StepSpin1, platform::scroll::LineDown);
        EXPECT_EQ(d.Text(ctl::Step1), "128");
        host.controlKeyDown = false;
        d.Scroll(ctl::CurrentScroll, platform::scroll::LineDown);
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), pos + 64 - 512 + 1);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, PrimitiveGeneratorSweepsUntilTheUserActs) {
    // A mirrored member of the group follows the sweep current.
    daq::VirtualCurrent& minus = daq.EditChannels().VirtualCurrents[1];
    minus = daq.channels.VirtualCurrents[0];
    minus.kind = daq::CurrentDefineIcMinus;
    minus.DACChan = 1;
    options.delays.PrimitiveGeneratorStep = 256;
    std::vector<std::uint16_t> seen, seenMinus;
    host.onInputQuery = [&] {
        seen.push_back(daq.CurrentReadings[0]);
        seenMinus.push_back(daq.CurrentReadings[1]);
    };
    host.inputAfterQueries = 2; // two passes, then the user clicks
    Run([&](fakes::FakeDialog& d) {
        host.beeps.clear();
        d.Click(ctl::Generator);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0], 32768) << "it starts where the current stands";
        // Four times up and down between the ends less a step: down to 256.
        EXPECT_EQ(seen[1], 256);
        EXPECT_EQ(seen[2], 256);
        EXPECT_EQ(seenMinus[1], daq::MirrorReading(daq.channels, 1, 256));
        EXPECT_TRUE(host.beeps.empty());
        EXPECT_EQ(d.CheckState(ctl::Generator), 0);
        EXPECT_FALSE(state.generatorRunning);
        EXPECT_EQ(d.FocusedControl(), platform::IdCancel);
        EXPECT_EQ(daq.CurrentReadings[0], 32768) << "back to mid-scale";
        EXPECT_EQ(daq.CurrentReadings[1], daq::MirrorReading(daq.channels, 1, 32768));
        EXPECT_EQ(d.ScrollPos(ctl::CurrentScroll), 32768 / 4);
        d.Click(platform::IdCancel);
    });
}

TEST_F(MeasureDialogTest, PrimitiveGeneratorStaysInsideANarrowSweep) {
    state.sweeps[kSweepIv].start = 30000;
    state.sweeps[kSweepIv].stop = 20000;
    options.delays.PrimitiveGeneratorStep = 1000;
    std::uint16_t lowest = 65535, highest = 0;
    host.onInputQuery = [&] {
        lowest = std::min(lowest, daq.CurrentReadings[0]);
        highest = std::max(highest, daq.CurrentReadings[0]);
    };
    daq::SetCurrent(daq, 0, 25000);
    host.inputAfterQueries = 1;
    Run([&](fakes::FakeDialog& d) {
        d.Click(ctl::Generator);
        EXPECT_EQ(lowest, 21000);
        EXPECT_EQ(highest, 25000) << "first seen where it started";
        d.Click(platform::IdCancel);
    });
}

struct WaveformCalls {
    static inline int starts = 0, stops = 0, answer = 0;
    static int Start(MeasureContext&) {
        ++starts;
        return answer;
    }
    static void Stop(MeasureContext&) { ++stops; }
};

TEST_F(MeasureDialogTest, TheWaveformGeneratorIsTheBoardsOwnOutput) {
    WaveformCalls::starts = WaveformCalls::stops = 0;
    MeasurementDescriptor waveforms{&CountingProcedure, "WaveForms Genarators",
                                    &state.sweeps[kSweepIv], nullptr};
    waveforms.startWaveformOutput = &WaveformCalls::Start;
    waveforms.stopWaveformOutput = &WaveformCalls::Stop;
    host.inputAfterQueries = 0;
    host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        WaveformCalls::answer = -3; // the output cannot start
        d.Click(ctl::Generator);
        EXPECT_EQ(WaveformCalls::starts, 1);
        EXPECT_EQ(d.CheckState(ctl::Generator), 0);
        EXPECT_FALSE(state.generatorRunning);

        WaveformCalls::answer = 0;
        d.Click(ctl::Generator);
        EXPECT_EQ(d.CheckState(ctl::Generator), 1);
        EXPECT_TRUE(state.generatorRunning);
        EXPECT_EQ(host.inputQueries, 0) << "no primitive generator";
        d.Click(ctl::Generator);
        EXPECT_EQ(WaveformCalls::stops, 1);
        EXPECT_FALSE(state.generatorRunning);
        d.Click(ctl::Generator);
        d.Click(platform::IdCancel); // ends with the output running
    });
    EXPECT_EQ(RunMeasurementDialog(context, kIvTemplate, waveforms), 0);
    EXPECT_EQ(WaveformCalls::starts, 3);
    EXPECT_EQ(WaveformCalls::stops, 2) << "finishing stops the output";
    EXPECT_FALSE(state.generatorRunning);
}

TEST_F(MeasureDialogTest, FamilyProgressIndicatorShowsMemoryThenPercent) {
    daq::VirtualCurrent& field = daq.EditChannels().VirtualCurrents[2];
    field = daq.channels.VirtualCurrents[0];
    field.kind = daq::CurrentSweep2Plus;
    field.DACChan = 1;
    host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        platform::IndicatorFields memory;
        ASSERT_TRUE(d.GetIndicator(ctl::Memory, memory));
        EXPECT_EQ(memory.barColour, 0xFF0000u);
        EXPECT_EQ(memory.textColour, 0x00FFFFu);
        EXPECT_EQ(memory.minimum, 0);
        EXPECT_EQ(memory.maximum, 100);
        EXPECT_EQ(memory.value, 100);
        EXPECT_EQ(d.Text(ctl::Memory).rfind("Memory: ", 0), 0u) << d.Text(ctl::Memory);
        // The second sweep runs from mid-scale over 4096 readings.
        EXPECT_EQ(d.Text(ctl::SweepAmps2), "+0.000 pA") << "not -0";
        EXPECT_EQ(d.Text(ctl::SweepAmps2 + 1), "+1.250 mA");
        ShowPercent(context, d, 42);
        ASSERT_TRUE(d.GetIndicator(ctl::Memory, memory));
        EXPECT_EQ(memory.value, 42);
        EXPECT_EQ(d.Text(ctl::Memory), " 42 %");
        d.Click(platform::IdCancel);
    });
    RunMeasurementDialog(
        context, kFamilyTemplate,
        {&CountingProcedure, "IVF", &state.sweeps[kSweepIv], &state.sweeps[kSweepFamily]});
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
