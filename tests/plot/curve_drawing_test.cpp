#include "plot/curve_drawing.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/recording_canvas.h"
#include "plot/plot_view.h"
#include "plot/raster_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasCall;
using fakes::CanvasOp;
using fakes::RecordingCanvas;
using platform::LineStyle;
using platform::Point;
using platform::Rect;
using testing_raster::RasterCanvas;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Axes -4 ... 16 on a 200 x 100 frame with its lower-left corner at (20, 120):
// ten data units are 100 pixels across and 50 up.
constexpr CurveMapping kMapping{20, 120, -4.0, 16.0, -4.0, 16.0, 0.1, 0.2};

Point Pixel(double x, double y) {
    return {20 + static_cast<int>(std::trunc((x + 4) / 0.1)),
            120 - static_cast<int>(std::trunc((y + 4) / 0.2))};
}

// The mapping as the plot defines it: offsets truncated towards zero.
Point PixelOf(const CurveMapping& m, float x, float y) {
    return {m.plotLeft + static_cast<int>(std::trunc((x - m.minX) / m.xPerPixel)),
            m.plotBottom - static_cast<int>(std::trunc((y - m.minY) / m.yPerPixel))};
}

struct PointCurve : OwnedCurve {
    explicit PointCurve(const std::vector<CurvePoint>& points) {
        for (const CurvePoint& p : points)
            AppendPoint(*this, p.x, p.y);
    }
};

CurveStroke PixelStroke(LineStyle style = LineStyle::Solid) {
    CurveStroke s;
    s.pen = {style, 1, platform::Rgb(200, 0, 0)};
    s.symbol = 6;
    s.symbolSize = 2;
    return s;
}

// Every stroke the canvas received, polylines taken apart, in order.
std::vector<std::pair<Point, Point>> Strokes(const RecordingCanvas& canvas) {
    std::vector<std::pair<Point, Point>> out;
    for (const CanvasCall& c : canvas.calls) {
        if (c.op == CanvasOp::Line || c.op == CanvasOp::Polyline)
            for (std::size_t i = 1; i < c.points.size(); ++i)
                out.emplace_back(c.points[i - 1], c.points[i]);
    }
    return out;
}

std::vector<Point> SymbolPixels(const RecordingCanvas& canvas) {
    std::vector<Point> out;
    for (const CanvasCall& c : canvas.Calls(CanvasOp::SetPixel))
        out.push_back(c.points[0]);
    return out;
}

TEST(CurveDrawingTest, PointsOnAnAxisLimitAreOutside) {
    // On the left limit, inside, on the right limit, on the top limit, inside.
    const PointCurve curve({{-4, 5}, {5, 5}, {16, 5}, {5, 16}, {6, 6}});
    for (SegmentBatching batching : {SegmentBatching::Polyline, SegmentBatching::PointByPoint}) {
        RecordingCanvas canvas;
        DrawCurve(canvas, curve, kMapping, PixelStroke(), batching);
        EXPECT_EQ(SymbolPixels(canvas), (std::vector<Point>{Pixel(5, 5), Pixel(6, 6)}));
        // Into the inside point and out of it; nothing between the two
        // outside points, although that segment crosses the frame.
        const std::vector<std::pair<Point, Point>> expected{
            {Pixel(-4, 5), Pixel(5, 5)}, {Pixel(5, 5), Pixel(16, 5)}, {Pixel(5, 16), Pixel(6, 6)}};
        EXPECT_EQ(Strokes(canvas), expected);
    }
}

TEST(CurveDrawingTest, ConnectedRunsBecomeOnePolyline) {
    const PointCurve curve({{-4, 5}, {5, 5}, {16, 5}, {5, 16}, {6, 6}});
    RecordingCanvas batched;
    DrawCurve(batched, curve, kMapping, PixelStroke(), SegmentBatching::Polyline);
    ASSERT_EQ(batched.Calls(CanvasOp::Polyline).size(), 1u);
    EXPECT_EQ(batched.Calls(CanvasOp::Polyline)[0].points,
              (std::vector<Point>{Pixel(-4, 5), Pixel(5, 5), Pixel(16, 5)}));
    EXPECT_EQ(batched.Calls(CanvasOp::Line).size(), 1u);

    RecordingCanvas single;
    DrawCurve(single, curve, kMapping, PixelStroke(), SegmentBatching::PointByPoint);
    EXPECT_TRUE(single.Calls(CanvasOp::Polyline).empty());
    EXPECT_EQ(single.Calls(CanvasOp::Line).size(), 3u);
}

