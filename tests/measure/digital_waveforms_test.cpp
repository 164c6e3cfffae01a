// The digital waveform measurement run the way command 154 runs it, over a
// driver whose voltmeters read back what the waveform currents were last
// set to: voltmeter 0 sees current 0's DAC channel, voltmeter 1 current 1's.
#include "measure/digital_waveforms.h"

#include <gtest/gtest.h>

#include <string>

#include "curves/pictures.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"
#include "settings/program_options.h"
#include "waveform/waveform.h"
#include "wfm_recording_driver.h"

namespace quorbit::measure {
namespace {

class DigitalWaveforms : public ::testing::Test {
protected:
    DigitalWaveforms() {
        f.BindCurrent(0, daq::CurrentWaveformFirst + 2, 0); // the 3-unit program
        f.BindCurrent(1, daq::CurrentWaveformFirst + 7, 1); // the 5-unit program
        f.BindVoltmeter(0, "short");
        f.BindVoltmeter(1, "long");
        // 0 V and 5 V are DAC readings 2048 and 3072: the voltmeters read 0 and 1 V.
        programs.profiles[2].sequence.Assign("011");
        programs.profiles[2].oneValue = 5.0f;
        programs.profiles[7].sequence.Assign("10110");
        programs.profiles[7].oneValue = 5.0f;
        programs.profiles[7].prolong = 1; // the second cycle repeats it
        programs.general.SamplesPerLogUnit = 16;
        programs.general.NumberOfCycles = 2;
        f.driver.adc = [this](std::int16_t, std::int16_t chan) -> std::int16_t {
            for (auto w = f.driver.dacWrites.rbegin(); w != f.driver.dacWrites.rend(); ++w)
                if (w->chan == chan)
                    return w->value;
            return 0;
        };
        context.waveforms = &programs;
        options.UserName.Assign("tester");
    }
    int Run() {
        f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(context, kIvTemplate, WaveformsDescriptor(state));
    }
    // What a program gives at sample i, in the volts the voltmeter reads.
    static float Expected(const char* sequence, int length, bool periodic, int i) {
        const int m = i / 16;
        if (!periodic && m >= length)
            return 0.0f;
        return sequence[m % length] == '1' ? 1.0f : 0.0f;
    }

    quorbit::testing::RecordingFixture f;
    waveform::WaveformState programs;
    Pictures pictures;
    ProgramOptions options;
    MeasureState state;
    MeasureContext context{f.ui, f.daq, pictures, options, state};
};

TEST_F(DigitalWaveforms, RecordsEveryVoltmeterAtEverySampleOfTheLongestProgram) {
    for (std::int16_t prolong : {0, 1}) {
        SCOPED_TRACE(prolong == 0 ? "prolong with zeros" : "prolong periodically");
        programs.profiles[2].prolong = prolong;
        f.driver.dacWrites.clear();
        ASSERT_EQ(Run(), 1);
        const CurveSet& picture = pictures.CurrentPicture;
        ASSERT_EQ(picture.count, 2);
        EXPECT_EQ(state.PointCount, 160);
        EXPECT_EQ(CurveAt(picture, 0).name, "short");
        EXPECT_EQ(CurveAt(picture, 1).name, "long");
        const Curve& shorter = CurveAt(picture, 0);
        const Curve& longer = CurveAt(picture, 1);
        ASSERT_EQ(shorter.count, 160);
        ASSERT_EQ(longer.count, 160);
        for (std::uint16_t i = 0; i < 160; ++i) {
            SCOPED_TRACE(::testing::Message() << "sample " << i);
            EXPECT_EQ(shorter.points[i].x, i / 16.0f);
            EXPECT_EQ(shorter.points[i].y, Expected("011", 3, prolong != 0, i));
            EXPECT_EQ(longer.points[i].y, Expected("10110", 5, true, i));
        }
        EXPECT_EQ(longer.points[159].x, 159.0f / 16.0f);
        const PictureInfo& info = picture.info;
        EXPECT_EQ(info.graphName, "WaveForm");
        EXPECT_EQ(info.xUnit, "Clk");
        EXPECT_EQ(info.yUnit, "V");
        EXPECT_EQ(info.designer, "tester");
    }
}

// While the samples are taken the picture already carries the waveform
// graph's name, units and curve names (what the live plot draws and the
// journal keeps), not those of the picture before it.
TEST_F(DigitalWaveforms, ThePicturesNamesAreThereWhileItIsMeasured) {
    CurveSet& picture = pictures.CurrentPicture;
    ASSERT_GE(ResizeCurveSet(picture, 2), 0);
    picture.info.graphName.Assign("IVC");
    picture.info.xUnit.Assign("A");
    picture.curves[1].name.Assign("stale");
    int reads = 0;
    std::string graph, xUnit, name;
    const auto adc = f.driver.adc;
    f.driver.adc = [&](std::int16_t device, std::int16_t chan) -> std::int16_t {
        if (++reads == 100) {
            graph = picture.info.graphName.view();
            xUnit = picture.info.xUnit.view();
            name = picture.count > 1 ? std::string(picture.curves[1].name.view()) : "";
        }
        return adc(device, chan);
    };
    ASSERT_EQ(Run(), 1);
    ASSERT_GT(reads, 100);
    EXPECT_EQ(graph, "WaveForm");
    EXPECT_EQ(xUnit, "Clk");
    EXPECT_EQ(name, "long");
}

TEST_F(DigitalWaveforms, SubtractsTheVoltmetersZeros) {
    f.daq.VoltageZeros[1].volts = 0.25;
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 1).points[0].y, 0.75f);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).points[0].y, 0.0f);
}

