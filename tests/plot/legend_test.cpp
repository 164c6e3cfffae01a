/*
 * Checks where the legend goes, what it lists and when the renderer draws it. PlaceLegend turns
 * the points into pixels and picks the corner whose box covers the fewest; DrawLegend writes a
 * name and a sample line for curves that have points, and sums up those that do not fit. The last
 * test goes through DrawPicture, where an axes option switches the legend on.
 */
#include "plot/legend.h"

#include <gtest/gtest.h>

#include "fakes/recording_canvas.h"
#include "plot/renderer.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"

namespace quorbit {
namespace {

using fakes::CanvasOp;
using fakes::RecordingCanvas;
using platform::Rect;

// The old count is the new curve's index. An empty point list leaves a curve with a name but no
// data, which the legend tests use for a curve not yet measured.
void AddCurve(CurveSet& set, std::initializer_list<CurvePoint> points, const char* name = "") {
    const std::uint16_t i = set.count;
    ASSERT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(i + 1)), i + 1);
    for (const CurvePoint& p : points)
        ASSERT_GT(AppendPoint(set.curves[i], p.x, p.y), 0);
    set.curves[i].name.Assign(name);
}

// Data 0..10 on both axes over a 200 x 200 frame from (0, 0).
CurveMapping Mapping() {
    CurveMapping m;
    m.plotLeft = 0;
    m.plotBottom = 200;
    m.minX = 0;
    m.maxX = 10;
    m.minY = 0;
    m.maxY = 10;
    // 10 data units over 200 pixels. Pixel rows grow downwards from the top, so y = 9 lands at 200
    // - 9 / 0.05 = 20.
    m.xPerPixel = m.yPerPixel = 0.05;
    return m;
}

TEST(LegendTest, TakesTheCornerThatCoversTheFewestPoints) {
    const Rect frame{0, 0, 200, 200};
    struct Case {
        float x, y; // where the points crowd
        Rect expected;
    };
    // A 50 x 30 box kept 10 pixels from the frame spans 10 to 60 at the left and 140 to 190 at the
    // right. The point (9, 9) falls on pixel (180, 20), inside the upper right box.
    const Case cases[] = {
        {9, 9, {10, 10, 60, 40}},   // upper right full: upper left
        {1, 9, {140, 10, 190, 40}}, // upper left full: upper right
        {5, 5, {140, 10, 190, 40}}, // the middle: the first corner
    };
    for (const Case& c : cases) {
        CurveSet set;
        AddCurve(set, {{c.x, c.y}, {c.x + 0.1f, c.y}, {c.x, c.y - 0.1f}});
        // One point in each corner, so that only the crowd decides.
        AddCurve(set, {{9.0f, 9.0f}, {1.0f, 9.0f}, {1.0f, 1.0f}, {9.0f, 1.0f}});
        // The crowded corner holds 3 + 1 points and the others one each. On a tie the first corner
        // tried wins: upper right, then upper left.
        const Rect r = PlaceLegend(set, Mapping(), frame, {50, 30}, 10);
        EXPECT_EQ(r, c.expected) << c.x << "," << c.y;
    }
}

TEST(LegendTest, NamesInTheCurvesStylesAndALineForTheRest) {
    CurveSet set;
    AddCurve(set, {{1, 1}, {2, 2}}, "H = 0 mA");
    AddCurve(set, {}, "empty");
    AddCurve(set, {{1, 2}, {2, 3}});
    RecordingCanvas canvas;
    const auto stroke = [](std::uint16_t i) {
        CurveStroke s;
        // The red value carries the curve's index, so a recorded line tells which curve it stands
        // for.
        s.pen.colour = platform::Rgb(static_cast<std::uint8_t>(100 + i), 0, 0);
        s.symbols = false;
        return s;
    };
    DrawLegend(canvas, set, Mapping(), {0, 0, 200, 200}, 10, stroke);
    const auto texts = canvas.Calls(CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "H = 0 mA");
    // The empty curve is skipped but still counts in the numbering: the unnamed curve has index 2,
    // so its label is Curve 2 and its red value 102.
    EXPECT_EQ(texts[1].text, "Curve 2");
    const auto lines = canvas.Calls(CanvasOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen.colour, platform::Rgb(100, 0, 0));
    EXPECT_EQ(lines[1].pen.colour, platform::Rgb(102, 0, 0));
    // A white box with a frame, inside the plot frame.
    ASSERT_EQ(canvas.Calls(CanvasOp::FillRect).size(), 1u);
    const Rect box = canvas.Calls(CanvasOp::FrameRect)[0].rect;
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, 200);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.bottom, 200);

    // A frame with room for three lines shows two curves and the count of
    // the others.
    CurveSet many;
    for (int i = 0; i < 10; ++i)
        AddCurve(many, {{1, 1}});
    AddCurve(many, {}); // not measured yet: no line
    RecordingCanvas small;
    DrawLegend(small, many, Mapping(), {0, 0, 200, 60}, 10, stroke);
    const auto shown = small.Calls(CanvasOp::DrawText);
    ASSERT_EQ(shown.size(), 3u);
    // Ten curves have points and two are listed, which leaves 8. The empty one is not counted, and
    // this closing line has no sample line beside it.
    EXPECT_EQ(shown[2].text, "... (8 more)");
    EXPECT_EQ(small.Calls(CanvasOp::Line).size(), 2u);
}

TEST(LegendTest, TheRendererDrawsItOnlyWhenSwitchedOn) {
    CurveSet set;
    AddCurve(set, {{0, 0}, {1, 1}, {2, 4}}, "first");
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    PlotSettings settings(axes, page, styles);
    PlotView view;
    for (int on = 0; on < 2; ++on) {
        // The settings were built once, before the loop, so the switch must reach the renderer
        // through them without rebuilding.
        axes.ShowLegend = static_cast<std::uint16_t>(on);
        RecordingCanvas canvas;
        ASSERT_EQ(DrawPicture(PlotTarget::Printer, canvas, set, settings, view), kPictureDrawn);
        bool named = false;
        for (const auto& t : canvas.Calls(CanvasOp::DrawText))
            named = named || t.text == "first";
        EXPECT_EQ(named, on == 1);
    }
}

} // namespace
} // namespace quorbit
