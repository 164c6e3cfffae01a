// Export As "PDF, PNG, SVG...": the Save dialog it asks with, the format
// and size each file gets, what is drawn into it, and the refusals.
#include "app/export_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "resources/menu.h"

namespace quorbit::app {
namespace {

namespace mb = platform::mb;
namespace ofn = platform::ofn;
using fakes::CanvasOp;
using platform::PlotFileFormat;
using testing::FakeFileDialogs;

constexpr platform::Colour kRed = platform::Rgb(255, 0, 0);

// Records what it was asked for and lets the program draw on a recording
// canvas: an A4 page at 10 pixels per millimetre, or a window of the size.
class RecordingExporter final : public platform::PlotExporter {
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
        onPage = f == PlotFileFormat::Pdf;
        if (*onPage) {
            canvas.caps = {210, 297, 2100, 2970, 24, 1};
            canvas.area = {0, 0, 2100, 2970};
        } else {
            canvas.area = {0, 0, s.width, s.height};
        }
        draw(canvas, *onPage);
        return true;
    }

    int dpi = 0;
    bool ExportAtSize(std::string_view p, PlotFileFormat f, platform::Extent pixels,
                      int dotsPerInch,
                      const std::function<void(platform::Canvas&)>& draw) override {
        ++calls;
        path = std::string(p);
        format = f;
        size = pixels;
        dpi = dotsPerInch;
        if (!accept)
            return false;
        onPage = false;
        canvas.caps = {pixels.width * 254 / (dotsPerInch * 10),
                       pixels.height * 254 / (dotsPerInch * 10),
                       pixels.width,
                       pixels.height,
                       24,
                       1};
        canvas.area = {0, 0, pixels.width, pixels.height};
        draw(canvas);
        return true;
    }

    int RedPolylines() const {
        int n = 0;
        for (const fakes::CanvasCall& c : canvas.Calls(CanvasOp::Polyline))
            n += c.pen.colour == kRed;
        return n;
    }
};

class ExportCommandTest : public ::testing::Test {
public:
    ExportCommandTest() {
        p.plotExporter = &exporter;
        p.curveStyles.styles[0] = {255, 0, 0, 0, 0};
        testing::AddCurve(p.pictures.CurrentPicture, {{0, 0}, {1, 1}, {2, 4}, {3, 9}});
        p.AutoScale = true; // as the program starts
        // The client area as the window's own canvas reports it.
        f.window.overlay.area = {0, 0, 500, 300};
    }

    // The file, then OK in the Export Size dialog with what it offers.
    void Choose(const std::string& path) {
        f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
        f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
    }

    testing::ProgramFixture f;
    Program& p = f.program;
    RecordingExporter exporter;
};

TEST_F(ExportCommandTest, TheMenuItemFollowsTheDxbEntry) {
    const resources::MenuItem* item = resources::FindMenuCommand(CmdExportPlot);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "PDF, PNG, SVG...");
    EXPECT_FALSE(item->Grayed());
    EXPECT_FALSE(MenuItemGrayed(p, CmdExportPlot));
    const resources::MenuItem& file = resources::KynMenu()[0];
    bool found = false;
    for (const resources::MenuItem& popup : file.items)
        if (popup.kind == resources::MenuItemKind::Popup &&
            std::string_view(popup.text) == "Export As") {
            ASSERT_EQ(popup.items.size(), 2u);
            EXPECT_EQ(popup.items[0].command, 200);
            EXPECT_EQ(popup.items[1].command, CmdExportPlot);
            found = true;
        }
    EXPECT_TRUE(found);
    const CommandEntry* entry = FindCommand(CmdExportPlot);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->status, CommandStatus::Handled);
}

TEST_F(ExportCommandTest, AsksWithTheExportDialogFromTheLastFolder) {
    p.currentFile.lastFolder.Assign("/lab/run7/");
    EXPECT_EQ(DispatchCommand(p, CmdExportPlot), 0); // cancelled
    ASSERT_EQ(f.fileDialogs.saveRequests.size(), 1u);
    const platform::FileDialogRequest& r = f.fileDialogs.saveRequests[0];
    EXPECT_EQ(r.owner, f.window.handle);
    ASSERT_EQ(r.filters.size(), 3u);
    EXPECT_EQ(r.filters[0].description, "PDF document (*.pdf)");
    EXPECT_EQ(r.filters[0].pattern, "*.pdf");
    EXPECT_EQ(r.filters[1].description, "PNG image (*.png)");
    EXPECT_EQ(r.filters[1].pattern, "*.png");
    EXPECT_EQ(r.filters[2].description, "SVG drawing (*.svg)");
    EXPECT_EQ(r.filters[2].pattern, "*.svg");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.defaultExtension, "pdf");
    EXPECT_EQ(r.initialFolder, "/lab/run7/");
    EXPECT_TRUE(r.flags & ofn::OverwritePrompt);
    EXPECT_FALSE(r.flags & ofn::FileMustExist);
    // Cancelling says nothing and writes nothing.
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(exporter.calls, 0);
}

