/*
 * Draws plot axes on a recording canvas and checks the recorded calls for geometry, texts, pens
 * and order. Each test adjusts the fixture's frame or options, draws, and then reads the calls
 * back by index, so the expected indexes depend on the drawing order. Ticks come as pairs, one for
 * each of two opposite edges, with all x pairs before the y pairs. Labels come in axis order too,
 * each axis ending with its caption. DrawPlotAxes puts the parts together: frame, ticks, x grid
 * and labels, then y grid and labels.
 */
#include "plot/axis_drawing.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/recording_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasCall;
using fakes::CanvasOp;
using fakes::RecordingCanvas;
using platform::Point;
using platform::Rect;
namespace text = platform::text;

// Expected on every label including the caption: x texts are centred on their grid line, y texts
// are set right, against the frame.
constexpr unsigned kXLabel = text::Center | text::NoClip | text::NoPrefix;
constexpr unsigned kYLabel = text::Right | text::NoClip | text::NoPrefix;

// A 400 x 300 plot with its lower-left corner at (100, 400): the top edge is
// at y = 100 and the right edge at x = 500.
class AxisDrawingTest : public testing::Test {
protected:
    RecordingCanvas canvas;
    PlotFrame frame{100, 400, 400, 300};
    // Ten intervals on both axes, split into 10 small divisions along x and 5 along y. Big ticks
    // are 5 pixels long, small ones 3, and the caption height is 11.
    AxesMetrics options{10, 10, 10, 5, 5, 3, 11};

    std::vector<CanvasCall> Lines() const { return canvas.Calls(CanvasOp::Line); }
    std::vector<CanvasCall> TextCalls() const { return canvas.Calls(CanvasOp::DrawText); }
};

// A failed ASSERT leaves only this helper, so the calling test goes on. The size check keeps the
// two index accesses below within the vector.
void ExpectLine(const CanvasCall& call, Point from, Point to) {
    ASSERT_EQ(call.op, CanvasOp::Line);
    ASSERT_EQ(call.points.size(), 2u);
    EXPECT_EQ(call.points[0], from);
    EXPECT_EQ(call.points[1], to);
}

// One expected tick: its division number counted from 1, its pixel position along the axis, and
// its length into the plot.
struct TickCase {
    unsigned i;
    int position;
    int length;
};

TEST_F(AxisDrawingTest, XTicksOnBottomAndTopEdges) {
    DrawTickMarks(canvas, frame, options);
    const auto lines = Lines();
    // 100 divisions along x, 50 along y; the ends lie on the frame.
    ASSERT_EQ(lines.size(), 2u * 99 + 2u * 49);
    // A division is 400 / 100 = 4 pixels wide, so number 9 lies at 100 + 36 = 136. Multiples of 10
    // get the big length; 55 is halfway between two of them and stays small.
    const TickCase cases[] = {{1, 104, 3},  {9, 136, 3},  {10, 140, 5},
                              {55, 320, 3}, {90, 460, 5}, {99, 496, 3}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.i);
        // Division 1 is the first one drawn and each takes two lines, bottom then top, so number
        // 10 starts at index 18.
        const std::size_t k = 2 * (c.i - 1);
        ExpectLine(lines[k], {c.position, 400}, {c.position, 400 - c.length});
        ExpectLine(lines[k + 1], {c.position, 100}, {c.position, 100 + c.length});
    }
}

TEST_F(AxisDrawingTest, YTicksOnLeftAndRightEdges) {
    DrawTickMarks(canvas, frame, options);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u * 99 + 2u * 49);
    // Positions count upwards from the bottom edge, 6 pixels each: division 5 lies at 400 - 30 =
    // 370. Along y every fifth tick is big.
    const TickCase cases[] = {{1, 394, 3}, {4, 376, 3}, {5, 370, 5}, {25, 250, 5}, {49, 106, 3}};
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.i);
        // Skips the 198 lines of the x ticks, which come before the y ticks.
        const std::size_t k = 2 * 99 + 2 * (c.i - 1);
        ExpectLine(lines[k], {100, c.position}, {100 + c.length, c.position});
        ExpectLine(lines[k + 1], {500, c.position}, {500 - c.length, c.position});
    }
}

