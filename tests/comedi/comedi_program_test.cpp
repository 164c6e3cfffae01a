// The program over the Comedi driver and the fake board: discovery and its
// report, quorbit-boards as the user runs it, an I-V sweep through the
// measurement code, turbo averaging, and failures of every comedilib call.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "comedi_support.h"
#include "curves/pictures.h"
#include "daq/analog_io.h"
#include "daq/discovery.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure/measurement.h"
#include "settings/program_options.h"

namespace qcomedi::testing {
namespace {

using quorbit::daq::BoardInfo;
using quorbit::daq::BoardTables;

const char* const kReport =
    "NI-DAQ version 0B00 detected\n"
    "Slot #01: PCI-MIO-16XE-50\n"
    "  ADC:  16 channels, Reading=[0,32768,65535], ADC Voltage=[-10.000000,10.000000]\n"
    "  DAC:   2 channels, Reading=[0,2048,4095], DAC Voltage=[-10.000000,10.000000]\n";

using Discovery = ComediTest;

TEST_F(Discovery, TheFakeBoardIsFoundAsTheProgramKnowsIt) {
    std::string report;
    const BoardTables tables = Discover(&report);
    EXPECT_EQ(report, kReport);
    ASSERT_EQ(tables.adcCount, 1);
    ASSERT_EQ(tables.dacCount, 1);
    const BoardInfo& adc = tables.AdcBoards[0];
    EXPECT_EQ(adc.typeCode, 202);
    EXPECT_EQ(adc.device, 1);
    EXPECT_EQ(adc.zeroOffset, 32768);
    EXPECT_EQ(adc.voltsMin, -10.0);
    EXPECT_EQ(adc.voltsMax, 10.0);
    EXPECT_EQ(adc.gains, (std::vector<float>{1, 2, 10, 100})) << "the board's own gain list";
    const BoardInfo& dac = tables.DacBoards[0];
    EXPECT_EQ(dac.zeroOffset, 2048);
    EXPECT_EQ(dac.readingMax, 4095);
    EXPECT_EQ(dac.voltsMin, -10.0);
    EXPECT_EQ(dac.voltsMax, 10.0);
}

TEST_F(Discovery, AnUnknownBoardIsNamedByNidaqIni) {
    fake.boardName = "pci-6221";
    quorbit::testing::WriteBytes(dir.File("nidaq.ini"),
                                 "[65000]\nname=PCI-6221 (Comedi)\ngains=1 2 10 100\n");
    std::string report;
    const BoardTables tables = Discover(&report);
    EXPECT_NE(report.find("Slot #01: PCI-6221 (Comedi)\n"), std::string::npos) << report;
    ASSERT_EQ(tables.adcCount, 1);
    EXPECT_EQ(tables.AdcBoards[0].gains, (std::vector<float>{1, 2, 10, 100}));
}

TEST_F(Discovery, SeveralBoardsAreSeveralDevices) {
    fake.devices = {"/dev/comedi0", "/dev/comedi_usb"};
    Configure("[Device4]\nFile=/dev/comedi_usb\nAiRange=4\n");
    std::string report;
    const BoardTables tables = Discover(&report);
    ASSERT_EQ(tables.adcCount, 2);
    EXPECT_EQ(tables.AdcBoards[1].device, 4);
    EXPECT_EQ(tables.AdcBoards[1].zeroOffset, 0) << "range 4 is 0..10 V";
    EXPECT_EQ(tables.AdcBoards[1].voltsMin, 0.0);
    EXPECT_NE(report.find("Slot #04: PCI-MIO-16XE-50\n"), std::string::npos);
}

// quorbit-boards run as the user runs it, the driver named bare so that it
// is found beside the tool, the fake taking comedilib's place.
struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun RunBoards(const std::string& environment, const std::string& tool = QUORBIT_BOARDS_PATH) {
    const std::string command = "env LD_LIBRARY_PATH='" FAKE_COMEDI_DIR "' " + environment + " '" +
                                tool + "' -d:libquorbit-comedi.so 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        run.out.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ComediBoardsTool, ReportsTheFakeBoard) {
    const ToolRun run = RunBoards("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kReport) +
                           "ADC 0: chassis=0 device=1 channels=16 reading=[0,32768,65535] "
                           "volts=[-10.000000,10.000000] zero=32768 gains=1,2,10,100 "
                           "name=PCI-MIO-16XE-50\n"
                           "DAC 0: chassis=0 device=1 channels=2 reading=[0,2048,4095] "
                           "volts=[-10.000000,10.000000] zero=2048 name=PCI-MIO-16XE-50\n");
}

TEST(ComediBoardsTool, WithoutADeviceNothingAnswers) {
    const ToolRun run = RunBoards("FAKE_COMEDI_DEVICES=");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "NI-DAQ version 0B00 detected\n");
}

TEST(ComediBoardsTool, TheConfigurationFileMovesTheBoard) {
    quorbit::testing::TempDir dir;
    quorbit::testing::WriteBytes(dir.File("c.ini"),
                                 "[Device1]\nFile=\n[Device2]\nFile=/dev/comedi0\n");
    const ToolRun run = RunBoards("QUORBIT_COMEDI_INI='" + dir.File("c.ini") + "'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Slot #02: PCI-MIO-16XE-50\n"), 29u) << run.out;
}

