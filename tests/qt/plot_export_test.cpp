// The picture exported as PDF, PNG and SVG: the format by extension, what
// each file holds, the window's zoom in the images, and files that cannot be
// written.
#include "qt/plot_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <optional>
#include <sys/stat.h>

#include "plot/plot_export_drawing.h"
#include "qt/output_files.h"

namespace quorbit::qt {
namespace {

using platform::PlotFileFormat;
using platform::PlotFileFormatOf;
using testing::CountColour;
using testing::HavePdfToPpm;
using testing::InkIn;
using testing::OutputFolder;
using testing::PdfPageCount;
using testing::RasterisePdf;
using testing::ReadAll;

constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kNavy = 0x000080; // frame, ticks and labels

TEST(PlotFileFormatTest, TheExtensionNamesTheFormat) {
    struct Case {
        const char* path;
        std::optional<PlotFileFormat> format;
    };
    const Case cases[] = {
        {"plot.pdf", PlotFileFormat::Pdf},
        {"/home/lab/IVC.PNG", PlotFileFormat::Png},
        {"family.Svg", PlotFileFormat::Svg},
        {"archive.pdf.gz", std::nullopt},
        {"plot.dat", std::nullopt},
        {"pdf", std::nullopt},
        {"plot.", std::nullopt},
        {"/data/run.pdf/plot", std::nullopt}, // the dot belongs to a folder
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotFileFormatOf(c.path), c.format) << c.path;
}

class PlotExportTest : public ::testing::Test {
protected:
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings{axes, page, styles};
    CurveSet picture;
    QtPlotExporter exporter;
    OutputFolder folder;
    const platform::Extent window{640, 400};

    void SetUp() override {
        styles.styles[0] = {255, 0, 0, 0, 0}; // red, solid, no symbol
        axes.PenWidth = 3;
        ASSERT_EQ(ResizeCurveSet(picture, 1), 1);
        for (int i = 0; i <= 20; ++i) {
            const float x = static_cast<float>(i) - 10.0f;
            AppendPoint(picture.curves[0], x * 1e-3f, x * x * 1e-6f);
        }
    }

    bool Export(const QString& name, std::optional<platform::Extent> size = std::nullopt) {
        return ExportPicture(exporter, folder.File(name).toStdString(), picture, settings,
                             size.value_or(window));
    }
};

TEST_F(PlotExportTest, PngIsTheWindowAsAnImage) {
    ASSERT_TRUE(Export("plot.png"));
    const QImage image(folder.File("plot.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    EXPECT_GT(CountColour(image, kRed), 50);
    EXPECT_GT(CountColour(image, kNavy), 100);
    // White around the plot, as the window shows it.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(639, 399) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(PlotExportTest, ImagesKeepTheWindowsZoom) {
    // A zoomed view far from every point shows none of the curve; the
    // derivative windows would ignore it, the main window does not.
    settings.autoScale = false;
    settings.fixedView = {1.0f, 2.0f, 1.0f, 2.0f};
    ASSERT_TRUE(Export("zoomed.png"));
    const QImage zoomed(folder.File("zoomed.png"));
    ASSERT_FALSE(zoomed.isNull());
    EXPECT_EQ(CountColour(zoomed, kRed), 0);
    EXPECT_GT(CountColour(zoomed, kNavy), 100);
}

TEST_F(PlotExportTest, SvgHoldsTheCurvesAsVectors) {
    ASSERT_TRUE(Export("plot.svg"));
    const QByteArray svg = ReadAll(folder.File("plot.svg"));
    ASSERT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("width=\"") && svg.contains("viewBox=\"0 0 640 400\""));
    EXPECT_TRUE(svg.contains("<path") || svg.contains("<polyline"));
    EXPECT_TRUE(svg.contains("#ff0000")); // the red curve
    EXPECT_TRUE(svg.trimmed().endsWith("</svg>"));
    // Qt's own SVG reader takes it.
    EXPECT_FALSE(QImage(folder.File("plot.svg")).isNull());
}

TEST_F(PlotExportTest, PdfIsThePrintedPage) {
    page.PageLayout = PageUpperRightQuarter;
    ASSERT_TRUE(Export("plot.pdf"));
    const QByteArray pdf = ReadAll(folder.File("plot.pdf"));
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    if (!HavePdfToPpm())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is needed to look at the page";
    const QImage sheet = RasterisePdf(folder.File("plot.pdf"), 100);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_NEAR(sheet.width(), 827, 2);
    EXPECT_NEAR(sheet.height(), 1169, 2);
    // Everything lies in the upper right quarter of the area inside the
    // margins (left 20 mm, right 10 mm, top 20 mm, bottom 20 mm).
    const testing::Ink ink = InkIn(sheet);
    ASSERT_GT(ink.count, 0);
    const double dotsPerMm = 100 / 25.4;
    const double middleX = (20 + (210 - 30) / 2.0) * dotsPerMm;
    const double middleY = (20 + (297 - 40) / 2.0) * dotsPerMm;
    EXPECT_GE(ink.box.left(), middleX - 2);
    EXPECT_LE(ink.box.right(), (210 - 10) * dotsPerMm + 2);
    EXPECT_GE(ink.box.top(), 20 * dotsPerMm - 2);
    EXPECT_LE(ink.box.bottom(), middleY + 2);
}

TEST_F(PlotExportTest, FilesThatCannotBeWrittenAreRefused) {
    for (const char* name : {"missing/plot.pdf", "missing/plot.png", "missing/plot.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Export(name));
        EXPECT_FALSE(QFileInfo::exists(folder.File(name)));
    }
    EXPECT_FALSE(Export("plot.bmp"));
    EXPECT_FALSE(QFileInfo::exists(folder.File("plot.bmp")));
    // An image needs a size; a page has its own.
    EXPECT_FALSE(Export("nothing.png", platform::Extent{0, 400}));
    EXPECT_FALSE(Export("nothing.svg", platform::Extent{640, 0}));
    EXPECT_TRUE(Export("page.pdf", platform::Extent{0, 0}));
}

// An export replaces the old file whole, keeps its permission bits, leaves
// no temporary file, and refuses a file the user made read-only.
TEST_F(PlotExportTest, ReplacesTheOldFileWhole) {
    for (const char* name : {"old.png", "old.pdf", "old.svg"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name).toStdString();
        {
            QFile f(folder.File(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old bytes");
        }
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_TRUE(Export(name));
        EXPECT_NE(ReadAll(folder.File(name)), QByteArray("old bytes"));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        const QByteArray before = ReadAll(folder.File(name));
        EXPECT_FALSE(Export(name));
        EXPECT_EQ(ReadAll(folder.File(name)), before);
        EXPECT_NE(exporter.LastError().find(path), std::string::npos) << exporter.LastError();
    }
    const QStringList left = QDir(folder.File("")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 3) << left.join(' ').toStdString();
}

TEST_F(PlotExportTest, AnEmptyPictureGivesAWhiteImage) {
    ClearCurveSet(picture);
    ASSERT_TRUE(Export("empty.png"));
    const QImage image(folder.File("empty.png"));
    ASSERT_EQ(image.size(), QSize(640, 400));
    EXPECT_EQ(InkIn(image.convertToFormat(QImage::Format_RGB32)).count, 0);
}

} // namespace
} // namespace quorbit::qt