TEST_F(ExportCommandTest, EachFormatGetsItsSurfaceAndThePicture) {
    // The window is 500 x 300 pixels at 96 dpi: 132 x 79 mm.
    struct Case {
        const char* path;
        PlotFileFormat format;
        const char* unit;
        platform::Extent offered; // in the dialog
        platform::Extent pixels;  // of the file, at 300 dpi
    };
    const Case cases[] = {
        {"/lab/out/ivc.pdf", PlotFileFormat::Pdf, "millimetres", {132, 79}, {1559, 933}},
        {"/lab/out/ivc.PNG", PlotFileFormat::Png, "pixels, at 300 dpi", {1563, 938}, {1563, 938}},
        {"/lab/out/ivc.svg", PlotFileFormat::Svg, "millimetres", {132, 79}, {1559, 933}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        exporter = RecordingExporter();
        f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(c.path));
        std::string offeredW, offeredH, unit;
        f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
            offeredW = d.Text(kExportWidthField);
            offeredH = d.Text(kExportHeightField);
            unit = d.Text(kExportUnitLabel);
            d.Click(platform::IdOk);
        });
        EXPECT_EQ(DispatchCommand(p, CmdExportPlot), 1);
        EXPECT_EQ(f.host.dialogsRun.back().number, kExportSizeTemplate);
        EXPECT_EQ(offeredW, std::to_string(c.offered.width));
        EXPECT_EQ(offeredH, std::to_string(c.offered.height));
        EXPECT_EQ(unit, c.unit);
        ASSERT_EQ(exporter.calls, 1);
        EXPECT_EQ(exporter.path, c.path);
        EXPECT_EQ(exporter.format, c.format);
        EXPECT_EQ(exporter.size, c.pixels);
        EXPECT_EQ(exporter.dpi, 300);
        EXPECT_GT(exporter.RedPolylines(), 0);
        EXPECT_EQ(f.window.busy, 0);
        EXPECT_TRUE(f.host.messages.empty());
        // The size was read without drawing on the shown picture.
        EXPECT_TRUE(f.window.overlay.calls.empty());
    }
    // The next dialog starts where this one ended; the export is not the
    // current data file.
    EXPECT_EQ(p.currentFile.lastFolder.str(), "/lab/out/");
    EXPECT_TRUE(p.currentFile.path.empty());
    EXPECT_EQ(f.window.title, "VaziZovezadivo");
}

TEST_F(ExportCommandTest, TheChosenSizeIsTheFilesAndBadEntriesAreFlagged) {
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen("/lab/big.png"));
    std::size_t beepsAfterBadEntry = 0;
    bool stayedOpen = false;
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        d.Type(kExportWidthField, "3000");
        d.Type(kExportHeightField, "0"); // below the smallest image
        d.Click(platform::IdOk);
        stayedOpen = !d.Ended();
        beepsAfterBadEntry = f.host.beeps.size();
        d.Type(kExportHeightField, "2000");
        d.Click(platform::IdOk);
    });
    ASSERT_EQ(DispatchCommand(p, CmdExportPlot), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(beepsAfterBadEntry, 1u);
    EXPECT_EQ(exporter.size, (platform::Extent{3000, 2000}));
}

// The window's own layout draws the top unit label half above the frame and
// the y labels up to the left edge; in a file a border keeps them inside.
TEST_F(ExportCommandTest, EveryLabelLiesInsideTheFile) {
    p.pictures.CurrentPicture.info.yUnit.Assign("V");
    Choose("/lab/labels.png");
    ASSERT_EQ(DispatchCommand(p, CmdExportPlot), 1);
    const platform::Extent s = exporter.size;
    const auto texts = exporter.canvas.Calls(CanvasOp::DrawText);
    ASSERT_FALSE(texts.empty());
    int top = s.height, left = s.width;
    for (const fakes::CanvasCall& t : texts) {
        top = std::min(top, t.rect.top);
        if (!t.text.empty())
            left = std::min(left, t.rect.right - static_cast<int>(t.text.size()) * 8);
        EXPECT_LE(t.rect.bottom, s.height) << t.text;
    }
    // A caption height (10 points at 300 dpi: 41 pixels) is left above the
    // first label's cell and to the left of the widest label.
    EXPECT_GE(top, 20);
    EXPECT_GE(left, 0);
}

