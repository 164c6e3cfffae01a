// quorbit-curves: the Math menu without the GUI. Reads a DAT file (with its
// info file, as File > Open does) or a DXB drawing, applies the operations
// in the order given with the program's own commands and settings, and
// writes the picture as File > Save would; or prints the Rn/Ic listing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/program.h"
#include "common/tool_program.h"
#include "curve_analysis_option.h"
#include "files/dat_file.h"
#include "files/dxb_file.h"
#include "map_output.h"
#include "math/math_commands.h"
#include "math/resistance_ic.h"
#include "settings/setting_table.h"

namespace {

using namespace quorbit;

constexpr const char* kUsage =
    "Usage: quorbit-curves IN [operations...] -o OUT.dat [-i:SETTINGS]\n"
    "       quorbit-curves IN [operations...] --rn-ic [-i:SETTINGS]\n"
    "       quorbit-curves IN [operations...] --analyse iv|fraunhofer [options]\n"
    "                      [-o OUT.dat] [-i:SETTINGS]\n"
    "       quorbit-curves IN [operations...] --map OUT.png|pdf|svg [map options]\n"
    "\n"
    "Reads IN, a DAT file (with its info file beside it when there is one;\n"
    "without one, two columns: x and y of one curve per column pair) or a DXB\n"
    "drawing, applies the operations in the order given with Quorbit's own\n"
    "curve math and the math settings of the settings file, and writes OUT.dat\n"
    "and its info file exactly as File > Save does.\n"
    "\n"
    "Operations (the Math menu's commands):\n"
    "  --smooth N           moving average over 2N+1 points (N from 0 to 128)\n"
    "  --filter             remove single-point spikes (FilterParameter setting)\n"
    "  --skip-extra-points  drop points on straight stretches\n"
    "  --shift X,Y          add X to every x and Y to every y\n"
    "  --scale X,Y          multiply every x by X and every y by Y\n"
    "  --swap-xy            exchange x and y\n"
    "  --reverse            first point <--> last point\n"
    "  --normalise ymin|ymax  (Y-Ymin)/Ymin or (Y-Ymin)/Ymax\n"
    "  --derivative x|y     replace the picture by dY/dX against x or y\n"
    "  --relative-to K      plot every other curve against curve K (from 0)\n"
    "\n"
    "  --rn-ic              print the Rn/Ic listing on standard output (with -o\n"
    "                       as well, the file is written too)\n"
    "  --analyse iv|fraunhofer  print the junction analysis of every curve:\n"
    "                       iv: Ic+, Ic-, Ir+, Ir-, Rn with its error, excess\n"
    "                       current, IcRn; fraunhofer: the fit of the Ic(H)\n"
    "                       pattern, the minima and the effective area\n"
    "  --criterion C        iv: a voltage in volts (the threshold), dvdi (the\n"
    "                       dV/dI maximum) or jump[:F] (fraction F of the voltage\n"
    "                       jump, 0.5 when not given); default: the Analysis\n"
    "                       settings, whose threshold 0 means the Ic<H> Criteria\n"
    "  --rn-from M          iv: fit Rn beyond M x Ic (default from the settings, 1)\n"
    "  --rsj                iv: also fit V = Rn sqrt(I^2 - Ic^2)\n"
    "  --field-calibration T  fraunhofer: tesla per ampere of field current, for\n"
    "                       the effective area\n"
    "  --fields FROM,TO     fraunhofer: only the field currents from FROM to TO\n"
    "  --json               print the analysis as a JSON array, one object per curve\n"
    "  --fit-curves         add the fitted curves to the file written\n"
    "  --profile            fraunhofer: with --fit-curves, add J(x) too (x in\n"
    "                       junction widths; also when the settings' Add J(x) is on)\n"
    "  --map OUT            draw the curves as a colour map into OUT.png, OUT.pdf or\n"
    "                       OUT.svg, one row per curve at its Sweep 2 current\n"
    "  --map-value y|dydx|abs  colour by y (default), dy/dx as the derivative\n"
    "                       window computes it, or |y|\n"
    "  --map-scale viridis|diverging  the colour scale (default viridis)\n"
    "  --map-log            colour |value| on a logarithmic scale\n"
    "  --map-limits LOW,HIGH  fixed colour limits (default: the values' range)\n"
    "  -o OUT.dat           the file to write\n"
    "  -i:SETTINGS          settings file (default kyn.ini beside the program)\n"
    "  --help               show this text\n"
    "\n"
    "Messages the program would show go to standard error; an info file that is\n"
    "missing or bad is read without (the columns in pairs), one saved with another\n"
    "version of the DAT file makes the input unreadable.\n"
    "Exit status: 0 done, 1 bad arguments, a settings file that cannot be read, an\n"
    "input that is missing, cannot be read or holds no curve, a refused operation or\n"
    "an analysis report that cannot be written (nothing is written then), 3 the file\n"
    "cannot be written.\n";

enum class Op {
    Smooth,
    Filter,
    Skip,
    Shift,
    Scale,
    SwapXY,
    Reverse,
    Normalise,
    Derivative,
    RelativeTo
};

struct Operation {
    Op op;
    double a = 0, b = 0; // the values given with it
    int which = 0;       // ymin/ymax, x/y
    std::string text;    // as given, for messages
};

struct Arguments {
    std::string input, output;
    std::vector<Operation> operations;
    bool rnIc = false;
    tools::AnalysisArguments analysis;
    bool map = false; // --map OUT is written
};

bool ParseNumber(std::string_view s, double& value) {
    std::string text(s);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

bool ParsePair(std::string_view s, double& x, double& y) {
    const std::size_t comma = s.find(',');
    return comma != std::string_view::npos && ParseNumber(s.substr(0, comma), x) &&
           ParseNumber(s.substr(comma + 1), y);
}

bool Fail(const std::string& text) {
    std::fprintf(stderr, "quorbit-curves: %s\n", text.c_str());
    return false;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc)
                return Fail(std::string(a) + " needs a value");
            v = argv[++i];
            return true;
        };
        std::string_view v;
        Operation o{};
        o.text = std::string(a);
        if (tools::IsProgramOption(a)) {
            continue;
        } else if (a == "-o") {
            if (!value(v))
                return false;
            args.output = std::string(v);
        } else if (a == "--rn-ic") {
            args.rnIc = true;
        } else if (a == "--smooth") {
            // The Smooth dialog takes half-widths of 0 to 128 points.
            if (!value(v) || !ParseNumber(v, o.a) || o.a < 0 || o.a > 128 ||
                o.a != static_cast<int>(o.a))
                return Fail("--smooth takes a whole number of points from 0 to 128");
            o.op = Op::Smooth;
            args.operations.push_back(o);
        } else if (a == "--filter") {
            o.op = Op::Filter;
            args.operations.push_back(o);
        } else if (a == "--skip-extra-points") {
            o.op = Op::Skip;
            args.operations.push_back(o);
        } else if (a == "--shift" || a == "--scale") {
            if (!value(v) || !ParsePair(v, o.a, o.b))
                return Fail(std::string(a) + " takes X,Y");
            o.op = a == "--shift" ? Op::Shift : Op::Scale;
            args.operations.push_back(o);
        } else if (a == "--swap-xy") {
            o.op = Op::SwapXY;
            args.operations.push_back(o);
        } else if (a == "--reverse") {
            o.op = Op::Reverse;
            args.operations.push_back(o);
        } else if (a == "--normalise") {
            if (!value(v) || (v != "ymin" && v != "ymax"))
                return Fail("--normalise takes ymin or ymax");
            o.op = Op::Normalise;
            o.which = v == "ymin" ? 0 : 1;
            args.operations.push_back(o);
        } else if (a == "--derivative") {
            if (!value(v) || (v != "x" && v != "y"))
                return Fail("--derivative takes x or y");
            o.op = Op::Derivative;
            o.which = v == "x" ? 0 : 1;
            args.operations.push_back(o);
        } else if (a == "--relative-to") {
            if (!value(v) || !ParseNumber(v, o.a) || o.a < 0 || o.a > 65534 ||
                o.a != static_cast<int>(o.a))
                return Fail("--relative-to takes a curve number from 0");
            o.op = Op::RelativeTo;
            args.operations.push_back(o);
        } else if (const int taken = tools::ParseAnalysisOption(argc, argv, i, args.analysis)) {
            if (taken < 0)
                return false;
        } else if (!a.empty() && a[0] == '-') {
            return Fail("unknown option " + std::string(a) + " (see --help)");
        } else if (args.input.empty()) {
            args.input = std::string(a);
        } else {
            return Fail("more than one input file: " + std::string(a));
        }
    }
    if (args.input.empty())
        return Fail("no input file (see --help)");
    if (args.output.empty() && !args.rnIc && !args.analysis.requested && !args.map)
        return Fail("no output file: give -o OUT.dat, --rn-ic, --analyse or --map OUT");
    const tools::AnalysisArguments& an = args.analysis;
    if (!an.requested &&
        (an.json || an.fitCurves || an.profile || an.rsj || an.criterion || an.threshold ||
         an.jumpFraction || an.rnFromIc || an.fieldCalibration || an.fields))
        return Fail(
            "--json, --fit-curves, --profile, --rsj, --criterion, --rn-from, --field-calibration "
            "and --fields take effect only with --analyse iv|fraunhofer");
    if (an.profile && !an.fitCurves)
        return Fail("--profile takes effect only with --fit-curves");
    if (args.analysis.fitCurves && args.output.empty())
        return Fail("--fit-curves needs -o OUT.dat");
    return true;
}