TEST(CurveDrawingTest, PensThatWouldDrawOtherPixelsStaySingleLines) {
    const PointCurve curve({{1, 1}, {2, 2}, {3, 1}, {4, 2}});
    struct Case {
        LineStyle style;
        int width;
        int symbol;
    };
    const Case cases[] = {
        {LineStyle::Dash, 1, 6},  // the dash pattern restarts per line
        {LineStyle::Solid, 3, 6}, // wide pens: caps are not joins
        {LineStyle::Solid, 1, 1}, // filled ellipses cover lines drawn before them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol * 100 + c.width * 10 + static_cast<int>(c.style));
        CurveStroke stroke = PixelStroke(c.style);
        stroke.pen.width = c.width;
        stroke.symbol = c.symbol;
        RecordingCanvas canvas;
        DrawCurve(canvas, curve, kMapping, stroke, SegmentBatching::Polyline);
        EXPECT_EQ(canvas.Calls(CanvasOp::Line).size(), 3u);
        // The only polylines are symbols of their own.
        for (const CanvasCall& p : canvas.Calls(CanvasOp::Polyline))
            EXPECT_NE(p.points.front(), Pixel(1, 1));
    }
}

TEST(CurveDrawingTest, NoLineStyleDrawsSymbolsOnly) {
    const PointCurve curve({{1, 1}, {2, 2}, {3, 3}});
    CurveStroke stroke = PixelStroke();
    stroke.joined = false;
    RecordingCanvas canvas;
    DrawCurve(canvas, curve, kMapping, stroke);
    EXPECT_TRUE(Strokes(canvas).empty());
    EXPECT_EQ(SymbolPixels(canvas).size(), 3u);

    stroke.symbols = false;
    RecordingCanvas invisible;
    DrawCurve(invisible, curve, kMapping, stroke);
    EXPECT_TRUE(Strokes(invisible).empty());
    EXPECT_TRUE(SymbolPixels(invisible).empty());
}

TEST(CurveDrawingTest, EmptyCurveDrawsNothing) {
    const OwnedCurve curve;
    RecordingCanvas canvas;
    DrawCurve(canvas, curve, kMapping, PixelStroke());
    EXPECT_TRUE(canvas.calls.empty());
}

struct SymbolCase {
    int symbol;
    CanvasOp op;
    std::vector<Point> points; // polyline vertices or the pixel
    Rect box;                  // ellipse
};

TEST(CurveDrawingTest, SymbolShapes) {
    const SymbolCase cases[] = {
        {1, CanvasOp::Ellipse, {}, {48, 28, 53, 33}},
        {2, CanvasOp::Polyline, {{47, 27}, {53, 27}, {53, 33}, {47, 33}, {47, 27}}, {}},
        {3, CanvasOp::Polyline, {{47, 30}, {50, 27}, {53, 30}, {50, 33}, {47, 30}}, {}},
        {4, CanvasOp::Polyline, {{50, 27}, {47, 33}, {53, 33}, {50, 27}}, {}},
        {5, CanvasOp::Polyline, {{50, 33}, {47, 27}, {53, 27}, {50, 33}}, {}},
        {6, CanvasOp::SetPixel, {{50, 30}}, {}},
    };
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.symbol);
        RecordingCanvas canvas;
        DrawPointSymbol(canvas, {50, 30}, c.symbol, 3, platform::Rgb(1, 2, 3));
        ASSERT_EQ(canvas.calls.size(), 1u);
        EXPECT_EQ(canvas.calls[0].op, c.op);
        if (c.op == CanvasOp::Ellipse) {
            EXPECT_EQ(canvas.calls[0].rect, c.box);
        } else {
            EXPECT_EQ(canvas.calls[0].points, c.points);
        }
        if (c.op == CanvasOp::SetPixel) {
            EXPECT_EQ(canvas.calls[0].colour, platform::Rgb(1, 2, 3));
        }
    }
    for (int none : {0, 7, -1, 100}) {
        RecordingCanvas canvas;
        DrawPointSymbol(canvas, {50, 30}, none, 3, {});
        EXPECT_TRUE(canvas.calls.empty()) << none;
    }
}