TEST(ComediBoardsTool, ReadsTheConfigurationFileBesideItself) {
    // An installed copy: the tool, the driver and the configuration file in
    // one folder.
    quorbit::testing::TempDir dir;
    namespace fs = std::filesystem;
    fs::copy_file(QUORBIT_BOARDS_PATH, dir.File("quorbit-boards"));
    fs::copy_file(COMEDI_DRIVER_PATH, dir.File("libquorbit-comedi.so"));
    quorbit::testing::WriteBytes(dir.File("quorbit-comedi.ini"),
                                 "[Device1]\nFile=\n[Device5]\nFile=/dev/comedi0\n");
    const ToolRun run = RunBoards("", dir.File("quorbit-boards"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Slot #05: PCI-MIO-16XE-50\n"), 29u) << run.out;
}

// The measurement state of the program over the fake board: the DAC channel
// 0 drives the sample, whose voltage the ADC channel 1 reads back through a
// loop: the input sample is 16 times the output sample.
class ComediMeasure : public ComediTest {
protected:
    ComediMeasure() {
        quorbit::daq::VirtualCurrent& c = daq.EditChannels().VirtualCurrents[0];
        c.kind = quorbit::daq::CurrentDefineIcPlus;
        c.DACSlot = 0;
        c.DACChan = 0;
        c.R = 1000.0f;
        quorbit::daq::VirtualVoltage& vm = daq.EditChannels().VirtualVoltages[0];
        vm.kind = quorbit::daq::VoltagePositive;
        vm.comment.Assign("Loop");
        vm.ADCSlot = 0;
        vm.ADCChan = 1;
        vm.ADCGain = 1.0f;
        vm.extGain = 1.0f;
        daq.averaging.GetVoltageAveragingTimes = 5;
        daq.averaging.GetVoltageAveragingStart = 1;
        EXPECT_EQ(quorbit::daq::ResizeAveragingArray(daq), 1);
        quorbit::daq::InitCurrentReadings(daq);
        f.maxDacStep = 64;
        options.UserName.Assign("tester");
        fake.input = [this](unsigned chan, unsigned, unsigned) {
            return chan == 1 ? 16 * LastOutput() : 32768u;
        };
        // Sweep units: the DAC's 4096 readings over 65536.
        state.sweeps[quorbit::measure::kSweepIv] = {16 * kStart, 16 * kStop, 16 * kStep, 0,
                                                    &quorbit::daq::FindDefineIcCurrent};
    }

    lsampl_t LastOutput() const {
        for (auto w = fake.writes.rbegin(); w != fake.writes.rend(); ++w) {
            if (w->chan == 0) {
                return w->sample;
            }
        }
        return 2048;
    }

    int Sweep() {
        host.dialogScripts.push_back(
            [](quorbit::fakes::FakeDialog& dlg) { dlg.Click(quorbit::platform::IdOk); });
        return quorbit::measure::RunMeasurementDialog(
            context, quorbit::measure::kIvTemplate,
            {&quorbit::measure::MeasureIVC, "I-V Characteristics",
             &state.sweeps[quorbit::measure::kSweepIv], nullptr});
    }

    static constexpr std::uint16_t kStart = 1048, kStop = 3048, kStep = 100;
    static constexpr int kPoints = 21;

    BoardTables tables = Discover();
    quorbit::daq::testing::DaqFixture f{d, tables};
    quorbit::fakes::FakeHost& host = f.host;
    quorbit::daq::DaqState& daq = f.daq;
    quorbit::Pictures pictures;
    quorbit::ProgramOptions options;
    quorbit::measure::MeasureState state;
    quorbit::measure::MeasureContext context{f.ui, daq, pictures, options, state};
};

TEST_F(ComediMeasure, AnIvSweepDrivesTheOutputAndReadsTheInputThroughTheRanges) {
    fake.writes.clear();
    fake.reads.clear();
    ASSERT_EQ(Sweep(), 1);
    ASSERT_EQ(pictures.CurrentPicture.count, 1);
    const quorbit::Curve& curve = quorbit::CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        SCOPED_TRACE(i);
        const unsigned dac = kStart + kStep * i;
        // The current is the output range's voltage over R; the voltage the
        // input range's voltage of the sample read.
        EXPECT_FLOAT_EQ(curve.points[i].x, RangeVolts(-10, 10, 4095, dac) / 1000.0);
        EXPECT_FLOAT_EQ(curve.points[i].y, RangeVolts(-10, 10, 65535, 16.0 * dac));
    }
    // Every sweep position was written to output channel 0 on +-10 V, in
    // steps of at most MaxDACStep, and the sweep ends where it began.
    ASSERT_FALSE(fake.writes.empty());
    lsampl_t previous = 2048;
    std::vector<bool> reached(kPoints, false);
    for (const fake_comedi::DataCall& w : fake.writes) {
        EXPECT_EQ(w.chan, 0u);
        EXPECT_EQ(w.range, 0u);
        EXPECT_LE(std::abs(static_cast<int>(w.sample) - static_cast<int>(previous)), 64);
        previous = w.sample;
        if (w.sample >= kStart && (w.sample - kStart) % kStep == 0 && w.sample <= kStop) {
            reached[(w.sample - kStart) / kStep] = true;
        }
    }
    EXPECT_EQ(reached, std::vector<bool>(kPoints, true));
    EXPECT_EQ(fake.writes.back().sample, 2048u);
    // 5 samples a point, and the dialog's first look at the voltmeter.
    EXPECT_EQ(fake.reads.size(), static_cast<std::size_t>(5 * kPoints + 5));
    for (const fake_comedi::DataCall& r : fake.reads) {
        EXPECT_EQ(r.chan, 1u);
        EXPECT_EQ(r.range, 0u);
    }
    EXPECT_TRUE(host.beeps.empty());
}

TEST_F(ComediMeasure, TurboAveragingIsOneBufferedCommand) {
    daq.averaging.TurboAveraging = 1;
    daq.averaging.TA_SampleRate = 2000.0f;
    quorbit::daq::SetCurrent(daq, 0, 3000);
    const quorbit::daq::VoltageSample v = quorbit::daq::GetVoltage(daq, 0);
    EXPECT_EQ(daq.averaging.AveragingStatus, 0);
    ASSERT_EQ(fake.commands.size(), 1u);
    EXPECT_EQ(fake.commands[0].cmd.stop_arg, 5u);
    EXPECT_EQ(fake.commands[0].cmd.scan_begin_arg, 500000u);
    EXPECT_EQ(CR_CHAN(fake.commands[0].chanlist[0]), 1u);
    EXPECT_EQ(v.reading, 16 * 3000);
    EXPECT_FLOAT_EQ(static_cast<float>(v.volts), RangeVolts(-10, 10, 65535, 16.0 * 3000));
    EXPECT_TRUE(fake.reads.empty());
}

// Which part of the work a failing call takes away. Stuck: the input
// subdevice stays busy after its first buffered acquisition, since it
// cannot be freed, so every later reading fails.
enum Loss { Nothing, Everything, Readings, Writes, Buffered, Stuck };

struct FailureCase {
    fake_comedi::Call call;
    Loss loss;
};

const FailureCase kFailures[] = {
    {fake_comedi::Open, Everything},
    {fake_comedi::Close, Nothing},
    {fake_comedi::GetBoardName, Nothing},
    {fake_comedi::FindSubdeviceByType, Everything},
    {fake_comedi::GetSubdeviceType, Nothing},
    {fake_comedi::GetSubdeviceFlags, Everything},
    {fake_comedi::GetNChannels, Everything},
    {fake_comedi::GetMaxdata, Everything},
    {fake_comedi::GetNRanges, Everything},
    {fake_comedi::GetRange, Everything},
    {fake_comedi::DataRead, Readings},
    {fake_comedi::DataWrite, Writes},
    {fake_comedi::GetCmdGenericTimed, Buffered},
    {fake_comedi::CommandTest, Buffered},
    {fake_comedi::Command, Buffered},
    {fake_comedi::Cancel, Stuck},
    {fake_comedi::Fileno, Buffered},
    {fake_comedi::InternalTrigger, Nothing},
    {fake_comedi::GetReadSubdevice, Nothing}, // the stream is set anyway
    {fake_comedi::GetWriteSubdevice, Nothing},
    {fake_comedi::SetReadSubdevice, Nothing},
    {fake_comedi::SetWriteSubdevice, Nothing},
    {fake_comedi::ApplyCalibration, Nothing}, // the board is used uncalibrated
    {fake_comedi::GetDefaultCalibrationPath, Nothing},
    {fake_comedi::ParseCalibrationFile, Nothing},
    {fake_comedi::ApplyParsedCalibration, Nothing},
};
static_assert(std::size(kFailures) == fake_comedi::kCallCount, "every call of the fake");

TEST_F(ComediMeasure, EveryFailingCallBeepsAndSubstitutes) {
    const float midVolts = static_cast<float>(RangeVolts(-10, 10, 65535, 32768));
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(fake_comedi::CallName(c.call));
        for (std::uint16_t turbo : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "turbo " << turbo);
            // The board as the program found it at start-up, the driver
            // fresh, and from now on every call of one kind fails.
            libMain();
            fake_comedi::Reset();
            fake.input = [this](unsigned chan, unsigned, unsigned) {
                return chan == 1 ? 16 * LastOutput() : 32768u;
            };
            fake_comedi::FailFrom(c.call);
            host.beeps.clear();
            daq.averaging.TurboAveraging = turbo;

            ASSERT_EQ(Sweep(), 1);
            const quorbit::Curve& curve = quorbit::CurveAt(pictures.CurrentPicture, 0);
            ASSERT_EQ(curve.count, kPoints) << "the sweep goes on";
            // Single readings stand in for a failed buffered acquisition.
            const bool noOutput = c.loss == Everything || c.loss == Writes;
            // (The dialog's first look at the voltmeter takes the one good
            // acquisition of a stuck subdevice.)
            const bool noInput = c.loss == Everything || (c.loss == Readings && turbo == 0) ||
                                 (c.loss == Stuck && turbo == 1);
            EXPECT_EQ(host.beeps.empty(), !noOutput && !noInput);
            for (int i = 0; i < kPoints; ++i) {
                const unsigned dac = noOutput ? 2048 : kStart + kStep * i;
                ASSERT_FLOAT_EQ(curve.points[i].y,
                                noInput ? midVolts : RangeVolts(-10, 10, 65535, 16.0 * dac))
                    << i;
            }
            EXPECT_EQ(fake.writes.empty(), noOutput);
            if (turbo == 1) {
                EXPECT_EQ(daq.averaging.AveragingStatus < 0,
                          c.loss == Everything || c.loss == Buffered || c.loss == Stuck);
            }
        }

        // The waveform generator either starts and stops cleanly or fails
        // to start, leaving nothing running.
        std::int16_t chans[1] = {0};
        std::int16_t values[4] = {0, 100, 200, 300};
        const bool setUp = d.WFM_Group_Setup(1, 1, chans, 1) == 0 &&
                           d.WFM_Load(1, 1, chans, values, 4, 0, 1) == 0 &&
                           d.WFM_ClockRate(1, 1, 0, -3, 20000, 0) == 0;
        EXPECT_EQ(setUp, c.loss != Everything);
        const bool started = d.WFM_Group_Control(1, 1, 1) == 0;
        EXPECT_EQ(started, setUp && c.loss != Buffered && c.call != fake_comedi::InternalTrigger);
        const bool stopped = d.WFM_Group_Control(1, 1, 0) == 0;
        if (c.loss != Everything) {
            EXPECT_EQ(stopped, !(started && c.call == fake_comedi::Cancel));
        }
        if (started && c.call != fake_comedi::Cancel) {
            EXPECT_TRUE(fake.commands.back().cancelled);
        }
    }
}