TEST_F(DigitalWaveforms, ShowsProgressEveryFifthSample) {
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Click(platform::IdOk);
        // The last progress text stays in the Points display: sample 159 is
        // the last fifth sample.
        EXPECT_EQ(d.Text(ctl::Points), "159/160");
    });
    ASSERT_EQ(RunMeasurementDialog(context, kIvTemplate, WaveformsDescriptor(state)), 1);
}

TEST_F(DigitalWaveforms, RefusesToStartWithoutWaveformsVoltmetersOrWithTooManySamples) {
    const char* title = "Can't measure WaveForms";
    // No program to play.
    programs.profiles[2].sequence.Assign("");
    programs.profiles[7].sequence.Assign("");
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back().text, kNoWaveformMessage);
    EXPECT_EQ(f.host.messages.back().title, title);
    EXPECT_EQ(f.host.messages.back().style, platform::mb::Ok | platform::mb::IconHand);

    programs.profiles[7].sequence.Assign("1");
    f.daq.EditChannels().VirtualVoltages[0].kind = daq::VoltageNotConnected;
    f.daq.EditChannels().VirtualVoltages[1].kind = daq::VoltageNotConnected;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(f.host.messages.back().text, kNoWaveformVoltageMessage);
    EXPECT_EQ(f.host.messages.back().title, title);
    EXPECT_EQ(pictures.CurrentPicture.count, 0);
}

TEST_F(DigitalWaveforms, SixtyFiveThousandFiveHundredThirtyFourSamplesAreTooMany) {
    // One character of 151 units, 2 cycles, 217 samples each: 65534.
    programs.profiles[2].sequence.Assign("");
    programs.profiles[7].sequence.Assign("1");
    programs.profiles[7].stretch = 151.0f;
    programs.general.NumberOfCycles = 2;
    programs.general.SamplesPerLogUnit = 217;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(f.host.messages.back().text,
              "Too many clock cycles!\n\nConsider the following:\n\n1. Too many periods to "
              "measure\n2. Too long WaveForm\n3. Too many samples for one logical unit");
    EXPECT_EQ(pictures.CurrentPicture.count, 0);

    // 71 units, 71 cycles, 13 samples each: 65533 are measured.
    programs.profiles[7].stretch = 71.0f;
    programs.general.NumberOfCycles = 71;
    programs.general.SamplesPerLogUnit = 13;
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(pictures.CurrentPicture.count, 2);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 1).count, 65533);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 1).points[65532].x, 65532.0f / 13.0f);
}

