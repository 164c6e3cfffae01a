// The main window's own events: the zoom rule, the rubber band, the right
// click, the curve pick and the paint of an empty picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/main_window_logic.h"
#include "curves/choose_curve.h"

namespace quorbit::app {
namespace {

using platform::Point;

// 100 pixels per data unit, the plot's lower-left corner at (50, 450) for
// data (0, 0).
PlotView View() {
    PlotView v;
    v.plotLeft = 50;
    v.plotBottom = 450;
    v.plotWidth = 500;
    v.plotHeight = 400;
    v.minX = 0;
    v.maxX = 5;
    v.minY = 0;
    v.maxY = 4;
    v.xPerPixel = 0.01;
    v.yPerPixel = 0.01;
    return v;
}

TEST(ZoomToData, EdgesAreSortedWhicheverWayTheDragWent) {
    const PlotView v = View();
    for (auto [a, b] :
         {std::pair{Point{150, 250}, Point{350, 400}}, std::pair{Point{350, 400}, Point{150, 250}},
          std::pair{Point{150, 400}, Point{350, 250}}}) {
        const DataRange r = ZoomToData(v, a, b);
        EXPECT_DOUBLE_EQ(r.minX, 1.0);
        EXPECT_DOUBLE_EQ(r.maxX, 3.0);
        EXPECT_DOUBLE_EQ(r.minY, 0.5); // the bottom edge, pixel 400
        EXPECT_DOUBLE_EQ(r.maxY, 2.0);
    }
}

struct ZoomCase {
    const char* what;
    Point a, b;
    float extent; // the picture's curves span 0..extent in x and in y
    bool accepted;
};

TEST(AcceptZoom, SizeAndExtentRule) {
    const ZoomCase cases[] = {
        {"ordinary", {100, 100}, {300, 300}, 4.0f, true},
        {"9 pixels wide", {100, 100}, {109, 300}, 4.0f, false},
        {"9 pixels high", {100, 100}, {300, 91}, 4.0f, false},
        {"10 by 10", {100, 100}, {110, 110}, 4.0f, true},
        {"a click", {100, 100}, {100, 100}, 4.0f, false},
        // 10 pixels are 0.1 data units: 0.1 * 1e5 = 1e4 must exceed the extent.
        {"extent just below the limit", {100, 100}, {110, 110}, 9999.0f, true},
        {"extent at the limit", {100, 100}, {110, 110}, 10000.0f, false},
        {"extent beyond", {100, 100}, {110, 110}, 1e6f, false},
    };
    const PlotView v = View();
    for (const ZoomCase& c : cases) {
        CurveSet picture;
        testing::AddCurve(picture, {{0, 0}, {c.extent, c.extent}});
        DataRange r;
        EXPECT_EQ(AcceptZoom(v, c.a, c.b, picture, r), c.accepted) << c.what;
    }
}

TEST(AcceptZoom, EmptyPictureComparesWithTheEmptyExtents) {
    // An empty set's extents are -1e38 - 1e38: any real rectangle passes.
    CurveSet picture;
    DataRange r;
    EXPECT_TRUE(AcceptZoom(View(), {100, 100}, {200, 200}, picture, r));
    EXPECT_FALSE(AcceptZoom(View(), {100, 100}, {105, 200}, picture, r));
}

TEST(AcceptZoom, ViewWithoutNumbersIsRefused) {
    PlotView v = View();
    v.xPerPixel = std::numeric_limits<double>::quiet_NaN();
    CurveSet picture;
    testing::AddCurve(picture, {{0, 0}, {1, 1}});
    DataRange r;
    EXPECT_FALSE(AcceptZoom(v, {100, 100}, {300, 300}, picture, r));
}

TEST(NearestCurve, PicksTheCurveOfTheNearestVisiblePoint) {
    const PlotView v = View();
    CurveSet picture;
    testing::AddCurve(picture, {{1, 1}, {4, 3}}); // pixels (150,350), (450,150)
    testing::AddCurve(picture, {{2, 2}});         // pixel (250,250)
    testing::AddCurve(picture, {{2, 2}});         // the same point: the first keeps it
    testing::AddCurve(picture, {{9, 9}});         // outside the range shown
    EXPECT_EQ(NearestCurve(v, picture, {440, 160}), 0);
    EXPECT_EQ(NearestCurve(v, picture, {260, 240}), 1);
    // Far from everything: still the nearest visible point.
    EXPECT_EQ(NearestCurve(v, picture, {5000, 5000}), 0);
    // The invisible curve's own pixel does not win.
    EXPECT_EQ(NearestCurve(v, picture, {950, -450}), 0);
}

TEST(NearestCurve, NothingVisibleGivesCurveZeroAndLimitsCount) {
    const PlotView v = View();
    CurveSet picture;
    testing::AddCurve(picture, {{-1, 1}});
    testing::AddCurve(picture, {{6, 1}});
    EXPECT_EQ(NearestCurve(v, picture, {50, 450}), 0);
    // A point exactly on the limits is inside.
    testing::AddCurve(picture, {{5, 4}});
    EXPECT_EQ(NearestCurve(v, picture, {50, 450}), 2);
    CurveSet empty;
    EXPECT_EQ(NearestCurve(v, empty, {0, 0}), 0);
}

class MouseTest : public ::testing::Test {
protected:
    MouseTest() {
        p.plotView = View();
        testing::AddCurve(p.pictures.CurrentPicture, {{1, 1}, {4, 3}});
        p.AutoScale = true;
    }
    // The XOR rectangles drawn on the window, as their corner lists.
    std::vector<std::vector<Point>> Rectangles() const {
        std::vector<std::vector<Point>> out;
        for (const auto& call : f.window.overlay.Calls(fakes::CanvasOp::Polyline)) {
            EXPECT_EQ(call.rasterMode, platform::RasterMode::Xor);
            EXPECT_EQ(call.pen.colour, kZoomRectangleColour);
            out.push_back(call.points);
        }
        return out;
    }
    static std::vector<Point> Box(Point a, Point b) {
        return {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
    }

    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(MouseTest, AcceptedDragFixesTheViewAndRedraws) {
    LeftButtonDown(p, {150, 250});
    EXPECT_TRUE(f.window.captured);
    MouseMoved(p, {200, 300});
    MouseMoved(p, {350, 400});
    LeftButtonUp(p, {350, 400});

    // Each move takes the old rectangle out and draws the new one.
    const auto rects = Rectangles();
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], Box({150, 250}, {150, 250}));
    EXPECT_EQ(rects[1], Box({150, 250}, {200, 300}));
    EXPECT_EQ(rects[2], Box({150, 250}, {200, 300}));
    EXPECT_EQ(rects[3], Box({150, 250}, {350, 400}));