TEST(CurveDrawingTest, NaNPointsBreakTheLine) {
    const PointCurve curve({{1, 1}, {kNaN, 2}, {3, 3}, {4, kNaN}, {5, 5}, {6, 6}});
    for (SegmentBatching batching : {SegmentBatching::Polyline, SegmentBatching::PointByPoint}) {
        RecordingCanvas canvas;
        DrawCurve(canvas, curve, kMapping, PixelStroke(), batching);
        EXPECT_EQ(Strokes(canvas),
                  (std::vector<std::pair<Point, Point>>{{Pixel(5, 5), Pixel(6, 6)}}));
        EXPECT_EQ(SymbolPixels(canvas).size(), 4u);
    }
}

TEST(CurveDrawingTest, LinesTowardsInfinityKeepTheirDirection) {
    // Out of the frame to the right, upwards, and along the diagonal.
    const PointCurve curve({{5, 5}, {kInf, 7}, {5, 5}, {6, kInf}, {5, 5}, {-kInf, -kInf}});
    RecordingCanvas canvas;
    DrawCurve(canvas, curve, kMapping, PixelStroke(), SegmentBatching::Polyline);
    const Point from = Pixel(5, 5);
    const auto strokes = Strokes(canvas);
    // Out and back for each of the first two, then out along the diagonal.
    ASSERT_EQ(strokes.size(), 5u);
    const Point right{kFarPixel, from.y};
    const Point up{from.x, -kFarPixel};
    EXPECT_EQ(strokes[0], std::make_pair(from, right));
    EXPECT_EQ(strokes[1], std::make_pair(right, from));
    EXPECT_EQ(strokes[2], std::make_pair(from, up));
    EXPECT_EQ(strokes[3], std::make_pair(up, from));
    EXPECT_EQ(strokes[4].first, from);
    EXPECT_EQ(strokes[4].second.y, kFarPixel);
    EXPECT_NEAR(strokes[4].second.x, from.x - (kFarPixel - from.y), 1);
}

TEST(CurveDrawingTest, FarPointsAreCutWithoutTurningTheLine) {
    // 1e30 data units are 1e31 pixels to the right and 5e30 up.
    const PointCurve curve({{5, 5}, {1e30f, 1e30f}});
    RecordingCanvas canvas;
    DrawCurve(canvas, curve, kMapping, PixelStroke());
    const auto strokes = Strokes(canvas);
    ASSERT_EQ(strokes.size(), 1u);
    const Point from = Pixel(5, 5);
    EXPECT_EQ(strokes[0].first, from);
    EXPECT_EQ(strokes[0].second.x, kFarPixel);
    EXPECT_NEAR(strokes[0].second.y, from.y - (kFarPixel - from.x) / 2.0, 1.0);
}

TEST(CurveDrawingTest, DegenerateMappingsDoNotOverflow) {
    // A view whose limits came out NaN (an infinity in the data), and one of
    // the smallest step on a zero-width axis, where real data lies 1e30
    // pixels away.
    const CurveMapping nanMapping{20,           120,          std::nan(""), std::nan(""),
                                  std::nan(""), std::nan(""), std::nan(""), std::nan("")};
    const CurveMapping tinyMapping{20, 120, -1e-31, 1e-31, -1e-31, 1e-31, 1e-32, 1e-32};
    const PointCurve curve({{0, 0}, {1e-32f, 0}, {3, 4}, {kInf, kNaN}, {-3, 1e38f}});
    RecordingCanvas a;
    DrawCurve(a, curve, nanMapping, PixelStroke());
    EXPECT_TRUE(Strokes(a).empty());
    EXPECT_TRUE(SymbolPixels(a).empty());

    RecordingCanvas b;
    DrawCurve(b, curve, tinyMapping, PixelStroke());
    EXPECT_EQ(SymbolPixels(b),
              (std::vector<Point>{PixelOf(tinyMapping, 0, 0), PixelOf(tinyMapping, 1e-32f, 0)}));
    EXPECT_EQ(Strokes(b).size(), 2u);
    for (const auto& [from, to] : Strokes(b)) {
        EXPECT_LE(std::abs(to.x), kFarPixel);
        EXPECT_LE(std::abs(to.y), kFarPixel);
    }
}