TEST_F(DigitalWaveforms, EscapeKeepsTheCurvesOnlyFromFiveSamplesOn) {
    // The dialog takes one query away before the measurement starts.
    f.host.escapeAfterQueries = 1 + 3;
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(pictures.CurrentPicture.count, 0) << "Escape at sample 3: an empty picture";
    EXPECT_EQ(pictures.CurrentPicture.info.graphName, "WaveForm");

    f.host.escapeAfterQueries = 1 + 7;
    ASSERT_EQ(Run(), 1);
    ASSERT_EQ(pictures.CurrentPicture.count, 2);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 7) << "sample 7 itself is dropped";
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 1).count, 7);
}

TEST_F(DigitalWaveforms, GeneratorBoxStartsAndStopsTheBoardsOutput) {
    const MeasurementDescriptor d = WaveformsDescriptor(state);
    ASSERT_NE(d.startWaveformOutput, nullptr);
    ASSERT_NE(d.stopWaveformOutput, nullptr);
    EXPECT_EQ(d.title, "WaveForms Genarators");
    EXPECT_EQ(d.sweep1, &state.sweeps[kSweepIv]);
    EXPECT_EQ(d.startWaveformOutput(context), 0);
    EXPECT_TRUE(waveform::WaveformOutputRunning(programs));
    d.stopWaveformOutput(context);
    EXPECT_FALSE(waveform::WaveformOutputRunning(programs));
    ASSERT_FALSE(f.driver.calls.empty());
    EXPECT_EQ(f.driver.calls.back().function, "WFM_Group_Control");

    // A driver without a waveform generator: the start is refused.
    f.driver.status = [](const quorbit::testing::WfmCall&) -> std::int16_t { return -10; };
    EXPECT_LT(d.startWaveformOutput(context), 0);
    EXPECT_FALSE(waveform::WaveformOutputRunning(programs));
}

TEST_F(DigitalWaveforms, GeneratorBoxOfTheDialogPlaysTheProgramsUntilUnchecked) {
    f.host.dialogScripts.push_back([this](fakes::FakeDialog& d) {
        d.Click(ctl::Generator);
        EXPECT_EQ(d.CheckState(ctl::Generator), 1);
        EXPECT_TRUE(waveform::WaveformOutputRunning(programs));
        d.Click(ctl::Generator);
        EXPECT_FALSE(waveform::WaveformOutputRunning(programs));
        d.Click(ctl::Generator);
        EXPECT_TRUE(waveform::WaveformOutputRunning(programs));
        d.Click(platform::IdCancel);
    });
    RunMeasurementDialog(context, kIvTemplate, WaveformsDescriptor(state));
    EXPECT_FALSE(waveform::WaveformOutputRunning(programs)) << "closing the dialog stops it";
}

// Benchsim has no waveform generator: the Generator box cannot start it.
class BenchsimGenerator : public testing::BenchsimMeasure {};

TEST_F(BenchsimGenerator, TheGeneratorBoxUnchecksItself) {
    waveform::WaveformState programs;
    programs.profiles[0].sequence.Assign("0110");
    daq.EditChannels().VirtualCurrents[2] = daq.EditChannels().VirtualCurrents[0];
    daq.EditChannels().VirtualCurrents[2].kind = daq::CurrentWaveformFirst;
    context.waveforms = &programs;
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Click(ctl::Generator);
        EXPECT_EQ(d.CheckState(ctl::Generator), 0);
        d.Click(platform::IdCancel);
    });
    RunMeasurementDialog(context, kIvTemplate, WaveformsDescriptor(state));
    EXPECT_FALSE(waveform::WaveformOutputRunning(programs));
}

TEST_F(BenchsimGenerator, RefusesToStartAndLeavesNothingRunning) {
    waveform::WaveformState programs;
    programs.profiles[0].sequence.Assign("0110");
    daq.EditChannels().VirtualCurrents[2] = daq.EditChannels().VirtualCurrents[0];
    daq.EditChannels().VirtualCurrents[2].kind = daq::CurrentWaveformFirst;
    context.waveforms = &programs;
    const MeasurementDescriptor d = WaveformsDescriptor(state);
    EXPECT_LT(d.startWaveformOutput(context), 0);
    EXPECT_FALSE(waveform::WaveformOutputRunning(programs));
    d.stopWaveformOutput(context);
}

} // namespace
} // namespace quorbit::measure
