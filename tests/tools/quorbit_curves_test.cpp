// quorbit-curves run as a subprocess against the same operations done
// through the program's own commands on the same file: the files written
// must be the same to the byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "curves/curve_store.h"
#include "files/dat_file.h"
#include "math/resistance_ic.h"
#include "tools/tool_run.h"

namespace quorbit {
namespace {

using testing::FakeFileDialogs;
using testing::ReadBytes;
using testing::TempDir;
using testing::ToolRun;
using testing::WriteBytes;

ToolRun Curves(const std::vector<std::string>& args, const TempDir& dir) {
    return testing::RunTool(QUORBIT_CURVES_PATH, args, dir);
}

// A noisy I-V curve and a second one, written with an info file by the
// program's own writer.
void WriteInput(testing::ProgramFixture& f, const std::string& path) {
    CurveSet& picture = f.program.pictures.CurrentPicture;
    std::initializer_list<std::pair<float, float>> a = {
        {0, 0}, {1, 0.5f}, {2, 0.2f}, {3, 9}, {4, 1.1f}, {5, 4}, {6, 6}, {7, 7}, {8, 8}};
    std::initializer_list<std::pair<float, float>> b = {
        {0, 3}, {1, 2}, {2, 4}, {3, 3.5f}, {4, 5}, {5, 4.5f}, {6, 7}, {7, 6.5f}, {8, 9}};
    testing::AddCurve(picture, a);
    testing::AddCurve(picture, b);
    picture.info.graphName.Assign("IVC");
    picture.info.xUnit.Assign("A");
    picture.info.yUnit.Assign("V");
    DataFileContext ctx = f.program.MakeDataFileContext();
    ctx.path = path;
    ASSERT_EQ(WriteDatFile(ctx), 0);
    ClearCurveSet(picture);
}

struct GuiStep {
    int command;
    // Fields typed into the command's dialog, then OK; none: no dialog.
    std::vector<std::pair<int, std::string>> typed;
};

// The GUI: File > Open, the commands with their dialogs answered, File > Save.
void RunInProgram(testing::ProgramFixture& f, const std::string& in, const std::string& out,
                  const std::vector<GuiStep>& steps) {
    app::Program& p = f.program;
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(in));
    ASSERT_EQ(app::DispatchCommand(p, app::CmdOpen), 1);
    for (const GuiStep& s : steps) {
        if (!s.typed.empty()) {
            f.host.dialogScripts.push_back([typed = s.typed](fakes::FakeDialog& d) {
                for (const auto& [control, text] : typed)
                    d.Type(control, text);
                d.Click(platform::IdOk);
            });
        }
        app::DispatchCommand(p, s.command);
    }
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(out));
    ASSERT_EQ(app::DispatchCommand(p, app::CmdSave), 1);
}

std::string InfoOf(const std::string& dat) {
    return ReadBytes(dat.substr(0, dat.size() - 4) + ".ini");
}