TEST_F(AxisDrawingTest, TickPositionsTruncate) {
    frame.plotWidth = 401;
    frame.plotHeight = 299;
    DrawTickMarks(canvas, frame, options);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u * 99 + 2u * 49);
    EXPECT_EQ(lines[0].points[0].x, 104);            // 401 / 100 = 4.01
    EXPECT_EQ(lines[2 * 49].points[0].x, 100 + 200); // 401 * 50 / 100 = 200.5
    EXPECT_EQ(lines[2 * 98].points[0].x, 100 + 396); // 401 * 99 / 100 = 396.99
    EXPECT_EQ(lines[2 * 99].points[0].y, 400 - 5);   // 299 / 50 = 5.98
    // Division 49: 299 * 49 / 50 = 293.02. Multiplying before dividing matters, since a step
    // truncated to 5 pixels would put this tick at only 245.
    EXPECT_EQ(lines[2 * 99 + 2 * 48].points[0].y, 400 - 293);
}

TEST_F(AxisDrawingTest, NegativeTicksPointOutOfThePlot) {
    // The sign carries through the same arithmetic: the bottom tick ends at 400 - (-5) = 405,
    // below the frame, and the top one at 100 - 5 = 95.
    options.bigTick = -5;
    options.smallTick = -3;
    DrawTickMarks(canvas, frame, options);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u * 99 + 2u * 49);
    // Index 2 * 9 is division 10 along x, and 2 * 99 + 2 * 4 is division 5 along y, both big
    // ticks.
    ExpectLine(lines[2 * 9], {140, 400}, {140, 405});
    ExpectLine(lines[2 * 9 + 1], {140, 100}, {140, 95});
    ExpectLine(lines[2 * 99 + 2 * 4], {100, 370}, {95, 370});
    ExpectLine(lines[2 * 99 + 2 * 4 + 1], {500, 370}, {505, 370});
}

TEST_F(AxisDrawingTest, TickCountIsASixteenBitProduct) {
    // 256 x 256 wraps to 0: no ticks at all on that axis.
    options.gridX = 256;
    options.smallTicksX = 256;
    // 1000 x 1000 wraps to 16960 divisions.
    options.gridY = 1000;
    options.smallTicksY = 1000;
    DrawTickMarks(canvas, frame, options);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u * 16959);
    // With no x ticks, the first recorded line is already a y tick on the left edge.
    EXPECT_EQ(lines.front().points[0].x, 100);
    // Division 1000 is a big tick although it is no major division.
    const auto& big = lines[2 * 999];
    EXPECT_EQ(big.points[1].x - big.points[0].x, 5);
    // The offset is 300000 / 16960 = 17.68, cut to 17, so the tick lies at 383. The product 300000
    // does not fit sixteen bits, so only the division count may wrap, not the position.
    EXPECT_EQ(big.points[0].y, 400 - 300 * 1000 / 16960);
}

// Ten intervals of zero small ticks make zero divisions, so even the big ticks at the intervals
// disappear.
TEST_F(AxisDrawingTest, NoMinorSubdivisionsDrawNoTicks) {
    options.smallTicksX = 0;
    options.smallTicksY = 0;
    DrawTickMarks(canvas, frame, options);
    EXPECT_TRUE(Lines().empty());
}