TEST_F(ExportCommandTest, CancellingTheSizeWritesNothing) {
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen("/lab/x.png"));
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdCancel); });
    EXPECT_EQ(DispatchCommand(p, CmdExportPlot), 0);
    EXPECT_EQ(exporter.calls, 0);
    EXPECT_TRUE(f.host.messages.empty());
}

TEST(ExportSizeTest, DefaultsFollowTheWindow) {
    struct Case {
        PlotFileFormat format;
        platform::Extent client;
        int dpi;
        ExportSize expected;
    };
    const Case cases[] = {
        {PlotFileFormat::Png, {960, 600}, 96, {true, 3000, 1875, 16, 20000}},
        {PlotFileFormat::Png, {960, 600}, 192, {true, 1500, 938, 16, 20000}},
        {PlotFileFormat::Pdf, {960, 600}, 96, {false, 254, 159, 10, 2000}},
        {PlotFileFormat::Svg, {0, 0}, 96, {false, 160, 100, 10, 2000}},
        {PlotFileFormat::Png, {0, 0}, 96, {true, 1890, 1181, 16, 20000}},
        {PlotFileFormat::Png, {60000, 10}, 96, {true, 20000, 31, 16, 20000}},
    };
    for (const Case& c : cases) {
        const ExportSize s = DefaultExportSize(c.format, c.client, c.dpi);
        EXPECT_EQ(s.inPixels, c.expected.inPixels);
        EXPECT_EQ(s.width, c.expected.width) << c.client.width;
        EXPECT_EQ(s.height, c.expected.height) << c.client.height;
        EXPECT_EQ(s.low, c.expected.low);
        EXPECT_EQ(s.high, c.expected.high);
    }
}

TEST_F(ExportCommandTest, AnImageKeepsTheWindowsZoom) {
    p.AutoScale = false;
    p.fixedView = FixedViewRange{50, 60, 50, 60}; // far from every point
    p.plotView.plotWidth = 123;
    Choose("/lab/zoom.png");
    ASSERT_EQ(DispatchCommand(p, CmdExportPlot), 1);
    EXPECT_FALSE(exporter.canvas.Calls(CanvasOp::Polyline).empty());
    EXPECT_EQ(exporter.RedPolylines(), 0);
    // The file does not move the mapping the mouse works through.
    EXPECT_EQ(p.plotView.plotWidth, 123);
}

TEST_F(ExportCommandTest, RefusalsSayWhy) {
    struct Case {
        const char* name;
        std::function<void(ExportCommandTest&)> arrange;
        const char* text; // the message, or none
        std::uint32_t icon;
        bool askedForFile;
        bool exported;
    };
    const Case cases[] = {
        {"no exporter", [](ExportCommandTest& t) { t.p.plotExporter = nullptr; },
         "Pictures can not be exported here", mb::IconHand, false, false},
        {"empty picture", [](ExportCommandTest& t) { ClearCurveSet(t.p.pictures.CurrentPicture); },
         "There is no picture to export", mb::IconAsterisk, false, false},
        {"unknown extension", [](ExportCommandTest& t) { t.Choose("/lab/plot.bmp"); },
         "Can not export to /lab/plot.bmp: the name must end in .pdf, .png or .svg",
         mb::IconExclamation, true, false},
        {"file not written",
         [](ExportCommandTest& t) {
             t.exporter.accept = false;
             t.Choose("/nowhere/plot.png");
         },
         "Unable to write /nowhere/plot.png", mb::IconHand, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.host.messages.clear();
        f.host.beeps.clear();
        f.fileDialogs.saveRequests.clear();
        f.fileDialogs.answers.clear();
        f.host.dialogScripts.clear();
        exporter = RecordingExporter();
        p.plotExporter = &exporter;
        ClearCurveSet(p.pictures.CurrentPicture);
        testing::AddCurve(p.pictures.CurrentPicture, {{0, 0}, {1, 1}});
        c.arrange(*this);

        EXPECT_EQ(DispatchCommand(p, CmdExportPlot), 0);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].text, c.text);
        EXPECT_EQ(f.host.messages[0].title, "Quorbit");
        EXPECT_EQ(f.host.messages[0].style & mb::IconMask, c.icon);
        EXPECT_EQ(f.host.messages[0].owner, f.window.handle);
        EXPECT_EQ(f.host.beeps.size(), 1u);
        EXPECT_EQ(f.fileDialogs.saveRequests.size(), c.askedForFile ? 1u : 0u);
        EXPECT_EQ(exporter.calls, c.exported ? 1 : 0);
        EXPECT_EQ(f.window.busy, 0);
    }
}

} // namespace
} // namespace quorbit::app