TEST(QuorbitCurves, WritesWhatTheProgramsCommandsWrite) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<GuiStep> gui;
    };
    const std::vector<Case> cases = {
        {"shift-smooth",
         {"--shift", "0.5,-2", "--smooth", "2"},
         {{216, {{1220, "0.5"}, {1221, "-2"}}}, {101, {{100, "2"}}}}},
        {"scale-reverse-filter",
         {"--scale", "3,0.25", "--reverse", "--filter"},
         {{217, {{1222, "3"}, {1226, "0.25"}}}, {156, {}}, {100, {{101, "10"}}}}},
        {"swap-derivative", {"--swap-xy", "--derivative", "y"}, {{144, {}}, {183, {}}}},
        {"derivative-normalise",
         {"--derivative", "x", "--normalise", "ymax"},
         {{145, {}}, {205, {}}}},
        {"skip", {"--skip-extra-points"}, {{184, {{1230, "3"}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ProgramFixture f;
        const std::string in = f.dir.File("in.dat");
        WriteInput(f, in);
        WriteBytes(f.dir.File("kyn.ini"), "");
        const std::string gui = f.dir.File("gui.dat"), tool = f.dir.File("tool.dat");
        RunInProgram(f, in, gui, c.gui);

        std::vector<std::string> args = {in};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", tool, "-i:" + f.dir.File("kyn.ini")});
        const ToolRun run = Curves(args, f.dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadBytes(tool), ReadBytes(gui));
        EXPECT_EQ(InfoOf(tool), InfoOf(gui));
        EXPECT_NE(ReadBytes(tool), ReadBytes(in)); // the operations did something
    }
}

TEST(QuorbitCurves, RnIcListingAndPlainColumns) {
    testing::ProgramFixture f;
    const TempDir& dir = f.dir;
    // No info file: two columns a curve, as the program reads them.
    WriteBytes(dir.File("iv.dat"), "-2 -4\n-1 0\n0 0\n1 0\n2 4\n");
    const ToolRun run = Curves({dir.File("iv.dat"), "--rn-ic"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    CurveSet expected(DefaultAllocator());
    testing::AddCurve(expected, {{-2, -4}, {-1, 0}, {0, 0}, {1, 0}, {2, 4}});
    EXPECT_EQ(run.out, ResistanceIcListing(expected, MathSettings{}.icCriterion));
    EXPECT_NE(run.err.find("Wrong or Missing INI file"), std::string::npos);
    // The box's question is followed by the answer the tool took itself.
    EXPECT_NE(run.err.find("reading info from this file?\nquorbit-curves: answered Yes\n"),
              std::string::npos)
        << run.err;
}

TEST(QuorbitCurves, RefusalsAndExitStatus) {
    TempDir dir;
    WriteBytes(dir.File("a.dat"), "0 0\n1 1\n");
    WriteBytes(dir.File("two.dat"), "0 1 0 2\n1 2 1 3\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // a part of standard error
    };
    const std::vector<Case> cases = {
        {{dir.File("a.dat")}, 1, "no output file"},
        {{"-o", dir.File("b.dat")}, 1, "no input file"},
        {{dir.File("a.dat"), "--smooth", "x", "-o", dir.File("b.dat")}, 1, "--smooth"},
        {{dir.File("a.dat"), "--smooth", "129", "-o", dir.File("b.dat")}, 1, "from 0 to 128"},
        {{dir.File("a.dat"), "--normalise", "y", "-o", dir.File("b.dat")}, 1, "ymin or ymax"},
        {{dir.File("a.dat"), "--bogus", "-o", dir.File("b.dat")}, 1, "unknown option --bogus"},
        {{dir.File("a.dat"), "-o", dir.File("b.dat"), "-i:" + dir.File("none.ini")}, 1, "none.ini"},
        // A tool says the file is missing; it asks nothing about an info file.
        {{dir.File("missing.dat"), "-o", dir.File("b.dat")},
         1,
         dir.File("missing.dat") + ": " + std::strerror(ENOENT)},
        {{dir.File("missing.dxb"), "--rn-ic"}, 1, dir.File("missing.dxb") + ": "},
        {{dir.File("a.dat"), "-o", dir.File("no/such/folder/b.dat")}, 3, "cannot be written"},
        // An operation the program refuses leaves no file behind: a script
        // must not take the untouched curves for the result it asked for.
        {{dir.File("a.dat"), "--relative-to", "0", "-o", dir.File("b.dat")},
         1,
         "Not applicable to 0 or 1 curve"},
        {{dir.File("two.dat"), "--relative-to", "2", "-o", dir.File("b.dat")},
         1,
         "there is no curve 2"},
        {{dir.File("a.dat"), "--normalise", "ymin", "-o", dir.File("b.dat")}, 1, "since Ymin=0"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Curves(c.args, dir);
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.args[0].find("missing") != std::string::npos) {
            EXPECT_EQ(run.err.find("Would U like"), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(ReadBytes(dir.File("b.dat")), "<missing>");
}

// An input that gives no curve leaves a good output file as it was.
TEST(QuorbitCurves, InputWithoutACurveWritesNothing) {
    TempDir dir;
    const std::string out = dir.File("out.dat");
    const std::string outInfo = dir.File("out.ini");
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"semicolons", "semi.dat", "0;1;2;3\n1;2;3;4\n"},
        {"commas", "comma.dat", "0,1,2,3\n1,2,3,4\n"},
        {"empty", "empty.dat", ""},
        {"garbage", "garbage.dat", "not a number at all\n"},
        {"not a drawing", "drawing.dxb", "no DXB header here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(out, "0 1\r\n");
        WriteBytes(outInfo, "[Picture Info]\r\n");
        WriteBytes(dir.File(c.file), c.bytes);
        for (const std::vector<std::string>& extra :
             {std::vector<std::string>{"-o", out}, std::vector<std::string>{"--rn-ic"}}) {
            std::vector<std::string> args = {dir.File(c.file)};
            args.insert(args.end(), extra.begin(), extra.end());
            const ToolRun run = Curves(args, dir);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_NE(run.err.find("no curve"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(ReadBytes(out), "0 1\r\n");
        EXPECT_EQ(ReadBytes(outInfo), "[Picture Info]\r\n");
    }
}

// A settings file the program refuses to read (larger than a settings
// file can be) stops the tool: no result from settings nobody chose.
TEST(QuorbitCurves, UnreadableSettingsFileStopsTheTool) {
    TempDir dir;
    WriteBytes(dir.File("a.dat"), "0 0\n1 1\n");
    WriteBytes(dir.File("big.ini"), "[Setup]\r\n" + std::string((16 << 20) + 10, ';'));
    const ToolRun run =
        Curves({dir.File("a.dat"), "-o", dir.File("b.dat"), "-i:" + dir.File("big.ini")}, dir);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("larger than 16 MiB"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir.File("b.dat")), "<missing>");
}

// With --rn-ic and -o both, the listing is printed and the file written.
// A DAT file beside an info file of another save is not read.
TEST(QuorbitCurves, ListingWithAFileAndAMixedPair) {
    testing::ProgramFixture f;
    const std::string in = f.dir.File("in.dat");
    WriteInput(f, in);
    WriteBytes(f.dir.File("kyn.ini"), "");
    const std::string settings = "-i:" + f.dir.File("kyn.ini");
    const ToolRun both = Curves({in, "--rn-ic", "-o", f.dir.File("b.dat"), settings}, f.dir);
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_NE(both.out, "");
    EXPECT_EQ(ReadBytes(f.dir.File("b.dat")), ReadBytes(in));

    WriteBytes(in, "0 0\r\n1 1\r\n");
    const ToolRun mixed = Curves({in, "-o", f.dir.File("c.dat"), settings}, f.dir);
    EXPECT_EQ(mixed.status, 1) << mixed.err;
    EXPECT_NE(mixed.err.find(kInfoMismatchTitle), std::string::npos) << mixed.err;
    EXPECT_EQ(ReadBytes(f.dir.File("c.dat")), "<missing>");
}

} // namespace
} // namespace quorbit