// The range of 20 over 10 intervals gives steps of 2, so the first inner label is -4 + 2 = -2. The
// blank in "( A)" is the empty prefix.
TEST_F(AxisDrawingTest, XGridAndLabels) {
    DrawXGridAndLabels(canvas, {-4, 16}, AxisPrefix{}, frame, options, "A");
    const auto lines = Lines();
    const auto texts = TextCalls();
    // Grid lines at the inner divisions only, shortened by the inward tick.
    ASSERT_EQ(lines.size(), 9u);
    for (unsigned i = 1; i <= 9; ++i)
        ExpectLine(lines[i - 1], {100 + 40 * static_cast<int>(i), 395},
                   {100 + 40 * static_cast<int>(i), 105});
    // No label at the left end; the right end holds the caption.
    EXPECT_EQ(canvas.Texts(),
              (std::vector<std::string>{"-2", "0", "2", "4", "6", "8", "10", "12", "14", "( A)"}));
    ASSERT_EQ(texts.size(), 10u);
    // A label cell is one interval wide and centred on its line: 140 plus and minus 20. It starts
    // 5 pixels below the frame and is 11 high, hence 405 to 416.
    EXPECT_EQ(texts[0].rect, (Rect{120, 405, 160, 416}));
    EXPECT_EQ(texts[4].rect, (Rect{280, 405, 320, 416}));
    EXPECT_EQ(texts[9].rect, (Rect{480, 405, 520, 416}));
    for (const auto& t : texts)
        EXPECT_EQ(t.flags, kXLabel) << t.text;
    // Each label follows its grid line.
    EXPECT_EQ(canvas.calls[0].op, CanvasOp::Line);
    EXPECT_EQ(canvas.calls[1].op, CanvasOp::DrawText);
}

// Both cell edges and the grid line are truncated separately, so a line need not be exactly in the
// middle of its cell.
TEST_F(AxisDrawingTest, XLabelCellsTruncate) {
    frame.plotWidth = 333;
    DrawXGridAndLabels(canvas, {-4, 16}, AxisPrefix{}, frame, options, "A");
    const auto texts = TextCalls();
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].rect.left, 100 + 16);  // 0.5 / 10 * 333 = 16.65
    EXPECT_EQ(texts[0].rect.right, 100 + 49); // 1.5 / 10 * 333 = 49.95
    EXPECT_EQ(Lines()[0].points[0].x, 100 + 33);
    EXPECT_EQ(Lines()[2].points[0].x, 100 + 99); // 3 * 333 / 10 = 99.9
}

TEST_F(AxisDrawingTest, YGridAndLabelsFromTheBottom) {
    double min = 0;
    double max = 0.01;
    // The rounded range runs from -0.004 to 0.016 in steps of 0.002. With the prefix m the labels
    // are shown in thousandths, from -4 up to 14.
    RoundAxisRange(min, max, 10);
    const AxisPrefix prefix = ChooseAxisPrefix(min, max);
    ASSERT_EQ(prefix.prefix, 'm');
    DrawYGridAndLabels(canvas, {min, max}, prefix, frame, options, "V");

    EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"-4", "-2", "0", "2", "4", "6", "8", "10",
                                                        "12", "14", "(mV)"}));
    const auto texts = TextCalls();
    ASSERT_EQ(texts.size(), 11u);
    // Caption height 11: the cells reach 5 pixels above and below the line,
    // from the window's left edge to the big tick's length left of the frame.
    EXPECT_EQ(texts[0].rect, (Rect{0, 395, 95, 405}));
    EXPECT_EQ(texts[3].rect, (Rect{0, 305, 95, 315}));
    EXPECT_EQ(texts[10].rect, (Rect{0, 95, 95, 105}));
    for (const auto& t : texts)
        EXPECT_EQ(t.flags, kYLabel) << t.text;

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 9u);
    for (int i = 1; i <= 9; ++i)
        ExpectLine(lines[i - 1], {105, 400 - 30 * i}, {495, 400 - 30 * i});
}

TEST_F(AxisDrawingTest, OutwardBigTicksLetTheGridRunFromFrameToFrame) {
    // A negative length no longer shortens the grid lines, but its magnitude still sets the gap
    // between frame and labels.
    options.bigTick = -5;
    DrawXGridAndLabels(canvas, {-4, 16}, AxisPrefix{}, frame, options, "A");
    DrawYGridAndLabels(canvas, {-4, 16}, AxisPrefix{}, frame, options, "V");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 18u);
    ExpectLine(lines[0], {140, 400}, {140, 100});
    ExpectLine(lines[9], {100, 370}, {500, 370});
    // The labels keep their distance from the frame.
    const auto texts = TextCalls();
    EXPECT_EQ(texts[0].rect.top, 405);
    EXPECT_EQ(texts[10].rect.right, 95);
}

