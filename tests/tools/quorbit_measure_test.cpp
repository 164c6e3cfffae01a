// quorbit-measure run as a subprocess on Benchsim: what it writes, how it
// stops at an interrupt, and its refusals.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/tool_run.h"

namespace quorbit {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::ToolRun;
using testing::WriteBytes;

// A Sweep/Define Ic current on device 3's DAC channel 0 through 1 kOhm and a
// voltmeter on its ADC channel 1: Benchsim's junction. Channel 1 of the DAC,
// the coil, is described but not connected.
constexpr const char* kJunctionChannels = "[Virtual Currents]\n"
                                          "VirtCurr[000].kind=2\n"
                                          "VirtCurr[000].comment=Bias\n"
                                          "VirtCurr[000].DACSlot=0\n"
                                          "VirtCurr[000].DACChan=0\n"
                                          "VirtCurr[000].R=1000\n"
                                          "VirtCurr[001].comment=Coil\n"
                                          "VirtCurr[001].DACSlot=0\n"
                                          "VirtCurr[001].DACChan=1\n"
                                          "VirtCurr[001].R=1000\n"
                                          "[Virtual Voltages]\n"
                                          "VirtVolt[000].kind=1\n"
                                          "VirtVolt[000].comment=Junction\n"
                                          "VirtVolt[000].ADCSlot=0\n"
                                          "VirtVolt[000].ADCChan=1\n"
                                          "VirtVolt[000].ADCGain=1\n"
                                          "VirtVolt[000].extGain=1\n";

ToolRun Measure(const std::vector<std::string>& args, const TempDir& dir) {
    return testing::RunTool(QUORBIT_MEASURE_PATH, args, dir);
}

std::vector<std::pair<double, double>> ReadColumns(const std::string& path) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in(ReadBytes(path));
    double x, y;
    while (in >> x >> y)
        points.emplace_back(x, y);
    return points;
}

// Benchsim's junction in its 12-bit units: 16 readings of the 16-bit board a
// unit, so a bias of u units is 16 u x 10 V / 32768 over 1 kOhm.
double AmpsOfUnits(double units) {
    return units * 16.0 * 10.0 / 32768.0 / 1000.0;
}

TEST(QuorbitMeasure, IvOnBenchsimShowsTheHystereticCharacteristic) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    const ToolRun run = Measure({"iv", "--two-directions", "--step", "64", "-o", dir.File("iv.dat"),
                                 "-i:" + dir.File("kyn.ini")},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto points = ReadColumns(dir.File("iv.dat"));
    ASSERT_EQ(points.size(), 2u * 1024u);
    EXPECT_NE(ReadBytes(dir.File("iv.ini")).find("GraphName=IVC"), std::string::npos);

    // Up: zero voltage until the bias passes the critical current (about
    // 1560 units), then the ohmic branch.
    double switching = 0;
    for (std::size_t i = 1; i < 1024 && switching == 0; ++i)
        if (points[i].first > 0 && points[i].second > 1.0 && std::abs(points[i - 1].second) < 0.1)
            switching = points[i].first;
    EXPECT_NEAR(switching, AmpsOfUnits(1560), AmpsOfUnits(40));
    // Down: the junction stays resistive below the critical current (the
    // return branch) and falls back to zero voltage near the bottom of it.
    double retrapping = 0;
    for (std::size_t i = 1025; i < 2048 && retrapping == 0; ++i)
        if (points[i].first > 0 && std::abs(points[i].second) < 0.1 && points[i - 1].second > 0.1)
            retrapping = points[i].first;
    EXPECT_GT(retrapping, 0.0);
    EXPECT_LT(retrapping, AmpsOfUnits(400));
    // Negative side: the reset and the negative switching.
    EXPECT_LT(points.front().first, 0.0);
    EXPECT_LT(points.front().second, -5.0);
    EXPECT_LT(points.back().second, -5.0);
}

