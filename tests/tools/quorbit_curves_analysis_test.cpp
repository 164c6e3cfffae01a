// quorbit-curves --analyse run as a subprocess on files the program's own
// writer made: the table and the JSON objects with exactly their keys, the
// units of the file's prefixes, the fitted curves written back, and the
// refused arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "curves/curve_store.h"
#include "files/dat_file.h"
#include "tools/tool_run.h"

namespace quorbit {
namespace {

using testing::Quoted;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToolRun;
using testing::WriteBytes;

ToolRun Curves(const std::vector<std::string>& args, const TempDir& dir) {
    return testing::RunTool(QUORBIT_CURVES_PATH, args, dir);
}

void SetPoints(Curve& curve, const std::vector<CurvePoint>& points, const char* name) {
    ResizeCurve(curve, static_cast<std::uint16_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        curve.points[i] = points[i];
    curve.name.Assign(name);
}

// Curve 0 from the generator over `from`..`to` in 400 steps and back; curve
// 1 of three points, too few for any analysis.
void WriteFile(testing::ProgramFixture& f, const std::string& path, const char* xUnit,
               const char* yUnit, double from, double to, double (*y)(double, bool)) {
    CurveSet& picture = f.program.pictures.CurrentPicture;
    ResizeCurveSet(picture, 2);
    std::vector<CurvePoint> points;
    for (int i = 0; i <= 400; ++i) {
        const double x = from + (to - from) * i / 400;
        points.push_back({static_cast<float>(x), static_cast<float>(y(x, true))});
    }
    for (int i = 399; i >= 0; --i) {
        const double x = from + (to - from) * i / 400;
        points.push_back({static_cast<float>(x), static_cast<float>(y(x, false))});
    }
    SetPoints(picture.curves[0], points, "Junction");
    SetPoints(picture.curves[1], {{0, 0}, {1, 1}, {2, 2}}, "Short");
    picture.info.xUnit.Assign(xUnit);
    picture.info.yUnit.Assign(yUnit);
    DataFileContext ctx = f.program.MakeDataFileContext();
    ctx.path = path;
    ASSERT_EQ(WriteDatFile(ctx), 0);
    ClearCurveSet(picture);
}

// In mA and mV: switching at 1.0025 mA as |I| grows, retrapping at
// 0.2025 mA as it falls, 10 Ohm.
double IvInMilli(double i, bool rising) {
    const bool growing = rising == (i > 0);
    return std::fabs(i) > (growing ? 1.0025 : 0.2025) ? 10 * i : 0.0;
}

// In A: Ic0 2 mA, period 1 mA, background 50 uA.
double Pattern(double h, bool) {
    const double u = std::numbers::pi * h / 1e-3;
    return 2e-3 * std::fabs(u == 0 ? 1.0 : std::sin(u) / u) + 0.05e-3;
}

// The keys of each JSON object in order.
std::vector<std::vector<std::string>> JsonKeys(const std::string& json) {
    std::vector<std::vector<std::string>> objects;
    const std::regex object(R"(\{[^}]*\})"), key(R"re("([a-z_0-9]+)":)re");
    for (auto o = std::sregex_iterator(json.begin(), json.end(), object);
         o != std::sregex_iterator(); ++o) {
        const std::string text = o->str();
        objects.emplace_back();
        for (auto k = std::sregex_iterator(text.begin(), text.end(), key);
             k != std::sregex_iterator(); ++k)
            objects.back().push_back((*k)[1].str());
    }
    return objects;
}

double JsonNumber(const std::string& json, int object, const std::string& key) {
    std::size_t at = 0;
    for (int i = 0; i <= object; ++i)
        at = json.find('{', at + 1);
    at = json.find("\"" + key + "\": ", at);
    if (at == std::string::npos)
        return NAN;
    return std::stod(json.substr(at + key.size() + 4));
}

std::string JsonText(const std::string& json, int object, const std::string& key) {
    std::size_t at = 0;
    for (int i = 0; i <= object; ++i)
        at = json.find('{', at + 1);
    at = json.find("\"" + key + "\": ", at);
    return at == std::string::npos ? "<missing>" : json.substr(at + key.size() + 4, 4);
}

// A report that cannot reach its output (a full disk) fails the run.
TEST(QuorbitCurvesAnalysis, AReportThatCannotBeWrittenFails) {
    testing::ProgramFixture f;
    const std::string in = f.dir.File("iv.dat");
    WriteFile(f, in, "mA", "mV", -2, 2, IvInMilli);
    WriteBytes(f.dir.File("kyn.ini"), "");
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    const std::string command = Quoted(QUORBIT_CURVES_PATH) + " " + Quoted(in) +
                                " --analyse iv --criterion 1e-6 " +
                                Quoted("-i:" + f.dir.File("kyn.ini")) + " >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(QuorbitCurvesAnalysis, IvJsonInAmperesAfterTheFilesPrefixes) {
    testing::ProgramFixture f;
    const std::string in = f.dir.File("iv.dat");
    WriteFile(f, in, "mA", "mV", -2, 2, IvInMilli);
    WriteBytes(f.dir.File("kyn.ini"), "");
    const ToolRun run = Curves(
        {in, "--analyse", "iv", "--criterion", "1e-6", "--json", "-i:" + f.dir.File("kyn.ini")},
        f.dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> keys = {"curve",   "ic_plus",        "ic_minus",
                                           "ir_plus", "ir_minus",       "rn",
                                           "rn_err",  "excess_current", "icrn"};
    EXPECT_EQ(JsonKeys(run.out), (std::vector<std::vector<std::string>>{keys, keys})) << run.out;
    // Steps of 0.01 mA: each current within half a step.
    EXPECT_NEAR(JsonNumber(run.out, 0, "ic_plus"), 1.0025e-3, 0.5e-5);
    EXPECT_NEAR(JsonNumber(run.out, 0, "ic_minus"), -1.0025e-3, 0.5e-5);
    EXPECT_NEAR(JsonNumber(run.out, 0, "ir_plus"), 0.2025e-3, 0.5e-5);
    EXPECT_NEAR(JsonNumber(run.out, 0, "ir_minus"), -0.2025e-3, 0.5e-5);
    EXPECT_NEAR(JsonNumber(run.out, 0, "rn"), 10, 1e-3) << "mV over mA: ohms";
    EXPECT_NEAR(JsonNumber(run.out, 0, "icrn"), 10 * 1.0025e-3, 1e-4);
    EXPECT_EQ(JsonNumber(run.out, 0, "curve"), 0);
    EXPECT_EQ(JsonNumber(run.out, 1, "curve"), 1);
    for (const std::string& key : keys)
        if (key != "curve")
            EXPECT_EQ(JsonText(run.out, 1, key), "null") << key;

    // The table says why curve 1 has nothing.
    const ToolRun table = Curves(
        {in, "--analyse", "iv", "--criterion", "1e-6", "-i:" + f.dir.File("kyn.ini")}, f.dir);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("1 \"Short\": too few points (3; at least 5 are needed)\n"),
              std::string::npos)
        << table.out;
    EXPECT_EQ(table.out.find('\r'), std::string::npos);
}

TEST(QuorbitCurvesAnalysis, FraunhoferJsonAndFittedCurvesWrittenBack) {
    testing::ProgramFixture f;
    const std::string in = f.dir.File("ich.dat"), out = f.dir.File("fit.dat");
    WriteFile(f, in, "A", "A", -2.5e-3, 2.5e-3, Pattern);
    WriteBytes(f.dir.File("kyn.ini"), "");
    const ToolRun run = Curves({in, "--analyse", "fraunhofer", "--field-calibration", "0.01",
                                "--json", "--fit-curves", "-o", out, "-i:" + f.dir.File("kyn.ini")},
                               f.dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> keys = {"curve",          "ic0",    "ic0_err",    "offset",
                                           "offset_err",     "period", "period_err", "background",
                                           "background_err", "minima", "aeff"};
    EXPECT_EQ(JsonKeys(run.out), (std::vector<std::vector<std::string>>{keys, keys})) << run.out;
    EXPECT_NEAR(JsonNumber(run.out, 0, "ic0"), 2e-3, 1e-8);
    EXPECT_NEAR(JsonNumber(run.out, 0, "period"), 1e-3, 1e-8);
    EXPECT_NEAR(JsonNumber(run.out, 0, "background"), 0.05e-3, 1e-8);
    EXPECT_NEAR(JsonNumber(run.out, 0, "offset"), 0, 1e-8);
    EXPECT_NEAR(JsonNumber(run.out, 0, "aeff"), 2.067833848e-15 / (1e-3 * 0.01), 1e-14);
    EXPECT_EQ(JsonText(run.out, 1, "minima"), "null");

    // The written file: both curves as they were, the fit and the
    // symmetrised pattern (in the order the writer keeps its columns in);
    // the results in the comment. J(x), whose x is in junction widths, only
    // when asked for, on the command line or by the window's setting.
    const struct {
        const char* profileArgument; // "" for none
        const char* ini;
        bool profile;
    } cases[] = {
        {"", "", false}, {"--profile", "", true}, {"", "[Analysis]\nAddProfile=1\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profileArgument) + " / " + c.ini);
        if (c.profileArgument[0] != '\0' || c.ini[0] != '\0') {
            WriteBytes(f.dir.File("kyn.ini"), c.ini);
            std::vector<std::string> args = {in,
                                             "--analyse",
                                             "fraunhofer",
                                             "--fit-curves",
                                             "-o",
                                             out,
                                             "-i:" + f.dir.File("kyn.ini")};
            if (c.profileArgument[0] != '\0')
                args.push_back(c.profileArgument);
            const ToolRun again = Curves(args, f.dir);
            ASSERT_EQ(again.status, 0) << again.err;
        }
        f.fileDialogs.answers.push_back(testing::FakeFileDialogs::Chosen(out));
        ASSERT_EQ(app::DispatchCommand(f.program, app::CmdOpen), 1);
        const CurveSet& picture = f.program.pictures.CurrentPicture;
        ASSERT_EQ(picture.count, c.profile ? 5 : 4);
        const auto count = [&](const char* name) {
            for (std::uint16_t i = 0; i < picture.count; ++i)
                if (picture.curves[i].name == name)
                    return static_cast<int>(picture.curves[i].count);
            return -1;
        };
        EXPECT_EQ(count("Junction"), 801);
        EXPECT_EQ(count("Short"), 3);
        EXPECT_EQ(count("Fit Junction"), 4 * 801 + 1);
        // 0 to 2.5 mA from the offset in the steps of the file (the fitted
        // offset, a hair off 0, may cost the last one).
        EXPECT_NEAR(count("Symmetrised Junction"), 201, 1);
        if (c.profile) {
            EXPECT_GT(count("J(x) Junction"), 100);
        } else {
            EXPECT_EQ(count("J(x) Junction"), -1);
        }
        EXPECT_NE(picture.info.comment.str().find("Curve 0: Ic0 2 mA"), std::string::npos)
            << picture.info.comment.str();
        EXPECT_EQ(picture.info.comment.str().find("Curve 1"), std::string::npos);
    }
}

TEST(QuorbitCurvesAnalysis, BadArgumentsWriteNothing) {
    TempDir dir;
    WriteBytes(dir.File("a.dat"), "0 0\n1 0\n2 0\n3 0\n4 0\n5 0\n");
    const std::string a = dir.File("a.dat"), b = dir.File("b.dat");
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{a, "--analyse", "xy", "-o", b}, "--analyse takes iv or fraunhofer"},
        {{a, "--analyse"}, "--analyse needs a value"},
        {{a, "--analyse", "iv", "--criterion", "fast", "-o", b}, "--criterion takes"},
        {{a, "--analyse", "iv", "--criterion", "jump:1.5", "-o", b}, "between 0 and 1"},
        {{a, "--analyse", "fraunhofer", "--field-calibration", "-1", "-o", b},
         "--field-calibration takes"},
        {{a, "--analyse", "fraunhofer", "--fields", "2,1", "-o", b}, "--fields takes"},
        {{a, "--analyse", "iv", "--rn-from", "x", "-o", b}, "--rn-from takes"},
        {{a, "--analyse", "iv", "--fit-curves"}, "--fit-curves needs -o"},
        // Asked for without an analysis: refused, not left out of a file
        // written as if they had been applied.
        {{a, "--fit-curves", "-o", b}, "only with --analyse"},
        {{a, "--json", "-o", b}, "only with --analyse"},
        {{a, "--smooth", "1", "--criterion", "dvdi", "-o", b}, "only with --analyse"},
        {{a, "--field-calibration", "0.01", "-o", b}, "only with --analyse"},
        {{a, "--profile", "-o", b}, "only with --analyse"},
        {{a, "--analyse", "fraunhofer", "--profile", "-o", b}, "only with --fit-curves"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Curves(c.args, dir);
        EXPECT_EQ(run.status, 1) << c.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadBytes(b), "<missing>");

    // A curve the analysis cannot use is a line of the output, not an error.
    const ToolRun run = Curves({a, "--analyse", "iv"}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0 \"\": no switching"), std::string::npos) << run.out;
}

} // namespace
} // namespace quorbit