TEST_F(AxisDrawingTest, DrawPlotAxesDrawsInOrderWithItsPens) {
    const AxesPrefixes prefixes =
        DrawPlotAxes(canvas, {-4, 16}, {-0.004, 0.016}, frame, options, "A", "V");
    EXPECT_EQ(prefixes.x, AxisPrefix{});
    EXPECT_EQ(prefixes.y.prefix, 'm');

    const platform::Pen framePen{platform::LineStyle::Solid, 1, platform::Rgb(0, 0, 128)};
    const platform::Pen gridPen{platform::LineStyle::Dot, 1, platform::Rgb(128, 128, 128)};
    const auto& calls = canvas.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, CanvasOp::SelectPen);
    EXPECT_EQ(calls[0].pen, framePen);
    ASSERT_EQ(calls[1].op, CanvasOp::Polyline);
    // The first corner is repeated as a fifth point, because a polyline does not close itself.
    EXPECT_EQ(calls[1].points,
              (std::vector<Point>{{100, 400}, {500, 400}, {500, 100}, {100, 100}, {100, 400}}));
    EXPECT_EQ(calls[1].pen, framePen);

    // The search starts after the frame's own SelectPen at index 0. If no second pen is selected,
    // gridAt stays 0 and the assertion after the loop fails.
    std::size_t gridAt = 0;
    for (std::size_t k = 1; k < calls.size(); ++k)
        if (calls[k].op == CanvasOp::SelectPen) {
            gridAt = k;
            break;
        }
    ASSERT_EQ(gridAt, 2u + 2 * 99 + 2 * 49) << "ticks between the frame and the grid";
    EXPECT_EQ(calls[gridAt].pen, gridPen);
    for (std::size_t k = 2; k < gridAt; ++k)
        EXPECT_EQ(calls[k].op, CanvasOp::Line);
    for (std::size_t k = gridAt + 1; k < calls.size(); ++k) {
        EXPECT_TRUE(calls[k].op == CanvasOp::Line || calls[k].op == CanvasOp::DrawText);
        // Each call carries the pen that was selected when it was made, so this also shows that no
        // other pen is in use during the grid and labels.
        EXPECT_EQ(calls[k].pen, gridPen);
    }
    // x labels first, then y labels; each axis ends with its caption.
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(texts[9], "( A)");
    EXPECT_EQ(texts[10], "-4");
    EXPECT_EQ(texts[20], "(mV)");
}

// Colour depth is bits times planes, here 1. Frame and grid both turn black, and the dotted style
// still tells them apart.
TEST_F(AxisDrawingTest, MonochromeDevicesDrawBlack) {
    canvas.caps.bitsPixel = 1;
    canvas.caps.planes = 1;
    DrawPlotAxes(canvas, {-4, 16}, {-4, 16}, frame, options, "A", "V");
    const auto pens = canvas.Calls(CanvasOp::SelectPen);
    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[0].pen.colour, platform::Rgb(0, 0, 0));
    EXPECT_EQ(pens[1].pen.colour, platform::Rgb(0, 0, 0));
    EXPECT_EQ(pens[1].pen.style, platform::LineStyle::Dot);
}

// One bit in each of four planes gives more than two colours, so the grid stays grey. Testing
// bitsPixel alone would wrongly turn it black.
TEST_F(AxisDrawingTest, OnePlaneOfOneBitIsMonochromeFourPlanesAreNot) {
    canvas.caps.bitsPixel = 1;
    canvas.caps.planes = 4;
    DrawPlotAxes(canvas, {-4, 16}, {-4, 16}, frame, options, "A", "V");
    EXPECT_EQ(canvas.Calls(CanvasOp::SelectPen)[1].pen.colour, platform::Rgb(128, 128, 128));
}