TEST_F(ComediMeasure, ABoardTakenOutWhileMeasuringGivesFailuresNotACrash) {
    daq.averaging.TurboAveraging = 1;
    // The board goes after the sixth point's samples.
    fake.input = [this](unsigned chan, unsigned, unsigned index) {
        if (index == 30) {
            fake_comedi::Unplug();
        }
        return chan == 1 ? 16 * LastOutput() : 32768u;
    };
    ASSERT_EQ(Sweep(), 1);
    const quorbit::Curve& curve = quorbit::CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, kPoints);
    EXPECT_FALSE(host.beeps.empty());
    const float midVolts = static_cast<float>(RangeVolts(-10, 10, 65535, 32768));
    EXPECT_FLOAT_EQ(curve.points[kPoints - 1].y, midVolts) << "mid-scale once it is gone";
    EXPECT_FLOAT_EQ(curve.points[0].y, RangeVolts(-10, 10, 65535, 16.0 * kStart));
}

TEST_F(ComediMeasure, ABoardPluggedInAgainWhileMeasuringIsTakenUpAgain) {
    // The board goes with the 30th output write (in the sweep); the driver
    // keeps trying to open it again, and it is back at the 10th try.
    long writes = 0;
    long tries = 0;
    fake.beforeCall = [&](fake_comedi::Call call) {
        if (call == fake_comedi::DataWrite && ++writes == 30) {
            fake_comedi::Unplug();
        } else if (call == fake_comedi::Open && fake.unplugged && ++tries == 10) {
            fake_comedi::Replug();
        }
    };
    ASSERT_EQ(Sweep(), 1);
    const quorbit::Curve& curve = quorbit::CurveAt(pictures.CurrentPicture, 0);
    ASSERT_EQ(curve.count, kPoints);
    EXPECT_FALSE(host.beeps.empty());
    const float midVolts = static_cast<float>(RangeVolts(-10, 10, 65535, 32768));
    int lost = 0;
    for (int i = 0; i < kPoints; ++i) {
        lost += curve.points[i].y == midVolts ? 1 : 0;
    }
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, kPoints - 1);
    EXPECT_FLOAT_EQ(curve.points[0].y, RangeVolts(-10, 10, 65535, 16.0 * kStart));
    EXPECT_FLOAT_EQ(curve.points[kPoints - 1].y, RangeVolts(-10, 10, 65535, 16.0 * kStop))
        << "measuring again once the board is back";
    EXPECT_EQ(fake.openHandles, 1);
}

TEST_F(ComediMeasure, ABoardTakenOutWhileAWaveformPlays) {
    std::int16_t chans[1] = {0};
    std::vector<std::int16_t> values(50000, 100);
    ASSERT_EQ(d.WFM_Group_Setup(1, 1, chans, 1), 0);
    ASSERT_EQ(d.WFM_Load(1, 1, chans, values.data(), 50000, 0, 1), 0);
    ASSERT_EQ(d.WFM_ClockRate(1, 1, 0, -3, 20000, 0), 0);
    ASSERT_EQ(d.WFM_Group_Control(1, 1, 1), 0);
    fake_comedi::Unplug();
    EXPECT_EQ(d.WFM_Group_Control(1, 1, 0), -1) << "the board cannot be told to stop";
    EXPECT_EQ(d.AO_Write(1, 0, 0), -1);
    std::int16_t reading = 0;
    EXPECT_EQ(d.AI_Read(1, 1, 1, &reading), -1);
    fake_comedi::Replug();
    EXPECT_EQ(d.AO_Write(1, 0, 0), 0) << "the outputs are free on the board that came back";
    EXPECT_EQ(d.WFM_Group_Control(1, 1, 0), 0) << "nothing plays there";
}

} // namespace
} // namespace qcomedi::testing
