// quorbit-curves --map run as a subprocess against the Map window's drawing
// of the same file made in this process: the images must be the same pixel
// for pixel, for every choice of value and scale.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/export_command.h"
#include "files/dat_file.h"
#include "plot/map_view.h"
#include "qt/plot_export.h"
#include "tools/tool_run.h"

namespace quorbit {
namespace {

using testing::FakeFileDialogs;
using testing::TempDir;
using testing::ToolRun;

QGuiApplication& Gui() {
    static int argc = 1;
    static char name[] = "quorbit_curves_map_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// Nine curves of 40 points at field currents -4 ... 4 mA, V = 0 inside a
// Fraunhofer-like critical current and I R outside, written by the
// program's own writer with their Sweep 2 currents.
void WriteFamily(testing::ProgramFixture& f, const std::string& path) {
    CurveSet& picture = f.program.pictures.CurrentPicture;
    ASSERT_GT(ResizeCurveSet(picture, 9), 0);
    for (int c = 0; c < 9; ++c) {
        Curve& curve = picture.curves[c];
        const double h = (c - 4) * 1e-3;
        const double x = h / 2e-3 * 3.14159;
        const double ic = 5e-3 * (x == 0 ? 1.0 : std::fabs(std::sin(x) / x));
        curve.parameter = static_cast<float>(h);
        for (int k = 0; k < 40; ++k) {
            const double i = -1e-2 + 2e-2 * k / 39;
            ASSERT_GT(AppendPoint(curve, static_cast<float>(i),
                                  static_cast<float>(std::fabs(i) < ic ? 0.0 : i * 1000)),
                      0);
        }
    }
    picture.info.xUnit.Assign("A");
    picture.info.yUnit.Assign("V");
    DataFileContext ctx = f.program.MakeDataFileContext();
    ctx.path = path;
    ASSERT_EQ(WriteDatFile(ctx), 0);
    ClearCurveSet(picture);
}

// The map of the file as the Map window exports it.
QImage MapInProgram(testing::ProgramFixture& f, const std::string& dat, const MapSettings& s,
                    const std::string& png) {
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
    EXPECT_EQ(app::DispatchCommand(f.program, app::CmdOpen), 1);
    MapModel model;
    CurveSet derivative;
    const MapSource source = UpdateMapModel(f.program.ui, f.program.pictures.CurrentPicture,
                                            f.program.mathSettings, s, derivative, model);
    int dpi = 0;
    const platform::Extent pixels =
        app::ExportPixels(app::DefaultExportSize(platform::PlotFileFormat::Png, {0, 0}, 96), dpi);
    qt::QtPlotExporter exporter;
    EXPECT_TRUE(exporter.ExportAtSize(
        png, platform::PlotFileFormat::Png, pixels, dpi, [&](platform::Canvas& canvas) {
            DrawMapWithBorder(canvas, model, source.units, f.program.options.axes);
        }));
    return QImage(QString::fromStdString(png));
}

TEST(QuorbitCurvesMap, DrawsWhatTheMapWindowExports) {
    Gui();
    testing::ProgramFixture f;
    TempDir dir;
    const std::string dat = dir.File("family.dat");
    WriteFamily(f, dat);
    struct Case {
        std::vector<std::string> options;
        MapSettings settings;
        const char* size; // the derivative leaves out its window's half-width at each end
    } cases[] = {
        {{}, {}, "9 rows x 40 columns"},
        {{"--map-value", "dydx"}, {MapValue::DyDx}, "9 rows x 32 columns"},
        {{"--map-value", "abs", "--map-log"},
         {MapValue::AbsY, MapPalette::Viridis, MapScale::Logarithmic},
         "9 rows x 40 columns"},
        {{"--map-scale", "diverging", "--map-limits", "-5,5"},
         {MapValue::Y, MapPalette::Diverging, MapScale::Linear, false, -5.0, 5.0},
         "9 rows x 40 columns"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = dir.File("tool" + std::to_string(n) + ".png");
        const std::string ours = dir.File("ours" + std::to_string(n) + ".png");
        ++n;
        std::vector<std::string> args = {dat, "--map", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::Quoted(args.back()));
        const ToolRun run = testing::RunTool(QUORBIT_CURVES_PATH, args, dir);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(std::string(c.size) + "; rows at the recorded Sweep 2 currents"),
                  std::string::npos)
            << run.err;
        const QImage tool(QString::fromStdString(out));
        const QImage program = MapInProgram(f, dat, c.settings, ours);
        ASSERT_FALSE(tool.isNull());
        EXPECT_EQ(tool.size(), program.size());
        EXPECT_TRUE(tool.convertToFormat(QImage::Format_RGB32) ==
                    program.convertToFormat(QImage::Format_RGB32));
    }
}

// --map beside the other outputs: the listing, the analysis and the data
// file are written as without it, and the map is written too.
TEST(QuorbitCurvesMap, IsWrittenBesideTheListingTheAnalysisAndTheDataFile) {
    testing::ProgramFixture f;
    TempDir dir;
    const std::string dat = dir.File("family.dat");
    WriteFamily(f, dat);
    const std::string png = dir.File("beside.png");
    const std::string out = dir.File("out.dat");
    struct Case {
        std::vector<std::string> args;
        const char* printed; // a part of standard output; "" for none
        bool writesDat;
    } cases[] = {
        {{dat, "--analyse", "iv", "--map", png}, "I-V analysis", false},
        {{dat, "--rn-ic", "--map", png}, "Rn", false},
        {{dat, "--analyse", "iv", "--json", "--map", png, "-o", out}, "\"ic_plus\"", true},
        {{dat, "--map", png, "-o", out}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Quoted(c.args[1]));
        std::filesystem::remove(png);
        std::filesystem::remove(out);
        const ToolRun run = testing::RunTool(QUORBIT_CURVES_PATH, c.args, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        EXPECT_TRUE(testing::FileExists(png)) << "the map";
        EXPECT_EQ(testing::FileExists(out), c.writesDat);
    }
}

TEST(QuorbitCurvesMap, RefusesBadOptionsAndEmptyPicturesWithoutWritingAFile) {
    testing::ProgramFixture f;
    TempDir dir;
    const std::string dat = dir.File("family.dat");
    WriteFamily(f, dat);
    const std::string empty = dir.File("empty.dat");
    testing::WriteBytes(empty, "");
    const std::string png = dir.File("out.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error; // a part of standard error
    } cases[] = {
        {{dat, "--map", dir.File("out.jpg")}, 1, "the name must end in .png, .pdf or .svg"},
        {{dat, "--map", png, "--map-value", "slope"}, 1, "--map-value takes y, dydx or abs"},
        {{dat, "--map", png, "--map-scale", "jet"}, 1, "--map-scale takes viridis or diverging"},
        {{dat, "--map", png, "--map-limits", "3,1"}, 1, "LOW below HIGH"},
        {{dat, "--map", png, "--map-limits"}, 1, "--map-limits needs a value"},
        {{dat, "--map-value", "y"}, 1, "no output file"},
        {{empty, "--map", png}, 1, "nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Quoted(c.args.back()));
        const ToolRun run = testing::RunTool(QUORBIT_CURVES_PATH, c.args, dir);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_FALSE(testing::FileExists(png));
    }
}

} // namespace
} // namespace quorbit