TEST(QuorbitMeasure, IchOnBenchsimDrawsTheFraunhoferPattern) {
    TempDir dir;
    // The coil on device 3's DAC channel 1 made the field current, and
    // search settings under which Benchsim's junction resets at every field
    // point.
    std::string channels = kJunctionChannels;
    channels.insert(channels.find("VirtCurr[001].comment"), "VirtCurr[001].kind=4\n");
    WriteBytes(dir.File("kyn.ini"), channels + "[Math]\n"
                                               "Ic(H)ForwardStep=16\n"
                                               "Ic(H)BackwardStep=512\n"
                                               "Ic(H)ZeroStep=1\n"
                                               "Ic(H)Criterion=0.1\n");
    // The field from -640 to +640 units in steps of 16 (256 readings).
    const ToolRun run =
        Measure({"ich", "--readings", "--start", "22528", "--stop", "43008", "--step", "256", "-o",
                 dir.File("ich.dat"), "-i:" + dir.File("kyn.ini")},
                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadBytes(dir.File("ich.ini")).find("GraphName=Ic(H) graph"), std::string::npos);
    const auto points = ReadColumns(dir.File("ich.dat"));
    ASSERT_EQ(points.size(), 81u);
    auto at = [&](double fieldUnits) {
        for (const auto& [h, ic] : points)
            if (std::abs(h - AmpsOfUnits(fieldUnits)) < AmpsOfUnits(4))
                return ic;
        ADD_FAILURE() << "no point at a field of " << fieldUnits;
        return 0.0;
    };
    // The central maximum, the first minima at +-314 units (the nearest
    // points are at +-320), the side lobes between them and beyond.
    EXPECT_NEAR(at(0), AmpsOfUnits(1560), AmpsOfUnits(40));
    EXPECT_LT(at(-320), AmpsOfUnits(140));
    EXPECT_LT(at(320), AmpsOfUnits(140));
    EXPECT_GT(at(-464), AmpsOfUnits(300));
    EXPECT_GT(at(464), AmpsOfUnits(300));
    EXPECT_LT(at(464), at(0) / 2);
}

// The history of DAC channel (3, 0) from the recording driver's log.
std::vector<int> Writes(const std::string& log) {
    std::vector<int> values;
    std::istringstream in(ReadBytes(log));
    std::string tag;
    int device, chan, value;
    while (in >> tag >> device >> chan >> value)
        if (device == 3 && chan == 0)
            values.push_back(value);
    return values;
}

