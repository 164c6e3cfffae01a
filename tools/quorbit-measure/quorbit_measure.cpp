// quorbit-measure: one measurement without a screen, for scripts and
// overnight runs. It starts the driver and the settings as the program
// does, puts the sweep from the command line into the program's stored
// sweep, and runs the measurement command itself: the measurement dialog
// opens on a screenless window system, where this tool plays the user who
// presses "Do It". The picture is then saved as File > Save saves it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/catalog_link.h"
#include "app/commands.h"
#include "app/program.h"
#include "app/startup.h"
#include "common/tool_program.h"
#include "files/dat_file.h"
#include "measure/journal.h"
#include "measure/measure_dialog.h"
#include "measure/measurement.h"
#include "platform/screenless_dialog.h"

namespace {

using namespace quorbit;

constexpr const char* kUsage =
    "Usage: quorbit-measure KIND [sweep options] -o FILE.dat [-d:DRIVER] [-i:SETTINGS] [-u:NAME]\n"
    "\n"
    "Runs one measurement without the GUI, with the virtual channels, delays,\n"
    "averaging and measurement settings of the settings file, and writes the\n"
    "DAT file and its info file exactly as File > Save does.\n"
    "\n"
    "KIND:\n"
    "  iv         I-V characteristic (Measurements > V(I))\n"
    "  ivf        I-V families\n"
    "  ich        Ic(H)\n"
    "  imaxh      Imax(H), the critical current of a step\n"
    "  ict        Ic(T)\n"
    "  vt         V(T)\n"
    "  waveforms  digital waveforms\n"
    "\n"
    "Sweep options (what is not given keeps the program's stored sweep):\n"
    "  --start N, --stop N, --step N  the main sweep, in sweep units (the swept\n"
    "                   current's whole DAC range spread over 0-65535), as the\n"
    "                   measurement dialog keeps them\n"
    "  --readings       take --start/--stop/--step (and the second sweep's) as\n"
    "                   DAC readings of the swept current instead\n"
    "  --two-directions sweep from start to stop and back\n"
    "  --start2 N, --stop2 N, --step2 N, --two-directions2\n"
    "                   the second sweep of ivf\n"
    "  --points N       number of points of ict and vt\n"
    "  --recover [JOURNAL]  measure nothing: write the measurement that a crash\n"
    "                   interrupted, from its journal (by default the one\n"
    "                   beside the settings file, kyn.journal beside kyn.ini),\n"
    "                   into -o FILE.dat, and remove the journal\n"
    "\n"
    "  -o FILE.dat      the file to write (its info file goes beside it)\n"
    "  -d:DRIVER        driver library (default libbenchsim.so beside the program)\n"
    "  -i:SETTINGS      settings file (default kyn.ini beside the program)\n"
    "  -u:NAME          the operator's name, written into the info file as the\n"
    "                   picture's designer (default: anonymous)\n"
    "  --help           show this text\n"
    "\n"
    "Progress goes to standard error: a bar on a terminal, percentage lines\n"
    "otherwise. Ctrl+C (SIGINT or SIGTERM) stops the measurement as Escape does\n"
    "in the program: the points measured so far are kept and every current\n"
    "returns to where it was; a second Ctrl+C ends the tool at once. Questions\n"
    "the program would ask get the safe answer; every message is printed.\n"
    "\n"
    "While it measures, the points also go into the journal beside the settings\n"
    "file; it stays until the DAT file is written, so a run whose file cannot be\n"
    "written (status 3) is written out later with --recover.\n"
    "\n"
    "Exit status: 0 the file was written, 1 the measurement was refused or\n"
    "measured nothing (the reason on standard error), 2 the driver or the\n"
    "settings cannot be used, 3 the file cannot be written, 4 the file was\n"
    "written but driver calls failed during the measurement (their counts on\n"
    "standard error and in the info file's comment: those points are not\n"
    "measured values).\n";

// The exit statuses the help text names.
enum Status : int {
    kWritten = 0,
    kRefused = 1,
    kUnusable = 2,
    kNotWritten = 3,
    kWrittenWithFailures = 4,
};

struct Kind {
    std::string_view name;
    int command;
    int sweep1, sweep2; // stored sweep slots; -1 none
    bool pointCount;    // a plain number of points (the temperature sweeps)
};

constexpr Kind kKinds[] = {
    {"iv", 29, measure::kSweepIv, -1, false},
    {"ivf", 186, measure::kSweepIv, measure::kSweepFamily, false},
    {"ich", 213, measure::kSweepIcH, -1, false},
    {"imaxh", 185, measure::kSweepIcH, -1, false},
    {"ict", 152, measure::kSweepIcT, -1, true},
    {"vt", 153, measure::kSweepVT, -1, true},
    {"waveforms", 154, measure::kSweepIv, -1, false},
};

struct SweepArgs {
    long start = -1, stop = -1, step = -1; // -1: not given
    bool twoDirections = false;
};

struct Arguments {
    const Kind* kind = nullptr;
    SweepArgs sweep1, sweep2;
    bool readings = false;
    bool recover = false;
    std::string journal; // with --recover; empty: the one beside the settings file
    long points = -1;
    std::string output;
};

bool Fail(const std::string& text) {
    std::fprintf(stderr, "quorbit-measure: %s\n", text.c_str());
    return false;
}

bool ParseCount(std::string_view name, const char* text, long max, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 0 || value > max)
        return Fail(std::string(name) + " takes a whole number from 0 to " + std::to_string(max));
    return true;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        auto number = [&](long max, long& value) {
            if (!hasValue)
                return Fail(std::string(a) + " needs a value");
            return ParseCount(a, argv[++i], max, value);
        };
        if (tools::IsProgramOption(a)) {
            continue;
        } else if (a == "-o") {
            if (!hasValue)
                return Fail("-o needs a file");
            args.output = argv[++i];
        } else if (a == "--start" || a == "--stop" || a == "--step" || a == "--start2" ||
                   a == "--stop2" || a == "--step2") {
            SweepArgs& s = a.back() == '2' ? args.sweep2 : args.sweep1;
            const std::string_view what = a.substr(2, 4);
            long& target = what == "star" ? s.start : what == "stop" ? s.stop : s.step;
            if (!number(65535, target))
                return false;
        } else if (a == "--two-directions") {
            args.sweep1.twoDirections = true;
        } else if (a == "--two-directions2") {
            args.sweep2.twoDirections = true;
        } else if (a == "--readings") {
            args.readings = true;
        } else if (a == "--recover") {
            args.recover = true;
            if (hasValue && argv[i + 1][0] != '-' && !tools::IsProgramOption(argv[i + 1]))
                args.journal = argv[++i];
        } else if (a == "--points") {
            if (!number(65535, args.points))
                return false;
        } else if (!a.empty() && a[0] == '-') {
            return Fail("unknown option " + std::string(a) + " (see --help)");
        } else if (!args.kind) {
            for (const Kind& k : kKinds)
                if (k.name == a)
                    args.kind = &k;
            if (!args.kind)
                return Fail("unknown measurement " + std::string(a) + " (see --help)");
        } else {
            return Fail("more than one measurement: " + std::string(a));
        }
    }
    if (!args.kind && !args.recover)
        return Fail("no measurement given (see --help)");
    if (args.kind && args.recover)
        return Fail("--recover takes no measurement");
    if (args.output.empty())
        return Fail("no output file: give -o FILE.dat");
    if (args.sweep1.step == 0 || args.sweep2.step == 0)
        return Fail("a step of 0 never moves");
    return true;
}