// Batching must leave the very pixels that drawing point by point leaves,
// through runs that enter and leave the frame, NaN gaps and far points.
TEST(CurveDrawingTest, PolylinesDrawTheSamePixelsAsSingleLines) {
    const CurveMapping mapping{20, 160, -4.0, 16.0, -4.0, 16.0, 0.125, 0.125};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-8.0f, 20.0f);
    std::uniform_int_distribution<int> rare(0, 40);
    int polylines = 0;
    for (int round = 0; round < 40; ++round) {
        OwnedCurve curve;
        for (int i = 0; i < 60; ++i) {
            float x = coordinate(random);
            float y = coordinate(random);
            const int r = rare(random);
            if (r == 0)
                x = kNaN;
            else if (r == 1)
                y = 200.0f; // far above the frame, still on the device's scale
            // Now and then one beyond any device, which is cut to fit.
            if (round < 3 && i == 30)
                y = 1e9f;
            AppendPoint(curve, x, y);
        }
        for (int symbol : {0, 2, 3, 6}) {
            CurveStroke stroke = PixelStroke();
            stroke.symbol = symbol;
            RasterCanvas single(200, 180);
            RasterCanvas batched(200, 180);
            RecordingCanvas calls;
            for (platform::Canvas* c : {static_cast<platform::Canvas*>(&single),
                                        static_cast<platform::Canvas*>(&batched)})
                c->SetClipRect({20, 0, 180, 160});
            DrawCurve(single, curve, mapping, stroke, SegmentBatching::PointByPoint);
            DrawCurve(batched, curve, mapping, stroke, SegmentBatching::Polyline);
            DrawCurve(calls, curve, mapping, stroke, SegmentBatching::Polyline);
            for (const CanvasCall& c : calls.Calls(CanvasOp::Polyline))
                if (c.points.size() > 2 && c.pen.style == LineStyle::Solid && symbol != 2 &&
                    symbol != 3)
                    ++polylines;
            ASSERT_GT(single.Painted(), 0);
            ASSERT_EQ(single.Pixels(), batched.Pixels())
                << "round " << round << " symbol " << symbol;
        }
    }
    // The comparison covered real runs, not only single segments.
    EXPECT_GT(polylines, 20);
}

// A curve wholly within the limits, some points on them, takes the path
// that skips the far-box cuts; its strokes and symbols must be those the
// mapping and the strict-inside rule give, and one point moved out of the
// frame (the general path) must change only the strokes at that point.
TEST(CurveDrawingTest, CurvesWithinTheFrameFollowTheSameRules) {
    const CurveMapping mapping{20, 160, -4.0, 16.0, -4.0, 16.0, 0.125, 0.125};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-4.0f, 16.0f);
    std::uniform_int_distribution<int> edge(0, 9);
    const auto inside = [&](const CurvePoint& p) {
        return mapping.minX < p.x && p.x < mapping.maxX && mapping.minY < p.y && p.y < mapping.maxY;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<CurvePoint> points;
        for (int i = 0; i < 50; ++i) {
            CurvePoint p{coordinate(random), coordinate(random)};
            switch (edge(random)) {
            case 0:
                p.x = -4.0f;
                break;
            case 1:
                p.y = 16.0f;
                break;
            case 2:
                p.x = 16.0f;
                p.y = -4.0f;
                break;
            default:
                break;
            }
            points.push_back(p);
        }
        for (const bool moved : {false, true}) {
            std::vector<CurvePoint> drawn = points;
            if (moved)
                drawn[25] = {30.0f, 5.0f}; // to the right of the frame
            std::vector<std::pair<Point, Point>> strokes;
            std::vector<Point> symbols;
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                const bool in = inside(drawn[i]);
                if (in)
                    symbols.push_back(PixelOf(mapping, drawn[i].x, drawn[i].y));
                if (i > 0 && (in || inside(drawn[i - 1])))
                    strokes.emplace_back(PixelOf(mapping, drawn[i - 1].x, drawn[i - 1].y),
                                         PixelOf(mapping, drawn[i].x, drawn[i].y));
            }
            const PointCurve curve(drawn);
            for (SegmentBatching batching :
                 {SegmentBatching::Polyline, SegmentBatching::PointByPoint}) {
                RecordingCanvas canvas;
                DrawCurve(canvas, curve, mapping, PixelStroke(), batching);
                ASSERT_EQ(SymbolPixels(canvas), symbols) << "round " << round;
                ASSERT_EQ(Strokes(canvas), strokes) << "round " << round;
            }
        }
    }
}

} // namespace
} // namespace quorbit