// quorbit-measure's I-V sweep (step 64) with the settings of dir/kyn.ini
// over the recording driver, which logs every AO write to `log`, started in
// a child process whose standard error goes to dir/stderr.txt. Its pid, or
// -1 when it could not be started.
pid_t StartRecordedSweep(const TempDir& dir, const std::string& out, const std::string& log) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QUORBIT_WRAPPED_DRIVER", BENCHSIM_PATH, 1);
        ::setenv("QUORBIT_DRIVER_LOG", log.c_str(), 1);
        const std::string driver = std::string("-d:") + RECORDING_DRIVER_PATH;
        const std::string settings = "-i:" + dir.File("kyn.ini");
        ::freopen(dir.File("stderr.txt").c_str(), "w", stderr);
        ::execl(QUORBIT_MEASURE_PATH, QUORBIT_MEASURE_PATH, "iv", "--step", "64", "-o", out.c_str(),
                driver.c_str(), settings.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

TEST(QuorbitMeasure, InterruptKeepsThePointsAndPutsTheCurrentBack) {
    TempDir dir;
    // 2 ms of decay a point: the sweep of 1024 points takes over 2 s.
    // Ramps of 128 readings: the jump to the start is 256 writes, a point one.
    WriteBytes(dir.File("kyn.ini"),
               std::string(kJunctionChannels) + "[Measure]\nSystemDecayTime=2\nMaxDACStep=128\n");
    const std::string out = dir.File("cut.dat"), log = dir.File("ao.log");
    const pid_t child = StartRecordedSweep(dir, out, log);
    ASSERT_GE(child, 0);
    // Wait until the sweep is well under way, then interrupt it.
    for (int i = 0; i < 200 && Writes(log).size() < 256 + 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << ReadBytes(dir.File("stderr.txt"));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadBytes(dir.File("stderr.txt"));
    EXPECT_NE(ReadBytes(dir.File("stderr.txt")).find("stopped"), std::string::npos);

    const auto points = ReadColumns(out);
    EXPECT_GE(points.size(), 5u);
    EXPECT_LT(points.size(), 1024u);
    const std::vector<int> writes = Writes(log);
    ASSERT_GT(writes.size(), 2u);
    // The sweep moved the current, and the last write put it back where the
    // run found it (mid-scale, driver value 0).
    EXPECT_NE(*std::min_element(writes.begin(), writes.end()), 0);
    EXPECT_EQ(writes.back(), 0);
}

// Killed outright during the sweep: the journal beside the settings file
// keeps the points written to the disk before the kill, and --recover makes
// them the DAT file and removes the journal.
TEST(QuorbitMeasure, KilledMeasurementIsRecoveredFromItsJournal) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"),
               std::string(kJunctionChannels) + "[Measure]\nSystemDecayTime=2\nMaxDACStep=128\n");
    const std::string log = dir.File("ao.log");
    const pid_t child = StartRecordedSweep(dir, dir.File("never.dat"), log);
    ASSERT_GE(child, 0);
    // Once the journal's first flush (within a second of the start) has put
    // points on the disk, the kill nothing can catch. Waiting for the file
    // rather than for a count of writes keeps the test independent of how
    // fast the sweep runs.
    const auto journalledPoints = [&] {
        const std::string text = ReadBytes(dir.File("kyn.journal"));
        std::size_t count = 0;
        for (std::size_t at = text.find("\nP "); at != std::string::npos;
             at = text.find("\nP ", at + 1))
            ++count;
        return count;
    };
    for (int i = 0; i < 600 && journalledPoints() < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(testing::FileExists(dir.File("kyn.journal")));
    EXPECT_FALSE(testing::FileExists(dir.File("never.dat")));
    // A new measurement would replace the journal: refused until recovered.
    const ToolRun refused =
        Measure({"iv", "-o", dir.File("next.dat"), "-d:" + std::string(BENCHSIM_PATH),
                 "-i:" + dir.File("kyn.ini")},
                dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--recover"), std::string::npos) << refused.err;

    // The journal taken elsewhere is named on the command line.
    const std::string moved = dir.File("moved.journal");
    ASSERT_EQ(std::rename(dir.File("kyn.journal").c_str(), moved.c_str()), 0);
    const ToolRun run =
        Measure({"--recover", moved, "-o", dir.File("rec.dat"), "-i:" + dir.File("kyn.ini")}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(testing::FileExists(moved));
    const auto points = ReadColumns(dir.File("rec.dat"));
    ASSERT_GT(points.size(), 5u);
    EXPECT_LT(points.size(), 1024u);
    // The sweep from its start: the currents rise point by point.
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GT(points[i].first, points[i - 1].first) << i;
    EXPECT_NE(ReadBytes(dir.File("rec.ini")).find("NameOfCurve0="), std::string::npos);

    // Nothing left to recover.
    const ToolRun again =
        Measure({"--recover", "-o", dir.File("rec2.dat"), "-i:" + dir.File("kyn.ini")}, dir);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no interrupted measurement"), std::string::npos) << again.err;
}

// A run whose file cannot be written keeps its measurement in the journal,
// and --recover writes it out later; a --recover whose file cannot be
// written keeps the journal too.
TEST(QuorbitMeasure, AFailedSaveKeepsTheMeasurementInItsJournal) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    const std::string settings = "-i:" + dir.File("kyn.ini");
    const std::string journal = dir.File("kyn.journal");
    const ToolRun failed =
        Measure({"iv", "--step", "256", "-o", dir.File("no/folder/a.dat"), settings}, dir);
    EXPECT_EQ(failed.status, 3) << failed.err;
    EXPECT_NE(failed.err.find("--recover"), std::string::npos) << failed.err;
    ASSERT_TRUE(testing::FileExists(journal));

    const ToolRun stillUnwritable =
        Measure({"--recover", "-o", dir.File("no/folder/b.dat"), settings}, dir);
    EXPECT_EQ(stillUnwritable.status, 3) << stillUnwritable.err;
    EXPECT_NE(stillUnwritable.err.find("the journal stays"), std::string::npos);
    ASSERT_TRUE(testing::FileExists(journal));

    const ToolRun recovered = Measure({"--recover", "-o", dir.File("b.dat"), settings}, dir);
    ASSERT_EQ(recovered.status, 0) << recovered.err;
    EXPECT_FALSE(testing::FileExists(journal));
    // The whole sweep, with the info file a finished run writes.
    EXPECT_EQ(ReadColumns(dir.File("b.dat")).size(), 256u);
    const std::string info = ReadBytes(dir.File("b.ini"));
    for (const char* line : {"GraphName=IVC", "UnitX=A", "UnitY=V", "NameOfCurve0=Junction"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;

    // The same run saved at once gives the same info file, but for its
    // date and its time spent.
    const ToolRun direct = Measure({"iv", "--step", "256", "-o", dir.File("c.dat"), settings}, dir);
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_FALSE(testing::FileExists(journal));
    const auto keys = [](const std::string& text) {
        std::map<std::string, std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                out[line.substr(0, eq)] = line.substr(eq + 1);
        // The measurement's own time, and what names the DAT file (keys
        // that a check of the pair may add).
        for (const char* varying :
             {"Date&TimeBin", "Date&Time", "TimeSpent", "DatFile", "DatSize", "DatChecksum"})
            out.erase(varying);
        return out;
    };
    EXPECT_EQ(keys(info), keys(ReadBytes(dir.File("c.ini"))));
}

// A journal that a running measurement holds (another process on the same
// settings file): quorbit-measure says so, measures nothing, recovers
// nothing and leaves it alone. A journal without a point is only removed.
TEST(QuorbitMeasure, AJournalInUseIsLeftAloneAndAnEmptyOneRemoved) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"),
               std::string(kJunctionChannels) + "[Measure]\nSystemDecayTime=2\nMaxDACStep=128\n");
    const std::string settings = "-i:" + dir.File("kyn.ini");
    const std::string journal = dir.File("kyn.journal");
    const pid_t child = StartRecordedSweep(dir, dir.File("first.dat"), dir.File("ao.log"));
    ASSERT_GE(child, 0);
    for (int i = 0; i < 600 && !testing::FileExists(journal); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(testing::FileExists(journal));
    const std::vector<std::vector<std::string>> second = {
        {"iv", "-o", dir.File("second.dat"), settings},
        {"--recover", "-o", dir.File("second.dat"), settings},
    };
    for (const auto& args : second) {
        const ToolRun run = Measure(args, dir);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("A measurement is running with these settings"), std::string::npos)
            << run.err;
        EXPECT_TRUE(testing::FileExists(journal));
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // Killed in its first moment: the journal holds no point.
    WriteBytes(journal, "Quorbit measurement journal 1\nS 0\n\n");
    const ToolRun nothing = Measure({"--recover", "-o", dir.File("r.dat"), settings}, dir);
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.err.find("no interrupted measurement"), std::string::npos) << nothing.err;
    EXPECT_FALSE(testing::FileExists(journal));
    for (const std::string& empty :
         {std::string(), std::string("Quorbit measurement journal 1\n")}) {
        WriteBytes(journal, empty);
        const ToolRun run =
            Measure({"iv", "--step", "4096", "-o", dir.File("e.dat"), settings}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(testing::FileExists(journal));
    }
}

// Driver calls that failed: the file is written, with their counts in its
// comment, and the exit status says so.
TEST(QuorbitMeasure, FailedDriverCallsGiveTheirOwnExitStatus) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    ::setenv("QUORBIT_WRAPPED_DRIVER", BENCHSIM_PATH, 1);
    ::setenv("QUORBIT_FAIL_READS_OF", "3,1", 1);
    const ToolRun run =
        Measure({"iv", "--step", "4096", "-o", dir.File("f.dat"),
                 std::string("-d:") + RECORDING_DRIVER_PATH, "-i:" + dir.File("kyn.ini")},
                dir);
    ::unsetenv("QUORBIT_FAIL_READS_OF");
    ::unsetenv("QUORBIT_WRAPPED_DRIVER");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("voltage reads and 0 current writes failed"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadColumns(dir.File("f.dat")).size(), 16u);
    EXPECT_NE(ReadBytes(dir.File("f.ini")).find("current writes failed"), std::string::npos);
}

// The help names every option of the usage line and every exit status, and
// a run that ends shows its progress up to 100 %.
TEST(QuorbitMeasure, HelpAndProgress) {
    TempDir dir;
    const ToolRun help = Measure({"--help"}, dir);
    ASSERT_EQ(help.status, 0);
    const std::string& text = help.out + help.err;
    for (const char* part : {"  -o FILE.dat", "  -d:DRIVER", "  -i:SETTINGS", "  -u:NAME",
                             "3 the file cannot be written, 4 the file was"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Progress at every point: the last display before the end is short of it.
    WriteBytes(dir.File("kyn.ini"),
               std::string(kJunctionChannels) + "[Measure]\nInteractionTime=0\n");
    const ToolRun run =
        Measure({"iv", "--step", "64", "-o", dir.File("p.dat"), "-i:" + dir.File("kyn.ini")}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int> shown;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.back() == '%')
            shown.push_back(std::stoi(line));
    ASSERT_GT(shown.size(), 2u) << run.err;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << run.err;
    EXPECT_EQ(shown.back(), 100) << run.err;
    EXPECT_EQ(run.err.back(), '\n') << "the last line has its line end too";
}

// The tool with its standard error on a terminal (a pseudo-terminal in raw
// mode, so that line ends arrive as written): what it wrote there.
ToolRun MeasureOnTerminal(const std::vector<std::string>& args) {
    ToolRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    std::vector<std::string> argv = {QUORBIT_MEASURE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        std::vector<char*> list;
        for (std::string& a : argv)
            list.push_back(a.data());
        list.push_back(nullptr);
        ::execv(list[0], list.data());
        ::_exit(127);
    }
    ::close(slave);
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        run.err.append(buffer, static_cast<std::size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// On a terminal the bar is redrawn in place; its line ends at the end, and
// before any message, which starts a line of its own. No empty line.
TEST(QuorbitMeasure, TheTerminalsBarEndsItsLine) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    const std::string settings = "-i:" + dir.File("kyn.ini");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message; // a part of a message after the bar; "" none
    } cases[] = {
        {{"iv", "--step", "256", "-o", dir.File("t.dat"), settings}, 0, ""},
        {{"iv", "--step", "256", "-o", dir.File("none/t.dat"), settings}, 3, "cannot be written"},
    };
    for (const auto& c : cases) {
        const ToolRun run = MeasureOnTerminal(c.args);
        SCOPED_TRACE(run.err);
        EXPECT_EQ(run.status, c.status);
        const std::string bar = "[########################################] 100%\n";
        EXPECT_NE(run.err.find(bar), std::string::npos);
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.back(), '\n');
        EXPECT_EQ(run.err.find("\n\n"), std::string::npos) << "an empty line";
        for (std::size_t at = run.err.find("quorbit-measure:"); at != std::string::npos;
             at = run.err.find("quorbit-measure:", at + 1))
            EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << "a message on the bar's line";
        if (c.message[0] != '\0')
            EXPECT_NE(run.err.find(c.message), std::string::npos);
    }
}

TEST(QuorbitMeasure, RefusalsAndExitStatus) {
    TempDir dir;
    WriteBytes(dir.File("none.ini"), "[Measure]\nSystemDecayTime=0\n");
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    const std::string none = "-i:" + dir.File("none.ini"), good = "-i:" + dir.File("kyn.ini");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"iv", "-o", dir.File("a.dat"), none}, 1, "No Sweep/Define_Ic virtual current found!"},
        {{"iv", good}, 1, "no output file"},
        {{"-o", dir.File("a.dat")}, 1, "no measurement"},
        {{"bogus", "-o", dir.File("a.dat")}, 1, "unknown measurement bogus"},
        {{"iv", "--step", "0", "-o", dir.File("a.dat"), good}, 1, "a step of 0"},
        {{"iv", "--start", "70000", "-o", dir.File("a.dat"), good}, 1, "--start"},
        {{"iv", "-o", dir.File("a.dat"), "-i:" + dir.File("absent.ini")}, 2, "absent.ini"},
        {{"iv", "-o", dir.File("a.dat"), good, std::string("-d:") + dir.File("no.so")}, 2, "no.so"},
        {{"iv", "-o", dir.File("no/folder/a.dat"), good}, 3, "cannot be written"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Measure(c.args, dir);
        EXPECT_EQ(run.status, c.status) << c.args[0] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadBytes(dir.File("a.dat")), "<missing>");
}

TEST(QuorbitMeasure, SweepInDacReadings) {
    TempDir dir;
    WriteBytes(dir.File("kyn.ini"), kJunctionChannels);
    // 16-bit board: a reading is one sweep unit; 32768 is zero current.
    const ToolRun run =
        Measure({"iv", "--readings", "--start", "32768", "--stop", "33792", "--step", "256", "-o",
                 dir.File("r.dat"), "-i:" + dir.File("kyn.ini")},
                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto points = ReadColumns(dir.File("r.dat"));
    ASSERT_EQ(points.size(), 5u);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(points[i].first, AmpsOfUnits(16.0 * i), AmpsOfUnits(2)) << i;
}

} // namespace
} // namespace quorbit
