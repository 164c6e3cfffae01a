/*
 * Opens, refreshes and closes a derivative window on a fake host, and checks when the derivative
 * is computed, when the check mark changes and what is painted. The window reads the fixture's
 * picture set and writes its derivative set. Opening and Refresh compute; closing leaves the last
 * result in place, so a changed picture shows only after one of those two.
 */
#include "plot/derivative_window.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "plot/raster_canvas.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"

namespace quorbit {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;

// A straight line y = slope * x of n points.
void MakeLine(CurveSet& set, float slope, int n) {
    // Clearing first lets a test call this again to replace the line with one of another slope.
    ClearCurveSet(set);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_EQ(ResizeCurveSet(set, 1), 1);
    for (int i = 0; i < n; ++i)
        ASSERT_GT(AppendPoint(set.curves[0], static_cast<float>(i), slope * i), 0);
}

struct DerivativeFixture : testing::Test {
    FakeHost host;
    Ui ui{host};
    CurveSet picture;
    CurveSet derivative;
    MathSettings math;
    ProgramOptions options;
    CurveStyleTable styles;
    int checkChanges = 0;
    // Declared last because it works on the members above: they are constructed before it and
    // destroyed after it.
    DerivativeWindow window{
        ui,
        DerivativeKind::X,
        picture,
        derivative,
        math,
        [this] { return PlotSettings(options.axes, options.pageSetup, styles); },
        [this] { ++checkChanges; }};

    // Call this only while the window is closed, since Toggle would close an open one and the
    // check below would fail.
    FakeDialog& Open() {
        window.Toggle();
        EXPECT_TRUE(window.Checked());
        return *dynamic_cast<FakeDialog*>(window.Window());
    }
};

TEST_F(DerivativeFixture, OpeningComputesAndRefreshRecomputes) {
    MakeLine(picture, 2.0f, 40);
    FakeDialog& dialog = Open();
    EXPECT_EQ(dialog.Caption(), "Derivative dY/dX (X)");
    EXPECT_TRUE(dialog.Template().sizeable);
    ASSERT_EQ(derivative.count, 1);
    EXPECT_NEAR(derivative.curves[0].points[10].y, 2.0f, 1e-5);

    MakeLine(picture, -3.0f, 40);
    // Opening may already have caused repaints, so the test compares with the count taken here and
    // expects exactly one more.
    const int before = dialog.RepaintCount(kDerivativePlotControl);
    dialog.Refresh();
    EXPECT_NEAR(derivative.curves[0].points[10].y, -3.0f, 1e-5);
    EXPECT_EQ(dialog.RepaintCount(kDerivativePlotControl), before + 1);
}

TEST_F(DerivativeFixture, ClosedWindowKeepsItsSetAndReopeningRecomputes) {
    MakeLine(picture, 2.0f, 40);
    Open();
    window.Toggle();
    EXPECT_FALSE(window.Checked());
    // Opening and closing together give one call of the callback, not two.
    EXPECT_EQ(checkChanges, 1);

    MakeLine(picture, 5.0f, 40);
    EXPECT_NEAR(derivative.curves[0].points[10].y, 2.0f, 1e-5); // as it was
    Open();
    EXPECT_NEAR(derivative.curves[0].points[10].y, 5.0f, 1e-5);
}

TEST_F(DerivativeFixture, SystemCloseAndEscapeRemoveTheCheckMark) {
    MakeLine(picture, 2.0f, 40);
    Open().Close();
    EXPECT_FALSE(window.Checked());
    Open().PressEscape();
    EXPECT_FALSE(window.Checked());
    EXPECT_EQ(checkChanges, 2);
}

TEST_F(DerivativeFixture, PaintDrawsTheDerivativeIntoTheWholeControl) {
    MakeLine(picture, 2.0f, 40);
    FakeDialog& dialog = Open();
    testing_raster::RasterCanvas canvas(160, 120);
    ASSERT_TRUE(dialog.PaintControl(kDerivativePlotControl, canvas));
    const auto white = platform::Rgb(255, 255, 255);
    int ink = 0;
    for (platform::Colour c : canvas.Pixels())
        ink += c != white;
    EXPECT_GT(ink, 0);

    // An empty picture leaves the white background.
    ClearCurveSet(picture);
    // Clearing the picture does not touch the derivative already computed; Refresh has to run
    // before the paint to empty it.
    dialog.Refresh();
    testing_raster::RasterCanvas empty(160, 120);
    ASSERT_TRUE(dialog.PaintControl(kDerivativePlotControl, empty));
    for (platform::Colour c : empty.Pixels())
        EXPECT_EQ(c, white);
}

} // namespace
} // namespace quorbit