// The sweep of the command line into the stored sweep the measurement's
// dialog starts from. DAC readings become sweep units of the sweep's own
// current, as the dialog's fields would hold them.
void StoreSweep(app::Program& p, measure::SweepRange& stored, const SweepArgs& given,
                bool readings) {
    const int current = stored.findCurrent ? stored.findCurrent(p.daq.channels) : -1;
    auto units = [&](long v) -> std::uint16_t {
        if (!readings)
            return static_cast<std::uint16_t>(v);
        return measure::ReadingToSweep(p.daq.channels, current, static_cast<std::uint16_t>(v));
    };
    if (given.start >= 0)
        stored.start = units(given.start);
    if (given.stop >= 0)
        stored.stop = units(given.stop);
    if (given.step > 0) {
        const long perReading =
            readings ? measure::SweepUnitsPerReading(p.daq.channels, current) : 1;
        stored.step = static_cast<std::uint16_t>(std::min(65535L, given.step * perReading));
    }
    if (given.twoDirections)
        stored.twoDirections = 1;
}

// Progress from what the procedures write into the dialog's Points and
// Curves displays ("%u/%u"). Every line on standard error ends with a line
// end: one percentage a line when it is no terminal; on a terminal one bar
// redrawn in place, whose line is ended at the end and before any message
// is written below it.
class Progress {
public:
    Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { EndLine(); }
    void Points(std::string_view text) {
        Parse(text, points_, pointTotal_);
        Show();
    }
    void Curves(std::string_view text) {
        Parse(text, curves_, curveTotal_);
        Show();
    }
    // The measurement ran to its end: the displays are updated only every
    // InteractionTime, so the last one shown may be short of the end.
    void Done() {
        ShowPercent(100);
        EndLine();
    }
    // The terminal's bar, when it is on the line, gets its line end.
    void EndLine() {
        if (!barOpen_)
            return;
        std::fputc('\n', stderr);
        std::fflush(stderr);
        barOpen_ = false;
    }

private:
    static void Parse(std::string_view text, unsigned& done, unsigned& total) {
        unsigned d = 0, t = 0;
        if (std::sscanf(std::string(text).c_str(), "%u/%u", &d, &t) == 2 && t > 0) {
            done = d;
            total = t;
        }
    }
    void Show() {
        if (pointTotal_ == 0)
            return;
        double fraction = static_cast<double>(points_) / pointTotal_;
        if (curveTotal_ > 0)
            fraction = (curves_ + fraction) / curveTotal_;
        ShowPercent(std::min(100, static_cast<int>(fraction * 100.0)));
    }
    void ShowPercent(int percent) {
        if (percent == shown_)
            return;
        shown_ = percent;
        if (terminal_) {
            char bar[41];
            const int filled = percent * 40 / 100;
            for (int i = 0; i < 40; ++i)
                bar[i] = i < filled ? '#' : '.';
            bar[40] = '\0';
            std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
            barOpen_ = true;
        } else {
            std::fprintf(stderr, "%d%%\n", percent);
        }
        std::fflush(stderr);
    }