    EXPECT_FALSE(p.AutoScale);
    EXPECT_FLOAT_EQ(p.fixedView.minX, 1.0f);
    EXPECT_FLOAT_EQ(p.fixedView.maxX, 3.0f);
    EXPECT_FLOAT_EQ(p.fixedView.minY, 0.5f);
    EXPECT_FLOAT_EQ(p.fixedView.maxY, 2.0f);
    EXPECT_EQ(f.window.events, std::vector<std::string>{"paint"});
    EXPECT_FALSE(f.window.captured);
    EXPECT_FALSE(p.zoom.dragging);
    EXPECT_TRUE(f.host.beeps.empty());
}

TEST_F(MouseTest, SmallDragBeepsAndTakesTheRectangleOut) {
    LeftButtonDown(p, {150, 250});
    MouseMoved(p, {155, 300});
    LeftButtonUp(p, {155, 300});
    ASSERT_EQ(f.host.beeps.size(), 1u);
    EXPECT_EQ(f.host.beeps[0], platform::BeepKind::Default);
    const auto rects = Rectangles();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[2], rects[1]); // drawn twice: gone
    EXPECT_TRUE(p.AutoScale);
    EXPECT_TRUE(f.window.events.empty());
    EXPECT_FALSE(f.window.captured);
}

TEST_F(MouseTest, ButtonUpWithoutDragDoesNothing) {
    LeftButtonUp(p, {300, 300});
    MouseMoved(p, {310, 310});
    EXPECT_TRUE(f.host.beeps.empty());
    EXPECT_TRUE(Rectangles().empty());
    EXPECT_TRUE(f.window.events.empty());
}

TEST_F(MouseTest, RightClickAfterAZoomReturnsToAutomaticScaling) {
    LeftButtonDown(p, {150, 250});
    LeftButtonUp(p, {350, 400});
    ASSERT_FALSE(p.AutoScale);
    LeftButtonDown(p, {100, 100});
    RightButtonUp(p);
    EXPECT_TRUE(p.AutoScale);
    EXPECT_FALSE(p.zoom.dragging);
    EXPECT_FALSE(f.window.captured);
    EXPECT_EQ(f.window.events.back(), "paint");
}

TEST_F(MouseTest, DoubleClickOpensChooseCurveOnTheNearestCurve) {
    testing::AddCurve(p.pictures.CurrentPicture, {{2, 2}}); // pixel (250,250)
    int started = -1;
    f.host.dialogScripts.push_back(
        [&](fakes::FakeDialog& d) { started = d.ListSelection(ChooseCurveList); });
    LeftButtonDoubleClick(p, {255, 245});
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_EQ(f.host.dialogsRun[0].number, ChooseCurveTemplate);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(p.zoom.dragging);
    EXPECT_TRUE(p.pictures.undoAvailable);
    EXPECT_EQ(f.window.events.back(), "paint");
}

TEST_F(MouseTest, PaintOfAnEmptyPictureShowsTheBoardReportInBlue) {
    ClearCurveSet(p.pictures.CurrentPicture);
    p.discoveryReport.Assign("NI-DAQ version 0500 detected\nSlot #01: AT-MIO");
    fakes::RecordingCanvas canvas;
    PaintMainWindow(p, canvas);
    const auto texts = canvas.Calls(fakes::CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, p.discoveryReport.view());
    EXPECT_EQ(texts[0].textColour, platform::Rgb(0, 0, 255));
    EXPECT_EQ(texts[0].rect, canvas.area);
    EXPECT_EQ(texts[0].flags,
              platform::text::WordBreak | platform::text::NoPrefix | platform::text::NoClip);
    EXPECT_EQ(texts[0].font.face, "MS Sans Serif");
    EXPECT_EQ(texts[0].font.height, 8);
    EXPECT_EQ(texts[0].font.weight, 100);
    // The hourglass was shown and is gone again.
    EXPECT_EQ(f.window.busyShown, 1);
    EXPECT_EQ(f.window.busy, 0);
}

TEST_F(MouseTest, PaintOfAPictureDrawsNoReportAndPublishesTheView) {
    p.discoveryReport.Assign("boards");
    p.plotView = PlotView{};
    fakes::RecordingCanvas canvas;
    PaintMainWindow(p, canvas);
    for (const std::string& t : canvas.Texts())
        EXPECT_NE(t, "boards");
    EXPECT_GT(p.plotView.plotWidth, 0);
}

TEST_F(MouseTest, ResizeRedrawsAndRefreshesTheToolWindows) {
    DispatchCommand(p, CmdPictureInfo);
    ASSERT_NE(p.pictureInfo.Window(), nullptr);
    p.pictures.CurrentPicture.info.chipName.Assign("chip 7");
    f.window.events.clear();
    MainWindowSized(p);
    EXPECT_EQ(f.window.events, std::vector<std::string>{"paint"});
    EXPECT_EQ(p.pictureInfo.Window()->Text(PictureInfoChipName), "chip 7");
}

} // namespace
} // namespace quorbit::app