bool EndsWithDat(std::string_view path) {
    if (path.size() < 4)
        return false;
    std::string ext(path.substr(path.size() - 4));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dat";
}

// A Shift or Scale dialog answered as a user would: the values typed into
// their fields, then OK.
int AnswerTableDialog(Ui& ui, SettingTable& table,
                      const std::vector<std::pair<int, float>>& typed) {
    TableSnapshot(ui, table);
    for (const auto& [control, value] : typed)
        for (SettingField& row : table.rows)
            if (row.control == control)
                row.working = value;
    TableApply(ui, table);
    return 1;
}

// The input must exist and be readable before the readers see it: a tool
// says that a file is missing instead of asking about its info file.
bool InputReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(path + ": " + std::strerror(errno));
    ::close(fd);
    return true;
}

// A curve with at least one point: what the input must give.
bool HasCurve(const CurveSet& picture) {
    for (std::uint16_t i = 0; i < picture.count; ++i)
        if (picture.curves[i].count > 0)
            return true;
    return false;
}

int Apply(app::Program& p, const Operation& o) {
    MathContext ctx = p.MakeMathContext();
    std::vector<std::pair<int, float>> typed;
    ctx.runTableDialog = [&](int, SettingTable& table) {
        return AnswerTableDialog(p.ui, table, typed);
    };
    switch (o.op) {
    case Op::Smooth:
        p.mathSettings.smoothParameter = static_cast<std::uint16_t>(o.a);
        return SmoothCommand(ctx);
    case Op::Filter:
        return FilterCommand(ctx);
    case Op::Skip:
        return SkipExtraPointsCommand(ctx);
    case Op::Shift:
        typed = {{1220, static_cast<float>(o.a)}, {1221, static_cast<float>(o.b)}};
        return ShiftCommand(ctx);
    case Op::Scale:
        typed = {{1222, static_cast<float>(o.a)},
                 {1224, 1.0f},
                 {1226, static_cast<float>(o.b)},
                 {1227, 1.0f}};
        return ScaleCommand(ctx);
    case Op::SwapXY:
        return ExchangeAxesCommand(ctx);
    case Op::Reverse:
        return ReversePointsCommand(ctx);
    case Op::Normalise:
        return NormaliseCommand(ctx, o.which == 0 ? NormaliseKind::ByYmin : NormaliseKind::ByYmax);
    case Op::Derivative:
        return DerivativeCommand(ctx, o.which == 0 ? DerivativeKind::X : DerivativeKind::Y);
    case Op::RelativeTo: {
        const int k = static_cast<int>(o.a);
        const int count = static_cast<int>(p.pictures.CurrentPicture.count);
        if (count >= 2 && k >= count) {
            std::fprintf(stderr,
                         "quorbit-curves: --relative-to: there is no curve %d (the file has %d)\n",
                         k, count);
            return 0;
        }
        ctx.chooseCurve = [k] { return k; };
        return RelativeToCurveCommand(ctx);
    }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (tools::AskedForHelp(argc, argv, kUsage))
        return 0;
    tools::MapRequest map;
    if (!tools::TakeMapOptions(argc, argv, map))
        return 1;
    Arguments args;
    args.map = map.wanted;
    if (!ParseArguments(argc, argv, args))
        return 1;

    tools::ToolProgram tool("quorbit-curves");
    // A DAT file without its info file is read as plain columns.
    tool.host.answerFor = [](std::string_view, std::string_view title, std::uint32_t) {
        return title == "Wrong or Missing INI file" ? platform::AnswerYes : 0;
    };
    if (!tool.Enter(argc, argv) || !tool.LoadSettings())
        return 1;
    app::Program& program = tool.program;

    if (!InputReadable(args.input))
        return 1;
    DataFileContext in = program.MakeDataFileContext();
    in.path = args.input;
    int read;
    if (EndsWithDat(args.input)) {
        read = ReadDatFile(in, false);
    } else {
        read = ReadDxbFile(in, false);
    }
    if (read != 0) {
        std::fprintf(stderr, "quorbit-curves: %s: cannot be read\n", args.input.c_str());
        return 1;
    }
    // An empty picture written out would replace a good file with nothing.
    if (!HasCurve(program.pictures.CurrentPicture)) {
        std::fprintf(stderr, "quorbit-curves: %s: no curve in the file; nothing written\n",
                     args.input.c_str());
        return 1;
    }

    // Each command answers 1 when it changed the picture and 0 when it
    // refused (its message is on stderr already); a refused step stops the
    // run, so that no file stands for a result that was never computed.
    for (const Operation& o : args.operations) {
        const int applied = Apply(program, o);
        if (applied < 0) {
            std::fprintf(stderr, "quorbit-curves: %s: not enough memory\n", o.text.c_str());
            return 1;
        }
        if (applied == 0) {
            std::fprintf(stderr, "quorbit-curves: %s was refused; nothing written\n",
                         o.text.c_str());
            return 1;
        }
    }

    if (args.rnIc) {
        const std::string listing =
            ResistanceIcListing(program.pictures.CurrentPicture, program.mathSettings.icCriterion);
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        if (args.output.empty() && !args.analysis.requested && !map.wanted)
            return 0;
    }
    if (args.analysis.requested) {
        if (!tools::RunAnalysis(program, args.analysis))
            return 1;
        if (args.output.empty() && !map.wanted)
            return 0;
    }
    if (map.wanted) {
        if (const int status = tools::WriteMapFile(program, map); status != 0)
            return status;
        if (args.output.empty())
            return 0;
    }
    DataFileContext out = program.MakeDataFileContext();
    out.path = args.output;
    if (WriteDatFile(out) != 0) {
        std::fprintf(stderr, "quorbit-curves: %s: cannot be written\n", args.output.c_str());
        return 3;
    }
    return 0;
}