    bool terminal_;
    bool barOpen_ = false; // the bar was drawn and its line not ended
    int shown_ = -1;
    unsigned points_ = 0, pointTotal_ = 0, curves_ = 0, curveTotal_ = 0;
};

// The measurement dialog as the tool sees it: a screenless dialog whose
// progress displays feed the progress line.
class MeasurementWindow final : public platform::ScreenlessDialog {
public:
    MeasurementWindow(const platform::DialogTemplate& t, platform::DialogProcedure& p,
                      Progress& progress)
        : ScreenlessDialog(t, p, platform::WindowHandle{0x4D45}), progress_(progress) {}
    void SetText(int id, std::string_view text) override {
        ScreenlessDialog::SetText(id, text);
        if (id == measure::ctl::Points)
            progress_.Points(text);
        else if (id == measure::ctl::Curves)
            progress_.Curves(text);
    }

private:
    Progress& progress_;
};

bool IsMeasurementTemplate(int number) {
    return number == measure::kIvTemplate || number == measure::kFamilyTemplate ||
           number == measure::kPointsTemplate;
}

} // namespace

// The status of a run whose file was written: the failed driver calls
// (already in the file's comment) are said once more here, for scripts.
int WrittenStatus(const daq::DriverFailures& failures) {
    if (!failures.Any())
        return kWritten;
    Fail(daq::DriverFailureText(failures));
    return kWrittenWithFailures;
}

// --recover: the journal a killed measurement left (by default beside the
// settings file) becomes the DAT file, with the channel settings it was
// measured with. The journal goes only once the file is on disk.
int Recover(tools::ToolProgram& tool, const std::string& output, std::string journal) {
    app::Program& program = tool.program;
    if (journal.empty())
        journal = measure::JournalPathFor(program.SettingsPath.view());
    measure::LeftJournal found;
    const measure::LeftJournal::State state = found.Open(journal);
    if (state == measure::LeftJournal::State::InUse) {
        Fail(measure::JournalInUseText(journal) + "\n(it is not an interrupted one)");
        return kRefused;
    }
    measure::RecoveredMeasurement recovered;
    if (state == measure::LeftJournal::State::None || !found.Read(recovered) ||
        recovered.points == 0) {
        // A journal without a point holds nothing to recover: it goes.
        if (state == measure::LeftJournal::State::Left)
            found.Remove();
        Fail("no interrupted measurement in " + journal);
        return kRefused;
    }
    SwapCurveSets(program.pictures.CurrentPicture, recovered.picture);
    measure::RestoreJournalSettings(recovered, program.daq);
    // As after a measurement: the view follows the points.
    if (program.options.axes.RescalePlotAfterMeasurement)
        program.AutoScale = true;
    DataFileContext out = program.MakeDataFileContext();
    out.path = output;
    if (WriteDatFile(out) != 0) {
        Fail(output + ": cannot be written; the journal stays");
        return kNotWritten;
    }
    app::RecordRecoveredFile(program, journal, recovered, output);
    found.Remove();
    std::fprintf(stderr, "quorbit-measure: %u points recovered into %s\n",
                 static_cast<unsigned>(recovered.points), output.c_str());
    return WrittenStatus(recovered.failures);
}