// Equal limits make the label step zero, so all nine inner labels read 5 while positions still
// come from the frame.
TEST_F(AxisDrawingTest, ZeroWidthAxisStillGetsFrameTicksAndLabels) {
    double min = 5;
    double max = 5;
    RoundAxisRange(min, max, 10);
    DrawPlotAxes(canvas, {min, max}, {-4, 16}, frame, options, "A", "V");
    const auto texts = canvas.Texts();
    ASSERT_EQ(texts.size(), 21u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(texts[i], "5");
    EXPECT_EQ(texts[9], "( A)");
    EXPECT_EQ(canvas.Calls(CanvasOp::Polyline).size(), 1u);
}

TEST_F(AxisDrawingTest, NonFiniteLimitsOnlyChangeTheTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DrawPlotAxes(canvas, {-4, 16}, {-4, 16}, frame, options, "A", "V");
    // A copy, not a reference, because the recorded calls are cleared before the second drawing.
    const auto finite = canvas.calls;
    canvas.calls.clear();
    DrawPlotAxes(canvas, {nan, nan}, {-std::numeric_limits<double>::infinity(), 0}, frame, options,
                 "A", "V");
    ASSERT_EQ(canvas.calls.size(), finite.size());
    for (std::size_t k = 0; k < finite.size(); ++k) {
        EXPECT_EQ(canvas.calls[k].points, finite[k].points);
        EXPECT_EQ(canvas.calls[k].rect, finite[k].rect);
    }
    const auto texts = canvas.Texts();
    // These are the first and last number labels of x (0 and 8) and of y (10 and 19), on either
    // side of the captions.
    for (int i : {0, 8, 10, 19})
        EXPECT_NE(texts[i].find("NAN"), std::string::npos) << texts[i];
    EXPECT_EQ(texts[9], "( A)");
    // An infinite limit selects the prefix T, while limits that are not numbers leave the x prefix
    // blank.
    EXPECT_EQ(texts[20], "(TV)");
}

TEST_F(AxisDrawingTest, ZeroIntervalsDrawAsOne) {
    options.gridX = 0;
    options.gridY = 0;
    DrawXGridAndLabels(canvas, {0, 20}, AxisPrefix{}, frame, options, "A");
    DrawYGridAndLabels(canvas, {0, 20}, AxisPrefix{}, frame, options, "V");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"( A)", "0", "( V)"}));
    const auto texts = TextCalls();
    // With a single interval 400 pixels wide, the caption cell reaches half an interval to each
    // side of the right edge at 500.
    EXPECT_EQ(texts[0].rect, (Rect{300, 405, 700, 416}));
    EXPECT_EQ(texts[2].rect, (Rect{0, 95, 95, 105}));

    canvas.calls.clear();
    DrawTickMarks(canvas, frame, options);
    // One interval leaves 10 divisions along x and 5 along y, so 9 and 4 inner ticks, each drawn
    // on two edges.
    EXPECT_EQ(Lines().size(), 2u * 9 + 2u * 4);
}

TEST_F(AxisDrawingTest, EmptyFrameDrawsWithoutFault) {
    frame.plotWidth = 0;
    frame.plotHeight = 0;
    DrawPlotAxes(canvas, {-4, 16}, {-4, 16}, frame, options, "A", "V");
    // Everything collapses onto the corner, give or take a tick.
    for (const auto& line : Lines())
        for (const Point& p : line.points) {
            // All edges meet at (100, 400), so only the tick length of 5 can move a point away
            // from it, in either direction.
            EXPECT_TRUE(p.x >= 95 && p.x <= 105) << p.x;
            EXPECT_TRUE(p.y >= 395 && p.y <= 405) << p.y;
        }
    EXPECT_EQ(canvas.Texts().size(), 21u);
}

} // namespace
} // namespace quorbit
