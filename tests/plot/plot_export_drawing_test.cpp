// The picture drawn into an exported file: the format the name asks for,
// a page laid out as the printer's, an image as the main window with its
// zoom, and a refused file.
#include "plot/plot_export_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fakes/recording_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasOp;
using platform::PlotFileFormat;

constexpr platform::Colour kRed = platform::Rgb(255, 0, 0);

// Hands out an A4 page at 10 pixels per millimetre for a PDF and a window
// of the asked size for the images, as the real surfaces do.
class FakeExporter : public platform::PlotExporter {
public:
    bool accept = true;
    int calls = 0;
    std::string path;
    PlotFileFormat format = PlotFileFormat::Pdf;
    platform::Extent size;
    std::optional<bool> onPage;
    fakes::RecordingCanvas canvas;

    bool Export(std::string_view p, PlotFileFormat f, platform::Extent s,
                const std::function<void(platform::Canvas&, bool)>& draw) override {
        ++calls;
        path = std::string(p);
        format = f;
        size = s;
        if (!accept)
            return false;
        const bool page = f == PlotFileFormat::Pdf;
        if (page) {
            canvas.caps = {210, 297, 2100, 2970, 24, 1};
            canvas.area = {0, 0, 2100, 2970};
        } else {
            canvas.area = {0, 0, s.width, s.height};
        }
        onPage = page;
        draw(canvas, page);
        return true;
    }
};

class PlotExportDrawingTest : public ::testing::Test {
protected:
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings{axes, page, styles};
    CurveSet picture;
    FakeExporter exporter;

    void SetUp() override {
        styles.styles[0] = {255, 0, 0, 0, 0}; // red, solid, no symbol
        ASSERT_EQ(ResizeCurveSet(picture, 1), 1);
        for (int i = 0; i <= 10; ++i)
            AppendPoint(picture.curves[0], static_cast<float>(i), static_cast<float>(i * i));
    }

    // The calls drawn with the curve's red pen.
    int RedPolylines() const {
        int n = 0;
        for (const fakes::CanvasCall& c : exporter.canvas.Calls(CanvasOp::Polyline))
            n += c.pen.colour == kRed;
        return n;
    }
    // The plot frame is the first polyline drawn.
    platform::Rect Frame() const {
        const auto lines = exporter.canvas.Calls(CanvasOp::Polyline);
        EXPECT_FALSE(lines.empty());
        platform::Rect r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
        if (lines.empty())
            return r;
        for (const platform::Point& p : lines[0].points) {
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        }
        return r;
    }
};

TEST_F(PlotExportDrawingTest, TheExtensionChoosesTheFormat) {
    struct Case {
        const char* path;
        std::optional<PlotFileFormat> format;
    };
    const Case cases[] = {
        {"/lab/ivc.pdf", PlotFileFormat::Pdf},
        {"/lab/ivc.PNG", PlotFileFormat::Png},
        {"/lab/ivc.svg", PlotFileFormat::Svg},
        {"/lab/ivc.dat", std::nullopt},
        {"/lab/ivc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        exporter = FakeExporter();
        EXPECT_EQ(ExportPicture(exporter, c.path, picture, settings, {640, 480}),
                  c.format.has_value());
        ASSERT_EQ(exporter.calls, c.format ? 1 : 0);
        if (c.format) {
            EXPECT_EQ(exporter.path, c.path);
            EXPECT_EQ(exporter.format, *c.format);
            EXPECT_EQ(exporter.size, (platform::Extent{640, 480}));
        }
    }
}

TEST_F(PlotExportDrawingTest, APageIsLaidOutInsideTheMargins) {
    page.PageLayout = PageUpperHalf;
    ASSERT_TRUE(ExportPicture(exporter, "p.pdf", PlotFileFormat::Pdf, picture, settings, {}));
    ASSERT_EQ(exporter.onPage, true);
    EXPECT_GT(RedPolylines(), 0);
    // 10 pixels per millimetre: left margin 20 mm, top 20 mm, and the
    // upper half of what the margins leave.
    const platform::Rect frame = Frame();
    EXPECT_GE(frame.left, 200);
    EXPECT_GE(frame.top, 200);
    EXPECT_LE(frame.right, 2100 - 100);
    EXPECT_LE(frame.bottom, 200 + (2970 - 400) / 2);
}

TEST_F(PlotExportDrawingTest, AnImageIsTheWindowWithItsZoom) {
    ASSERT_TRUE(
        ExportPicture(exporter, "w.png", PlotFileFormat::Png, picture, settings, {500, 300}));
    ASSERT_EQ(exporter.onPage, false);
    EXPECT_GT(RedPolylines(), 0);
    const platform::Rect frame = Frame();
    EXPECT_LE(frame.right, 500);
    EXPECT_LE(frame.bottom, 300);
    // A window-sized frame, not one shrunk into page margins.
    EXPECT_GT(frame.right - frame.left, 250);

    // Zoomed away from every point: the frame stays, the curve is gone.
    exporter = FakeExporter();
    settings.autoScale = false;
    settings.fixedView = {100.0f, 200.0f, 500.0f, 600.0f};
    ASSERT_TRUE(
        ExportPicture(exporter, "w.svg", PlotFileFormat::Svg, picture, settings, {500, 300}));
    EXPECT_FALSE(exporter.canvas.Calls(CanvasOp::Polyline).empty());
    EXPECT_EQ(RedPolylines(), 0);
}

TEST_F(PlotExportDrawingTest, ARefusedFileIsReported) {
    exporter.accept = false;
    EXPECT_FALSE(
        ExportPicture(exporter, "x.png", PlotFileFormat::Png, picture, settings, {500, 300}));
    EXPECT_EQ(exporter.calls, 1);
}

} // namespace
} // namespace quorbit