// Before a measurement: a journal beside the settings file that a crash
// left must be written out first (this run's would replace it), one that
// another process measures into means that process runs with these
// settings, and one without a point is only removed.
bool JournalAllowsMeasuring(const app::Program& program) {
    const std::string journal = measure::JournalPathFor(program.SettingsPath.view());
    measure::LeftJournal found;
    switch (found.Open(journal)) {
    case measure::LeftJournal::State::None:
        return true;
    case measure::LeftJournal::State::InUse:
        return Fail(measure::JournalInUseText(journal));
    case measure::LeftJournal::State::Left:
        break;
    }
    measure::RecoveredMeasurement recovered;
    if (found.Read(recovered) && recovered.points > 0)
        return Fail("an interrupted measurement waits in " + journal +
                    "; write it out with --recover first");
    found.Remove();
    return true;
}

int main(int argc, char** argv) {
    if (tools::AskedForHelp(argc, argv, kUsage))
        return 0;
    Arguments args;
    if (!ParseArguments(argc, argv, args))
        return kRefused;
    if (args.recover) {
        tools::ToolProgram tool("quorbit-measure");
        if (!tool.Enter(argc, argv))
            return kUnusable;
        // The boards, when the driver answers, confirm the channels of the
        // recovered settings as they did for the measurement; without them
        // the file is still written.
        if (app::StartDriverAndBoards(tool.program) != 1)
            Fail("the driver does not answer; the channels are written as the journal has them");
        if (!tool.LoadSettings())
            return kUnusable;
        app::AttachCatalog(tool.program, false);
        return Recover(tool, args.output, args.journal);
    }
    const app::CommandEntry* command = app::FindCommand(args.kind->command);
    if (!command || !command->handler) {
        Fail(std::string(args.kind->name) + " cannot be measured by this build yet");
        return kRefused;
    }

    // Before the tool, so that it outlives the host's hook into it.
    Progress progress;
    tools::ToolProgram tool("quorbit-measure");
    if (!tool.Enter(argc, argv))
        return kRefused;
    app::Program& program = tool.program;
    tools::ConsoleHost& host = tool.host;
    if (app::StartDriverAndBoards(program) != 1 || !tool.LoadSettings())
        return kUnusable;
    app::AttachCatalog(program, false);
    if (!JournalAllowsMeasuring(program))
        return kRefused;

    auto& sweeps = program.measure.sweeps;
    if (args.kind->pointCount && args.points >= 0) {
        sweeps[args.kind->sweep1].start = 0;
        sweeps[args.kind->sweep1].stop = static_cast<std::uint16_t>(args.points);
        sweeps[args.kind->sweep1].step = 1;
    }
    if (args.kind->sweep1 >= 0 && !args.kind->pointCount)
        StoreSweep(program, sweeps[args.kind->sweep1], args.sweep1, args.readings);
    if (args.kind->sweep2 >= 0)
        StoreSweep(program, sweeps[args.kind->sweep2], args.sweep2, args.readings);

    // The user at the measurement dialog presses "Do It" at once; any other
    // dialog a procedure might open is cancelled.
    // A message during the measurement goes below the bar, not onto its line.
    host.beforeMessage = [&progress] { progress.EndLine(); };
    host.runModal = [&](const platform::DialogTemplate& t, platform::DialogProcedure& procedure,
                        std::intptr_t param) {
        if (!IsMeasurementTemplate(t.number))
            return 0;
        MeasurementWindow window(t, procedure, progress);
        window.Initialise(param);
        if (!window.Ended())
            window.Click(platform::IdOk);
        if (!window.Ended())
            window.Close();
        return window.EndCode();
    };
    tools::CatchInterrupts();
    const int result = app::DispatchCommand(program, args.kind->command);
    if (result == 1 && program.pictures.CurrentPicture.count != 0 && !tools::Interrupted())
        progress.Done();
    // What follows (the file, a failure, the interruption) is said below the bar.
    progress.EndLine();
    if (result != 1)
        return kRefused; // the procedure said why
    if (program.pictures.CurrentPicture.count == 0) {
        Fail(tools::Interrupted() ? "stopped before five points were measured; nothing written"
                                  : "nothing was measured; nothing written");
        return kRefused;
    }
    DataFileContext out = program.MakeDataFileContext();
    out.path = args.output;
    if (WriteDatFile(out) != 0) {
        if (program.journal.holdsFile())
            Fail(args.output + ": cannot be written; the measurement stays in " +
                 program.journal.path() + ": write it out with --recover " +
                 program.journal.path() + " -o OTHER.dat");
        else
            Fail(args.output + ": cannot be written");
        return kNotWritten;
    }
    // On disk: the journal has done its work.
    program.journal.Discard();
    app::RecordDatFile(program, "save", args.output);
    if (tools::Interrupted())
        Fail("stopped; the points measured so far are in " + args.output);
    return WrittenStatus(program.daq.failures);
}
