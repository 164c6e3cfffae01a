/*
 * Runs the curve styles dialog against a fake host and checks what reaches the style table, the
 * pen width, the settings file and the preview. A test queues a script with Run, which opens the
 * dialog; the script then selects, types and clicks as a user would and ends with OK or Cancel.
 * Edits reach the caller's table on OK or on Save, not on Cancel alone.
 */
#include "plot/curve_styles_dialog.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "fakes/recording_canvas.h"
#include "settings/temp_dir.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;

// The order of the members matters: ui is built from host and path from dir, and members are
// initialised in the order they are declared.
struct CurveStylesFixture : ::testing::Test {
    FakeHost host;
    Ui ui{host};
    CurveStyleTable table;
    std::int16_t penWidth = 1;
    AxesOptions axes;
    testing::TempDir dir;
    std::string path = dir.File("kyn.ini");

    // The script has to be queued before the dialog opens. The result is 1 after OK and 0 after
    // Cancel.
    int Run(std::function<void(FakeDialog&)> script) {
        host.dialogScripts.push_back(std::move(script));
        return RunCurveStylesDialog(ui, table, penWidth, axes, path);
    }
};

TEST_F(CurveStylesFixture, OkAppliesTheEditedStyleAndPenWidth) {
    host.colourAnswers.push_back(0x00FF8000); // blue 255, green 128, red 0
    EXPECT_EQ(Run([](FakeDialog& d) {
                  EXPECT_EQ(d.ListCount(CurveStylesList), 16);
                  EXPECT_EQ(d.ListCount(CurveStylesLine), 6);
                  d.SelectItem(CurveStylesList, 3);
                  d.Click(CurveStylesColourButton);
                  EXPECT_EQ(d.Text(CurveStylesBlue), "255");
                  d.SelectItem(CurveStylesLine, 2);
                  d.SelectItem(CurveStylesSymbol, 4);
                  d.Type(CurveStylesPenWidth, "5");
                  // Leaving style 3 must not lose its edits, and the pen width typed there holds
                  // for the whole table, not for one style.
                  d.SelectItem(CurveStylesList, 1);
                  d.Type(CurveStylesRed, "200");
                  d.Click(platform::IdOk);
              }),
              1);
    // The order is red, green, blue, line, symbol; the colour value keeps blue in its high byte,
    // so 0x00FF8000 becomes 0, 128, 255.
    EXPECT_EQ(table.styles[3], (CurveStyle{0, 128, 255, 2, 4}));
    EXPECT_EQ(table.styles[1].red, 200);
    EXPECT_EQ(penWidth, 5);
    ASSERT_EQ(host.coloursAsked.size(), 1u);
    EXPECT_EQ(host.coloursAsked[0], 0u); // the defaults are black
}

TEST_F(CurveStylesFixture, CancelKeepsTheStylesAndBadFieldsAreFlagged) {
    const CurveStyleTable before = table;
    bool stayed = false;
    EXPECT_EQ(Run([&](FakeDialog& d) {
                  // A colour part ends at 255, so OK must be refused with a beep.
                  d.Type(CurveStylesRed, "300");
                  d.Click(platform::IdOk);
                  // Read before Cancel, which ends the dialog in either case.
                  stayed = !d.Ended();
                  d.Click(platform::IdCancel);
              }),
              0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(host.beeps.size(), 1u);
    EXPECT_EQ(table.styles, before.styles);
    EXPECT_EQ(penWidth, 1);
}

TEST_F(CurveStylesFixture, SaveWritesTheGraphicsSection) {
    Run([](FakeDialog& d) {
        d.SelectItem(CurveStylesList, 2);
        d.Type(CurveStylesGreen, "99");
        d.Click(2000); // Save
        d.Click(platform::IdCancel);
    });
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("CurveColor[2]=0,99,0,0,2"), std::string::npos) << text.str();
    // What was saved is in force, though the dialog was left with Cancel.
    EXPECT_EQ(table.styles[2].green, 99);
}

TEST_F(CurveStylesFixture, PreviewIsDrawnInTheEditedStyle) {
    Run([](FakeDialog& d) {
        d.Type(CurveStylesRed, "255");
        fakes::RecordingCanvas canvas;
        canvas.area = {0, 0, 200, 60};
        d.PaintControl(CurveStylesPreview, canvas);
        bool red = false;
        // The canvas may also hold polylines in other colours, so one red polyline is enough.
        for (const auto& c : canvas.Calls(fakes::CanvasOp::Polyline))
            red = red || c.pen.colour == platform::Rgb(255, 0, 0);
        EXPECT_TRUE(red);
        d.Click(platform::IdCancel);
    });
}

// The preview shows the chosen symbol at the default symbol size (0.2 mm,
// under a pixel on a screen of 4 pixels per mm: it was never seen).
TEST_F(CurveStylesFixture, PreviewShowsTheSymbolAtTheDefaultSize) {
    // At 4 pixels per mm this size would come to 0.8 pixels, so the preview has to enlarge the
    // symbol.
    ASSERT_EQ(axes.GraphSymbolSize, 2);
    Run([](FakeDialog& d) {
        d.SelectItem(CurveStylesSymbol, 1); // circles
        fakes::RecordingCanvas canvas;
        canvas.area = {0, 0, 200, 60};
        d.PaintControl(CurveStylesPreview, canvas);
        const auto circles = canvas.Calls(fakes::CanvasOp::Ellipse);
        // Without a circle the loop below would check nothing and pass.
        ASSERT_FALSE(circles.empty());
        for (const auto& c : circles)
            EXPECT_GE(c.rect.Width(), 3) << "a symbol one can see";
        d.Click(platform::IdCancel);
    });
}

} // namespace
} // namespace quorbit
