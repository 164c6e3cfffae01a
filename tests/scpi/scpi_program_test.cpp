// The program's tools over the SCPI driver and the simulated instruments,
// run as the user runs them: quorbit-boards lists the instruments,
// quorbit-measure measures the simulated sample, and a fault in the middle
// of a sweep ends in the program's failure count and message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "scpi_support.h"
#include "tools/tool_run.h"

namespace qscpi::testing {
namespace {

using quorbit::testing::ReadBytes;
using quorbit::testing::RunTool;
using quorbit::testing::ToolRun;
using quorbit::testing::WriteBytes;
using sim::Instrument;

const std::string kDriver = std::string("-d:") + SCPI_DRIVER_PATH;

// The bias source: 1 mA at 10 V, so the current's R is 10 V / 1 mA. The
// voltmeter: 10 V of the channel stand for 0.1 V, so an external gain of
// 100 makes the program's volts the instrument's.
constexpr double kFullScale = 1e-3;
constexpr double kRange = 0.1;

std::string Settings(const std::string& more = "") {
    return "[Virtual Currents]\n"
           "VirtCurr[000].kind=2\n"
           "VirtCurr[000].comment=Bias\n"
           "VirtCurr[000].DACSlot=0\n"
           "VirtCurr[000].DACChan=0\n"
           "VirtCurr[000].R=10000\n"
           "VirtCurr[001].comment=Coil\n"
           "VirtCurr[001].DACSlot=0\n"
           "VirtCurr[001].DACChan=1\n"
           "VirtCurr[001].R=1000\n" +
           more +
           "[Virtual Voltages]\n"
           "VirtVolt[000].kind=1\n"
           "VirtVolt[000].comment=Junction\n"
           "VirtVolt[000].ADCSlot=0\n"
           "VirtVolt[000].ADCChan=0\n"
           "VirtVolt[000].ADCGain=1\n"
           "VirtVolt[000].extGain=100\n"
           "[Measure]\n"
           "SystemDecayTime=0\n"
           "DelayAfterJumpToStart=0\n"
           "MaxDACStep=128\n";
}

std::vector<std::pair<double, double>> ReadColumns(const std::string& path) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(ReadBytes(path));
    double x, y;
    while (in >> x >> y) {
        points.emplace_back(x, y);
    }
    return points;
}

class ScpiProgram : public ScpiTest {
protected:
    ScpiProgram() {
        Configure(SourceAndMeter(source, meter,
                                 "Dac0.FullScale=1e-3\nAdc0.Range=0.1\nDac1=" + coil.Resource() +
                                     "\nDac1.FullScale=1e-2\nDac1.Timeout=300\n"));
    }
    ToolRun Measure(std::vector<std::string> args, const std::string& settings = Settings()) {
        WriteBytes(dir.File("kyn.ini"), settings);
        args.push_back(kDriver);
        args.push_back("-i:" + dir.File("kyn.ini"));
        return RunTool(QUORBIT_MEASURE_PATH, args, dir);
    }

