// The live plot: what a running measurement shows before it ends, how often
// the window is drawn, and that the picture itself is left alone.
#include "app/live_plot.h"

#include <gtest/gtest.h>

#include "app/app_fakes.h"

namespace quorbit::app {
namespace {

class LivePlotTest : public ::testing::Test {
public:
    LivePlotTest() {
        f.host.tickStep = 0;
        f.window.program = &p;
        p.options.delays.InteractionTime = 500;
        // The picture before the measurement: one curve of ten points.
        testing::AddCurve(p.pictures.CurrentPicture, {});
        for (int i = 0; i < 10; ++i)
            AppendPoint(p.pictures.CurrentPicture.curves[0], 100.0f + i, -5.0f);
    }

    CurvePoint& Slot(int j) { return p.pictures.CurrentPicture.curves[0].points[j]; }
    int Paints() const {
        int n = 0;
        for (const std::string& e : f.window.events)
            n += e == "paint";
        return n;
    }

    testing::ProgramFixture f;
    Program& p = f.program;
};

// A procedure that keeps the old slots and writes its points one by one:
// only the points written since the first one are shown.
TEST_F(LivePlotTest, ShowsOnlyThePointsWrittenSinceTheFirst) {
    {
        LivePlot live(p);
        p.host.EscapePressed(); // "Do It": before the procedure
        EXPECT_EQ(live.Redraws(), 0);
        EXPECT_EQ(p.livePicture, nullptr);

        Slot(0) = {0.0f, 0.0f}; // the first point
        p.host.EscapePressed();
        EXPECT_EQ(live.Redraws(), 0);
        ASSERT_EQ(p.livePicture, &live.Shown());
        EXPECT_EQ(live.Shown().curves[0].count, 0);

        // The clock is looked at every 16th poll: points 1 ... 14 come
        // before that, 400 ms after the first point.
        for (int j = 1; j <= 4; ++j) {
            Slot(j) = {static_cast<float>(j), 2.0f * j};
            f.host.tick += 100;
            p.host.EscapePressed();
        }
        for (int j = 5; j < 14; ++j)
            p.host.EscapePressed();
        EXPECT_EQ(live.Redraws(), 0);
        f.host.tick += 99;
        p.host.EscapePressed(); // the 16th poll, 499 ms after the first point
        EXPECT_EQ(live.Redraws(), 0);
        for (int j = 0; j < 15; ++j)
            p.host.EscapePressed();
        EXPECT_EQ(live.Redraws(), 0);
        f.host.tick += 1;
        p.host.EscapePressed(); // the 32nd poll, 500 ms
        EXPECT_EQ(live.Redraws(), 1);
        const Curve& shown = live.Shown().curves[0];
        ASSERT_EQ(shown.count, 4);
        EXPECT_EQ(shown.points[0].x, 1.0f);
        EXPECT_EQ(shown.points[3].y, 8.0f);
        // The window drew the points so far, not the old slots.
        EXPECT_EQ(Paints(), 1);
        bool oldSlotDrawn = false;
        for (const auto& t : f.window.lastPaint.Calls(fakes::CanvasOp::DrawText))
            oldSlotDrawn = oldSlotDrawn || t.text == "100";
        EXPECT_FALSE(oldSlotDrawn);
        // The picture is the procedure's alone.
        EXPECT_EQ(p.pictures.CurrentPicture.curves[0].count, 10);
        EXPECT_EQ(Slot(7).x, 107.0f);
    }
    EXPECT_EQ(p.livePicture, nullptr);
    // The tick is gone with the measurement.
    const int paints = Paints();
    f.host.tick += 1000;
    p.host.EscapePressed();
    p.host.EscapePressed();
    EXPECT_EQ(Paints(), paints);
}

TEST_F(LivePlotTest, ScalingFollowsTheRescaleSetting) {
    p.AutoScale = false;
    for (std::uint16_t rescale : {0, 1}) {
        p.options.axes.RescalePlotAfterMeasurement = rescale;
        LivePlot live(p);
        p.host.EscapePressed();
        p.host.EscapePressed();
        EXPECT_EQ(p.liveAutoScale, rescale == 1);
        EXPECT_FALSE(p.AutoScale);
    }
}

TEST_F(LivePlotTest, SwitchedOffOrWithoutAWindowDrawsNothing) {
    p.options.axes.LivePlot = 0;
    {
        LivePlot live(p);
        for (int i = 0; i < 5; ++i) {
            f.host.tick += 1000;
            p.host.EscapePressed();
        }
        EXPECT_EQ(live.Redraws(), 0);
    }
    EXPECT_EQ(Paints(), 0);
    EXPECT_EQ(p.livePicture, nullptr);
}

// The cursors' marks are drawn over by a live redraw; they are not erased
// afterwards at places where no mark is.
TEST_F(LivePlotTest, CursorMarksAreForgottenAfterARedraw) {
    p.cursors.State().shown = {true, true};
    LivePlot live(p);
    p.host.EscapePressed();
    p.host.EscapePressed();
    f.host.tick += 600;
    for (int i = 0; i < 14; ++i)
        p.host.EscapePressed();
    EXPECT_EQ(live.Redraws(), 1);
    EXPECT_FALSE(p.cursors.State().shown[0]);
    EXPECT_FALSE(p.cursors.State().shown[1]);
}

} // namespace
} // namespace quorbit::app