    Instrument source{"6221", junction};
    Instrument meter{"2182A", junction};
    Instrument coil{"GS200", junction, sim::Wire::Tcp, sim::Drives::Coil};
};

TEST_F(ScpiProgram, QuorbitBoardsPrintsTheInstruments) {
    const ToolRun run = RunTool(QUORBIT_BOARDS_PATH, {kDriver}, dir);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("NI-DAQ version 0100 detected\nSlot #01: "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("DAC 0: chassis=0 device=1 channels=2 reading=[0,32768,65535]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Device 1 DAC 0: current source, " + source.Resource() + ", " +
                           source.Idn() +
                           "\n"
                           "Device 1 DAC 1: current source, " +
                           coil.Resource() + ", " + coil.Idn() +
                           "\n"
                           "Device 1 ADC 0: voltmeter, " +
                           meter.Resource() + ", " + meter.Idn() + "\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ScpiProgram, QuorbitBoardsFailsWhenAnInstrumentDoesNotAnswer) {
    meter.faults.delayMs = 400;
    const ToolRun run = RunTool(QUORBIT_BOARDS_PATH, {kDriver}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Device 1 ADC 0: input, " + meter.Resource() + ", no answer (timeout)"),
              std::string::npos)
        << run.out;
}

TEST_F(ScpiProgram, AnIvCharacteristicOfTheResistor) {
    // From -0.122 mA to +0.122 mA in steps of 400 readings.
    const ToolRun run = Measure({"iv", "--readings", "--start", "28768", "--stop", "36768",
                                 "--step", "400", "-o", dir.File("iv.dat")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto points = ReadColumns(dir.File("iv.dat"));
    ASSERT_EQ(points.size(), 21u);
    const double count = kRange / 32768.0; // one count of the voltmeter, in volts
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double amps =
            (28768.0 + 400.0 * static_cast<double>(i) - 32768.0) / 32768.0 * kFullScale;
        EXPECT_NEAR(points[i].first, amps, kFullScale / 32768.0) << i;
        EXPECT_NEAR(points[i].second, junction.resistance * amps, count) << i;
    }
}

TEST_F(ScpiProgram, IchOfTheJunctionDrawsTheFraunhoferPattern) {
    junction.hysteretic = true;
    const std::string settings = Settings("VirtCurr[001].kind=4\n") + "[Math]\n"
                                                                      "Ic(H)ForwardStep=64\n"
                                                                      "Ic(H)BackwardStep=2048\n"
                                                                      "Ic(H)ZeroStep=1\n"
                                                                      "Ic(H)Criterion=0.005\n";
    // The coil from -1.5 to +1.5 flux quanta (3 mA) in quarter quanta.
    const ToolRun run = Measure({"ich", "--readings", "--start", "22938", "--stop", "42598",
                                 "--step", "1638", "-o", dir.File("ich.dat")},
                                settings);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto points = ReadColumns(dir.File("ich.dat"));
    ASSERT_EQ(points.size(), 13u) << ReadBytes(dir.File("ich.dat"));
    // The search steps the bias by its forward step until the voltage passes
    // the criterion, so it finds the critical current to within that step
    // (near the minima, the current at which the normal branch reaches the
    // criterion).
    const double step = 64.0 / 32768.0 * kFullScale;
    const double criterionCurrent = 0.005 / junction.resistance;
    double centre = 0;
    for (const auto& [h, ic] : points) {
        junction.coil = h;
        const double expected = std::max(junction.Critical(), criterionCurrent);
        EXPECT_NEAR(ic, expected, step + kFullScale / 32768.0) << "field current " << h;
        centre = std::max(centre, ic);
    }
    EXPECT_NEAR(centre, junction.criticalCurrent, step + kFullScale / 32768.0);
}

TEST_F(ScpiProgram, AFaultInTheSweepEndsInTheFailureCount) {
    // The voltmeter's connection closes after 8 replies: a reading fails,
    // the next call opens it again, and the sweep goes on.
    meter.faults.closeAfter = 8;
    const ToolRun run = Measure({"iv", "--readings", "--start", "28768", "--stop", "36768",
                                 "--step", "400", "-o", dir.File("iv.dat")});
    EXPECT_NE(run.err.find("voltage reads and 0 current writes failed; those points are not "
                           "measured values"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadColumns(dir.File("iv.dat")).size(), 21u);
    EXPECT_GE(meter.connections.load(), 2);
}

TEST_F(ScpiProgram, ADataOutOfRangeErrorIsAFailedWrite) {
    source.faults.levelErrors = 3;
    const ToolRun run = Measure({"iv", "--readings", "--start", "28768", "--stop", "36768",
                                 "--step", "400", "-o", dir.File("iv.dat")});
    EXPECT_NE(run.err.find("0 voltage reads and 3 current writes failed"), std::string::npos)
        << run.err;
}

} // namespace
} // namespace qscpi::testing
