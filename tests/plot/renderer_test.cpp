#include "plot/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostream>

#include "fakes/recording_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasCall;
using fakes::CanvasOp;
using fakes::RecordingCanvas;
using platform::DeviceCaps;
using platform::LineStyle;
using platform::Point;
using platform::Rect;
namespace text = platform::text;

// An A4 portrait page at 10 pixels per millimetre.
constexpr DeviceCaps kA4{210, 297, 2100, 2970, 1, 1};
// Given along with printer targets, whose expected areas follow from the device caps and the page
// options alone.
constexpr Rect kNoWindow{};

// Appends one curve with the given points. A failed ASSERT leaves only this helper, not the
// calling test, which goes on with an incomplete set and a recorded failure.
void AddCurve(CurveSet& set, const std::vector<CurvePoint>& points) {
    // The old count is the index of the new curve, so it is read before the resize changes it.
    const std::uint16_t i = set.count;
    ASSERT_EQ(ResizeCurveSet(set, static_cast<std::uint16_t>(i + 1)), i + 1);
    for (const CurvePoint& p : points)
        ASSERT_GT(AppendPoint(set.curves[i], p.x, p.y), 0);
}

// The calls made after the curves' clip was set, up to its removal.
std::vector<CanvasCall> CurveCalls(const RecordingCanvas& canvas) {
    std::vector<CanvasCall> out;
    // The two clip calls themselves are left out. A drawing that sets no clip gives an empty list,
    // which here means that no curves were drawn.
    bool inClip = false;
    for (const CanvasCall& c : canvas.calls) {
        if (c.op == CanvasOp::SetClipRect)
            inClip = true;
        else if (c.op == CanvasOp::RemoveClip)
            inClip = false;
        else if (inClip)
            out.push_back(c);
    }
    return out;
}

// --- layout ---

struct LayoutCase {
    std::uint16_t layout;
    PlotArea area;
    // GoogleTest finds this friend by argument lookup and names the failing layout with it instead
    // of dumping the bytes of the struct.
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "layout " << c.layout; }
};

class PageLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Margins 20 left, 10 right, 20 top and bottom leave 180 x 257 mm; the
// halves are 90 mm and 128 mm, which is why the upper half starts 5 pixels
// below the top margin (1285 pixels high, moved up by 1280).
TEST_P(PageLayoutTest, ExtentsFillTheirPartOfThePage) {
    const LayoutCase& c = GetParam();
    PageSetupOptions page;
    // With 1 the plot fills its part of the page. With 0 the 16:10 shape tested further down would
    // shrink it.
    page.RatioXY = 1;
    page.PageLayout = c.layout;
    EXPECT_EQ(LayOutPlotArea(PlotTarget::Printer, kA4, kNoWindow, page), c.area);
}

// An area is left, bottom, width, height, info box flag and info box, with y growing downwards:
// layout 2 ends at 2770, which is 2970 less the 20 mm margin, and starts at 2770 - 1285 = 1485.
// The numbers 10 and 65535 name no layout of their own and fall back to the whole page, like 0.
// The box of layout 5 starts where its plot ends and is as high as the plot, 1490 + 1285 = 2775.
INSTANTIATE_TEST_SUITE_P(
    AllLayouts, PageLayoutTest,
    testing::Values(LayoutCase{0, {200, 2770, 1800, 2570, false, {}}},
                    LayoutCase{1, {200, 1490, 1800, 1285, false, {}}},
                    LayoutCase{2, {200, 2770, 1800, 1285, false, {}}},
                    LayoutCase{3, {200, 2770, 900, 2570, false, {}}},
                    LayoutCase{4, {1100, 2770, 900, 2570, false, {}}},
                    LayoutCase{5, {200, 1490, 1800, 1285, true, {200, 1490, 2000, 2775}}},
                    LayoutCase{6, {200, 1490, 900, 1285, false, {}}},
                    LayoutCase{7, {1100, 1490, 900, 1285, false, {}}},
                    LayoutCase{8, {200, 2770, 900, 1285, false, {}}},
                    LayoutCase{9, {1100, 2770, 900, 1285, false, {}}},
                    LayoutCase{10, {200, 2770, 1800, 2570, false, {}}},
                    LayoutCase{65535, {200, 2770, 1800, 2570, false, {}}}));

// The page options are listed as left, right, top and bottom margin in millimetres, then RatioXY
// and PageLayout.
struct RatioCase {
    const char* name;
    DeviceCaps caps;
    PageSetupOptions page;
    PlotArea area;
};

// The shape is worked out in whole millimetres: 180 * 10 / 16 is 112.5 and becomes 112, or 1120
// pixels. In the quarter page 90 mm give 56, and the bottom rises from 149 mm by 128 - 56 = 72 to
// 77 mm, which is pixel 770. In the margins case x has 5 and y has 20 pixels per millimetre, so
// the left margin of 10 mm is 50 pixels and the bottom one of 15 mm is 300.
TEST(PlotAreaTest, GoldenRatioAndMargins) {
    const RatioCase cases[] = {
        // 180 x 257 mm is too narrow for 16:10: 112 mm high under the top.
        {"portrait whole", kA4, {20, 10, 20, 20, 0, 0}, {200, 1320, 1800, 1120, false, {}}},
        // The upper right quarter, 90 x 128 mm: 56 mm high, full width.
        {"portrait quarter", kA4, {20, 10, 20, 20, 0, 7}, {1100, 770, 900, 560, false, {}}},
        // 400 x 200 mm is too wide: 320 mm wide, centred.
        {"wide page",
         {400, 200, 4000, 2000, 24, 1},
         {0, 0, 0, 0, 0, 0},
         {400, 2000, 3200, 2000, false, {}}},
        // Unequal resolutions: millimetres convert per axis.
        {"margins",
         {200, 100, 1000, 2000, 24, 1},
         {10, 30, 5, 15, 1, 0},
         {50, 1700, 800, 1600, false, {}}},
        {"no margins", kA4, {0, 0, 0, 0, 1, 0}, {0, 2970, 2100, 2970, false, {}}},
        // Layout 5 keeps the info box at full width whatever the aspect.
        {"info box",
         kA4,
         {20, 10, 20, 20, 0, 5},
         {200, 1330, 1800, 1120, true, {200, 1490, 2000, 2775}}},
    };
    for (const RatioCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayOutPlotArea(PlotTarget::Printer, c.caps, kNoWindow, c.page), c.area);
    }
}

TEST(PlotAreaTest, WindowsUseTheirClientRectangle) {
    PageSetupOptions page;
    // A layout that would pick the upper right quarter of a page must have no effect on a window,
    // and neither may the A4 caps.
    page.PageLayout = 7;
    for (PlotTarget t : {PlotTarget::MainWindow, PlotTarget::DerivativeWindow})
        EXPECT_EQ(LayOutPlotArea(t, kA4, {0, 0, 640, 480}, page),
                  (PlotArea{0, 480, 640, 480, false, {}}));
}

// --- the drawing ---

class DrawPictureTest : public testing::Test {
protected:
    AxesOptions axes;
    PageSetupOptions page;
    CurveStyleTable styles;
    // Declared after the three option structs it is built from. Tests change axes, page and styles
    // later and expect the next draw to follow, so the settings must refer to them and not hold
    // copies.
    PlotSettings settings{axes, page, styles};
    CurveSet set;
    RecordingCanvas canvas;
    PlotView view;

    DrawPictureTest() {
        axes.GraphSymbolSize = 10; // 4 pixels on the recording canvas
        set.info.xUnit.Assign("V");
        set.info.yUnit.Assign("A");
    }

    // Each draw appends to the same recording, so a test that draws repeatedly clears canvas.calls
    // in between if it looks at the calls of one draw.
    int Draw(PlotTarget target = PlotTarget::MainWindow) {
        return DrawPicture(target, canvas, set, settings, view);
    }

    // The recording canvas: 4 pixels per mm, 640 x 480, '0' 6 pixels wide.
    // Caption font 8 pt = 11 pixels, big tick 0.5 mm = 2 pixels, drawn 4
    // long on a screen: the frame runs from (36, 461) 592 pixels right and
    // 456 up.
    static constexpr int kLeft = 36;
    static constexpr int kBottom = 461;
    static constexpr int kWidth = 592;
    static constexpr int kHeight = 456;
    static constexpr int kBigTick = 4;
};

TEST_F(DrawPictureTest, EmptySetDrawsNothing) {
    // 77 is a mark that no layout here produces, so finding it afterwards shows that the view was
    // not written.
    view.plotLeft = 77;
    EXPECT_EQ(Draw(), kPictureHasNoCurves);
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_EQ(view.plotLeft, 77);
}

TEST_F(DrawPictureTest, NoAreaDrawsNothing) {
    AddCurve(set, {{0, 0}, {1, 1}});
    struct Case {
        const char* name;
        PlotTarget target;
        Rect area;
        DeviceCaps caps;
        PageSetupOptions page;
    };
    const Case cases[] = {
        {"window without width", PlotTarget::MainWindow, {0, 0, 0, 300}, canvas.caps, {}},
        {"window without height", PlotTarget::DerivativeWindow, {0, 0, 300, 0}, canvas.caps, {}},
        {"page without pixels", PlotTarget::Printer, {}, {210, 297, 0, 2970, 1, 1}, {}},
        {"margins wider than the paper", PlotTarget::Printer, {}, kA4, {150, 100, 20, 20, 1, 0}},
        {"margins higher than the paper", PlotTarget::Printer, {}, kA4, {20, 10, 200, 200, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas target;
        // Windows take their size from the area and printed pages from the caps, so each case
        // spoils the one its target reads. The margins of 150 + 100 mm exceed the 210 mm width,
        // and 200 + 200 mm exceed the 297 mm height.
        target.area = c.area;
        target.caps = c.caps;
        // Writes the fixture's own page because settings refers to that object; changing a local
        // copy would not reach the drawing.
        page = c.page;
        view.plotLeft = 77;
        EXPECT_EQ(DrawPicture(c.target, target, set, settings, view), kPictureNoArea);
        EXPECT_TRUE(target.calls.empty());
        EXPECT_EQ(view.plotLeft, 77);
    }
}

TEST_F(DrawPictureTest, FrameFontLabelsAndClipInTheWindow) {
    AddCurve(set, {{0, 0}, {10, 10}});
    ASSERT_EQ(Draw(), kPictureDrawn);

    const auto fonts = canvas.Calls(CanvasOp::SelectFont);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].font, (platform::Font{"MS Sans Serif", -11, 0}));
    const auto colours = canvas.Calls(CanvasOp::SetTextColour);
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours[0].colour, platform::Rgb(0, 0, 128));

    const auto polylines = canvas.Calls(CanvasOp::Polyline);
    ASSERT_FALSE(polylines.empty());
    EXPECT_EQ(polylines[0].points, (std::vector<Point>{{kLeft, kBottom},
                                                       {kLeft + kWidth, kBottom},
                                                       {kLeft + kWidth, kBottom - kHeight},
                                                       {kLeft, kBottom - kHeight},
                                                       {kLeft, kBottom}}));
    EXPECT_EQ(polylines[0].pen, (platform::Pen{LineStyle::Solid, 1, platform::Rgb(0, 0, 128)}));

    // Data 0 ... 10 makes both axes -4 ... 16: x labels from -2 on with the
    // caption under the right end, y labels from -4 on.
    const auto texts = canvas.Calls(CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 10u + 11u);
    EXPECT_EQ(texts[0].text, "-2");
    EXPECT_EQ(texts[0].rect,
              (Rect{kLeft + 29, kBottom + kBigTick, kLeft + 88, kBottom + kBigTick + 11}));
    EXPECT_EQ(texts[0].flags, text::Center | text::NoClip | text::NoPrefix);
    EXPECT_EQ(texts[9].text, "( V)");
    EXPECT_EQ(texts[10].text, "-4");
    EXPECT_EQ(texts[10].rect, (Rect{0, kBottom - 5, kLeft - kBigTick, kBottom + 5}));
    EXPECT_EQ(texts[20].text, "( A)");
    EXPECT_EQ(texts[20].rect.top, kBottom - kHeight - 5);

    const auto clips = canvas.Calls(CanvasOp::SetClipRect);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].rect, (Rect{kLeft, kBottom - kHeight, kLeft + kWidth, kBottom}));
    EXPECT_EQ(canvas.calls.back().op, CanvasOp::RemoveClip);
}

// Where a label's ink lands: its cell aligned as drawn, the recording
// canvas's fixed-pitch width and height.
Rect InkOf(const CanvasCall& c, const RecordingCanvas& canvas) {
    const int w = static_cast<int>(c.text.size()) * canvas.charWidth;
    int left = c.rect.left;
    if (c.flags & text::Right)
        left = c.rect.right - w;
    else if (c.flags & text::Center)
        left = (c.rect.left + c.rect.right - w) / 2;
    return {left, c.rect.top, left + w, c.rect.top + canvas.charHeight};
}

// On a screen no label may run off the window: the y labels and unit
// caption at the left, the x unit caption at the right edge, the labels
// under the frame at the bottom, whatever their width in the font.
TEST_F(DrawPictureTest, ScreenLabelsStayInsideTheWindow) {
    struct Case {
        const char* name;
        std::vector<CurvePoint> points;
        const char* xUnit;
        const char* yUnit;
    };
    const Case cases[] = {
        {"negative hundreds", {{0, -200}, {10, 100}}, "V", "mA"},
        {"long y unit", {{0, 0}, {10, 10}}, "A", "Ohm*cm"},
        {"long x unit", {{0, 0}, {100, 10}}, "Clk", "V"},
        {"fractions", {{-0.0027f, -0.0001f}, {0.0024f, 0.0079f}}, "A", "A"},
    };
    for (PlotTarget target : {PlotTarget::MainWindow, PlotTarget::DerivativeWindow}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (int charWidth : {6, 9}) {
                CurveSet picture;
                AddCurve(picture, c.points);
                picture.info.xUnit.Assign(c.xUnit);
                picture.info.yUnit.Assign(c.yUnit);
                RecordingCanvas screen;
                screen.charWidth = charWidth;
                screen.charHeight = 14; // and higher than its pixel size
                ASSERT_EQ(DrawPicture(target, screen, picture, settings, view), kPictureDrawn);
                const auto texts = screen.Calls(CanvasOp::DrawText);
                ASSERT_FALSE(texts.empty());
                for (const CanvasCall& t : texts) {
                    const Rect ink = InkOf(t, screen);
                    EXPECT_GE(ink.left, screen.area.left) << t.text << " width " << charWidth;
                    EXPECT_LE(ink.right, screen.area.right) << t.text << " width " << charWidth;
                    EXPECT_GE(ink.top, screen.area.top) << t.text;
                    EXPECT_LE(ink.bottom, screen.area.bottom) << t.text;
                }
            }
        }
    }
}

TEST_F(DrawPictureTest, TheMainWindowPublishesItsMapping) {
    AddCurve(set, {{0, 0}, {10, 10}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    EXPECT_EQ(view.plotLeft, kLeft);
    EXPECT_EQ(view.plotBottom, kBottom);
    EXPECT_EQ(view.plotWidth, kWidth);
    EXPECT_EQ(view.plotHeight, kHeight);
    EXPECT_EQ(view.minX, -4);
    EXPECT_EQ(view.maxX, 16);
    EXPECT_EQ(view.minY, -4);
    EXPECT_EQ(view.maxY, 16);
    // The range is divided by the full width of 592, not 591, so the maximum maps onto the right
    // frame line itself.
    EXPECT_DOUBLE_EQ(view.xPerPixel, 20.0 / kWidth);
    EXPECT_DOUBLE_EQ(view.yPerPixel, 20.0 / kHeight);

    // The other targets leave it to the main window.
    const PlotView before = view;
    // The new point changes the automatic range, so a target that wrote the view by mistake would
    // show up in maxX.
    set.curves[0].points[1] = {100, 100};
    for (PlotTarget t : {PlotTarget::DerivativeWindow, PlotTarget::Printer}) {
        ASSERT_EQ(Draw(t), kPictureDrawn);
        EXPECT_EQ(view.maxX, before.maxX);
        EXPECT_EQ(view.plotBottom, before.plotBottom);
    }
}

TEST_F(DrawPictureTest, SymbolsLandWhereThePlotViewMapsThePoints) {
    // Symbol 6 is a single SetPixel, which makes the position of a point readable without knowing
    // the shape of a symbol.
    styles.styles[0].symbol = 6;
    AddCurve(set, {{0.3f, 7.1f}, {2.2f, 1.7f}, {9.9f, 3.3f}, {-1.1f, 0.01f}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    const auto pixels = canvas.Calls(CanvasOp::SetPixel);
    ASSERT_EQ(pixels.size(), 4u);
    for (std::uint16_t i = 0; i < 4; ++i) {
        Point at;
        const CurvePoint& p = set.curves[0].points[i];
        // Maps through the view that the draw has just published, so the renderer's own conversion
        // and MapToPixel must agree to the pixel, rounding included.
        ASSERT_TRUE(MapToPixel(view, p.x, p.y, at));
        EXPECT_EQ(pixels[i].points[0], at) << i;
    }
}

// The default tick and symbol sizes come to a pixel or none on a screen
// (0.5, 0.3 and 0.2 mm at 4 pixels per mm): there they are drawn at least
// 4, 2 and 3 pixels long so that they show; paper gets them as set.
TEST_F(DrawPictureTest, ScreensShowTheDefaultTicksAndSymbols) {
    axes.BigTickSize = 5;
    axes.SmallTickSize = 3;
    axes.GraphSymbolSize = 2;
    styles.styles[0].symbol = 1; // a circle: an ellipse of half-width a
    AddCurve(set, {{0, 0}, {5, 5}, {10, 10}});
    struct Case {
        PlotTarget target;
        DeviceCaps caps;
        int big, small, symbol;
    };
    const Case cases[] = {
        {PlotTarget::MainWindow, canvas.caps, 4, 2, 3},
        {PlotTarget::DerivativeWindow, canvas.caps, 4, 2, 3},
        {PlotTarget::Printer, kA4, 5, 3, 2}, // 10 pixels per mm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        RecordingCanvas target;
        target.caps = c.caps;
        ASSERT_EQ(DrawPicture(c.target, target, set, settings, view), kPictureDrawn);
        std::set<int> lengths;
        const auto lines = target.Calls(CanvasOp::Line);
        // The ticks come first: the bottom ones are vertical from the frame.
        for (const CanvasCall& l : lines)
            if (l.pen.style == LineStyle::Solid && l.points[0].x == l.points[1].x)
                lengths.insert(std::abs(l.points[1].y - l.points[0].y));
        EXPECT_TRUE(lengths.count(c.big)) << "big tick";
        EXPECT_TRUE(lengths.count(c.small)) << "small tick";
        const auto ellipses = target.Calls(CanvasOp::Ellipse);
        ASSERT_FALSE(ellipses.empty());
        EXPECT_EQ(ellipses[0].rect.Width(), 2 * c.symbol - 1);
    }
}

// The legend keeps clear of the ticks that point into the plot, however
// long they are set; ticks pointing out leave it at the frame.
TEST_F(DrawPictureTest, TheLegendLeavesTheTopTicksFree) {
    axes.ShowLegend = 1;
    AddCurve(set, {{0, 0}, {10, 1}});
    for (const std::int16_t big : {std::int16_t{50}, std::int16_t{-50}}) {
        SCOPED_TRACE(big);
        axes.BigTickSize = big; // 5 mm: 20 pixels
        canvas.calls.clear();
        ASSERT_EQ(Draw(), kPictureDrawn);
        const auto fills = canvas.Calls(CanvasOp::FillRect);
        ASSERT_FALSE(fills.empty()) << "a legend";
        const Rect legend = fills.back().rect;
        const int frameTop = view.plotBottom - view.plotHeight;
        const int frameRight = view.plotLeft + view.plotWidth;
        const int ticks = big > 0 ? 20 : 0;
        EXPECT_GT(legend.top, frameTop + ticks);
        EXPECT_LT(legend.right, frameRight - ticks);
    }
}

struct RangeCase {
    PlotTarget target;
    bool autoScale;
    // The first label is the second tick, so it tells which range was used: -4 + 2 is -2 for the
    // data, and -0.4 + 0.2 is -0.2 for the fixed range.
    const char* firstXLabel;
};

TEST_F(DrawPictureTest, AutomaticOrFixedRanges) {
    // Data 0 ... 10 gives -4 ... 16; the fixed range of a zoom, 0 ... 1,
    // stays 0 ... 1 in steps of 0.1.
    AddCurve(set, {{0, 0}, {10, 10}});
    settings.fixedView = {0, 1, 0, 1};
    const RangeCase cases[] = {
        {PlotTarget::MainWindow, true, "-2"},
        {PlotTarget::MainWindow, false, "0.1"},
        {PlotTarget::DerivativeWindow, true, "-2"},
        // A derivative window follows its data even when the main window
        // shows a zoom.
        {PlotTarget::DerivativeWindow, false, "-2"},
        {PlotTarget::Printer, true, "-2"},
        {PlotTarget::Printer, false, "0.1"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target) * 2 + c.autoScale);
        canvas.calls.clear();
        settings.autoScale = c.autoScale;
        ASSERT_EQ(Draw(c.target), kPictureDrawn);
        ASSERT_FALSE(canvas.Texts().empty());
        EXPECT_EQ(canvas.Texts()[0], c.firstXLabel);
    }
}

TEST_F(DrawPictureTest, CurveStylesRepeatEverySixteenCurves) {
    axes.PenWidth = 10; // 1 mm: 4 pixels
    settings.autoScale = false;
    // A range wide enough to hold all points strictly inside, so that no symbol is lost at the
    // edge and the counts below are exact.
    settings.fixedView = {-4, 16, -4, 16};
    for (int i = 0; i < kCurveStyleCount; ++i) {
        CurveStyle& s = styles.styles[i];
        s.red = static_cast<std::uint8_t>(10 * i);
        s.green = 1;
        s.blue = static_cast<std::uint8_t>(255 - i);
        // Cycles of 6 line styles and 7 symbols have different lengths, so the sixteen styles pair
        // them differently; every line style and every symbol number occurs at least twice.
        s.lineStyle = static_cast<std::int16_t>(i % 6);
        s.symbol = static_cast<std::int16_t>(i % 7);
    }
    // Two curves more than there are styles: curves 16 and 17 must look like curves 0 and 1.
    for (int i = 0; i < 18; ++i)
        AddCurve(set, {{1, 1}, {2, 3}, {3, 2}});
    ASSERT_EQ(Draw(), kPictureDrawn);

    // Each curve begins with its pen.
    std::vector<std::vector<CanvasCall>> perCurve;
    // A SelectPen opens a new group, so a symbol that selected a pen of its own would split its
    // curve and break the count of 18.
    for (const CanvasCall& c : CurveCalls(canvas)) {
        if (c.op == CanvasOp::SelectPen)
            perCurve.emplace_back();
        ASSERT_FALSE(perCurve.empty());
        perCurve.back().push_back(c);
    }
    ASSERT_EQ(perCurve.size(), 18u);
    // Indexed by symbol number. Entry 0 can't match, since symbol 0 draws nothing and a SelectPen
    // appears only at the head of a group.
    const CanvasOp symbolOps[] = {CanvasOp::SelectPen, CanvasOp::Ellipse,  CanvasOp::Polyline,
                                  CanvasOp::Polyline,  CanvasOp::Polyline, CanvasOp::Polyline,
                                  CanvasOp::SetPixel};
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        const int n = i % 16;
        const auto& calls = perCurve[i];
        // Line style 5 means symbols without lines. The pen is still selected, as a solid one,
        // because the symbols are drawn with it.
        const LineStyle expectedStyle =
            n % 6 == 5 ? LineStyle::Solid : static_cast<LineStyle>(n % 6);
        EXPECT_EQ(calls[0].pen, (platform::Pen{expectedStyle, 4,
                                               platform::Rgb(static_cast<std::uint8_t>(10 * n), 1,
                                                             static_cast<std::uint8_t>(255 - n))}));
        int lines = 0;
        int symbols = 0;
        for (std::size_t k = 1; k < calls.size(); ++k) {
            if (calls[k].op == CanvasOp::Line)
                ++lines;
            else if (calls[k].op == symbolOps[n % 7])
                ++symbols;
            else
                ADD_FAILURE() << "unexpected call " << static_cast<int>(calls[k].op);
        }
        // Three points make two lines and three symbols. Curve 5 has line style 5 and so no lines,
        // while curve 7 has symbol 0 and so only lines.
        EXPECT_EQ(lines, n % 6 == 5 ? 0 : 2);
        EXPECT_EQ(symbols, n % 7 == 0 ? 0 : 3);
    }
}

TEST_F(DrawPictureTest, APointOnTheAxisLimitGetsNoSymbol) {
    // -4 ... 16 is already rounded: the limits stay where they are.
    settings.autoScale = false;
    settings.fixedView = {-4, 16, -4, 16};
    styles.styles[0].symbol = 6;
    styles.styles[0].lineStyle = 5;
    // Three of the points lie on a limit in x or y; (5, 5) and (15.99, -3.99) are strictly inside
    // and give the two pixels.
    AddCurve(set, {{-4, 5}, {5, 5}, {16, 16}, {5, -4}, {15.99f, -3.99f}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    // If rounding had widened the range, the points would no longer lie on its edge and the count
    // below would prove nothing.
    ASSERT_EQ(view.minX, -4);
    ASSERT_EQ(view.maxY, 16);
    EXPECT_EQ(canvas.Calls(CanvasOp::SetPixel).size(), 2u);
}

TEST_F(DrawPictureTest, NoSymbolsWhenTheirSizeIsZero) {
    styles.styles[0].symbol = 2;
    // Without lines as well, any call left after the pen could only come from a symbol of size
    // zero.
    styles.styles[0].lineStyle = 5;
    axes.GraphSymbolSize = 0;
    AddCurve(set, {{1, 1}, {2, 3}, {3, 2}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    const auto calls = CurveCalls(canvas);
    ASSERT_EQ(calls.size(), 1u); // the pen, and nothing drawn with it
    EXPECT_EQ(calls[0].op, CanvasOp::SelectPen);
}

TEST_F(DrawPictureTest, MonochromeDevicesDrawInBlack) {
    canvas.caps.bitsPixel = 1;
    canvas.caps.planes = 1;
    // The fields are red, green, blue, line style and symbol. On a black-only device the colour is
    // dropped but line style 1 must still appear as Dash, which keeps curves distinguishable.
    styles.styles[0] = {200, 100, 50, 1, 0};
    AddCurve(set, {{1, 1}, {2, 3}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    const auto pens = canvas.Calls(CanvasOp::SelectPen);
    ASSERT_EQ(pens.size(), 3u); // frame, grid, curve
    for (const CanvasCall& p : pens)
        EXPECT_EQ(p.pen.colour, platform::Rgb(0, 0, 0));
    EXPECT_EQ(pens[1].pen.style, LineStyle::Dot);
    EXPECT_EQ(pens[2].pen.style, LineStyle::Dash);

    // Two bits per pixel are colour.
    RecordingCanvas colour;
    colour.caps.bitsPixel = 1;
    // Bits per pixel and planes multiply: 1 * 2 is more than one bit, so the curve keeps its own
    // colour.
    colour.caps.planes = 2;
    ASSERT_EQ(DrawPicture(PlotTarget::MainWindow, colour, set, settings, view), kPictureDrawn);
    EXPECT_EQ(colour.Calls(CanvasOp::SelectPen)[2].pen.colour, platform::Rgb(200, 100, 50));
}

TEST_F(DrawPictureTest, AllPointsOnOneValue) {
    styles.styles[0].symbol = 6;
    struct Case {
        float v;
        std::size_t pixels;
    };
    // At 5 the axis keeps zero width and nothing is strictly inside; at 0
    // it becomes +-1e-31 and the points show.
    for (const Case& c : {Case{5, 0}, Case{0, 2}}) {
        SCOPED_TRACE(c.v);
        // Empties the set so that the next curve is number 0 again and takes the style with symbol
        // 6.
        ClearCurveSet(set);
        canvas.calls.clear();
        AddCurve(set, {{c.v, c.v}, {c.v, c.v}});
        ASSERT_EQ(Draw(), kPictureDrawn);
        EXPECT_EQ(canvas.Calls(CanvasOp::SetPixel).size(), c.pixels);
        // Frame, ticks and labels all the same.
        EXPECT_EQ(canvas.Texts().size(), 21u);
        EXPECT_FALSE(canvas.Calls(CanvasOp::Polyline).empty());
    }
}

TEST_F(DrawPictureTest, NonFiniteDataDoesNotBreakTheDrawing) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    styles.styles[0].symbol = 6;
    // Both coordinates are finite in only three of the six points, (1,1), (4,4) and (5,5); these
    // are the three pixels expected under the fixed range below.
    AddCurve(set, {{1, 1}, {kInf, 2}, {3, kNaN}, {4, 4}, {-kInf, -kInf}, {5, 5}});
    // Automatic scaling over an infinity gives NaN limits: the frame and
    // labels are drawn, no point is inside.
    ASSERT_EQ(Draw(), kPictureDrawn);
    EXPECT_TRUE(std::isnan(view.minX));
    EXPECT_TRUE(CurveCalls(canvas).size() == 1u); // the pen only
    Point p;
    // The published view has NaN limits too, so mapping must refuse even a finite point instead of
    // giving a pixel.
    EXPECT_FALSE(MapToPixel(view, 1, 1, p));

    // A fixed range shows the finite points and the lines out towards the
    // infinite ones.
    canvas.calls.clear();
    settings.autoScale = false;
    settings.fixedView = {0, 10, 0, 10};
    ASSERT_EQ(Draw(), kPictureDrawn);
    EXPECT_EQ(canvas.Calls(CanvasOp::SetPixel).size(), 3u);
    for (const CanvasCall& c : CurveCalls(canvas))
        for (const Point& q : c.points) {
            EXPECT_LE(std::abs(q.x), kFarPixel);
            EXPECT_LE(std::abs(q.y), kFarPixel);
        }
}

// Every combination of extreme values as fixed range and as data, on every
// target: the drawing stays on the device's integer scale (the sanitizer
// build checks every conversion on the way).
TEST_F(DrawPictureTest, ExtremeValuesAnywhere) {
    // Zero of both signs, the smallest denormal, values near the float limits, both infinities and
    // NaN. The nine values make 81 points and 81 pairs of limits, each pair drawn on two targets.
    const float values[] = {0.0f,
                            -0.0f,
                            1e-45f,
                            1.0f,
                            -3.4e38f,
                            3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    std::vector<CurvePoint> points;
    for (float x : values)
        for (float y : values)
            points.push_back({x, y});
    AddCurve(set, points);
    // A curve of finite points only, joining 1 to a nearly zero x and a huge y, so one long stroke
    // is drawn without an infinity at either end.
    AddCurve(set, {{values[3], values[3]}, {values[2], values[5]}});
    styles.styles[0].symbol = 1;
    styles.styles[1].symbol = 4;
    canvas.caps = kA4;
    page.PageLayout = 5;
    settings.autoScale = false;
    for (float lo : values)
        for (float hi : values)
            for (PlotTarget t : {PlotTarget::MainWindow, PlotTarget::Printer}) {
                canvas.calls.clear();
                // The second pair is the first one swapped, so whenever one axis has its limits in
                // order the other has them reversed; equal limits and NaN occur as well.
                settings.fixedView = {lo, hi, hi, lo};
                ASSERT_EQ(Draw(t), kPictureDrawn);
                for (const CanvasCall& c : CurveCalls(canvas))
                    for (const Point& q : c.points) {
                        ASSERT_LE(std::abs(q.x), kFarPixel + 100);
                        ASSERT_LE(std::abs(q.y), kFarPixel + 100);
                    }
            }
    // Automatic scaling meets the same points once, with the infinities and NaN among the data it
    // has to search for its range.
    settings.autoScale = true;
    ASSERT_EQ(Draw(), kPictureDrawn);
}

TEST_F(DrawPictureTest, TinyWindowsDrawNoCurves) {
    // 40 pixels cannot hold the labels: the frame has no inside.
    canvas.area = {0, 0, 40, 15};
    AddCurve(set, {{1, 1}, {2, 3}});
    ASSERT_EQ(Draw(), kPictureDrawn);
    EXPECT_TRUE(canvas.Calls(CanvasOp::SetClipRect).empty());
    // The width would be 40 - 36 - 12 = -8 and the height 15 - 20 = -5. The view must hold 0
    // instead of a negative size, and the draw still counts as done.
    EXPECT_EQ(view.plotWidth, 0);
    EXPECT_EQ(view.plotHeight, 0);
}

TEST_F(DrawPictureTest, PrintedPageUsesTheLayoutArea) {
    canvas.caps = kA4;
    canvas.area = {0, 0, 1, 1}; // a page is laid out from its caps
    page.PageLayout = 4;
    page.RatioXY = 1;
    AddCurve(set, {{0, 0}, {10, 10}});
    ASSERT_EQ(Draw(PlotTarget::Printer), kPictureDrawn);
    // 8 pt on 10 pixels per mm: 28 pixels; the big tick 5 pixels.
    const auto frame = canvas.Calls(CanvasOp::Polyline)[0];
    const int left = 1100 + 6 * 6;
    // The caption of 28 pixels and two ticks of 5 go below the frame, giving 2732. With a height
    // of 2570 - 14 - 28 - 10 = 2518 the top is at 214, half a caption below the 200 pixel margin.
    const int bottom = 2770 - (28 + 10);
    EXPECT_EQ(frame.points[0], (Point{left, bottom}));
    EXPECT_EQ(frame.points[2], (Point{1100 + 900 - 2 * 6, bottom - (2570 - 14 - 28 - 10)}));
    EXPECT_TRUE(canvas.Calls(CanvasOp::FrameRect).empty()); // no info box
}

// --- the picture info box of layout 5 ---

class InfoBoxTest : public DrawPictureTest {
protected:
    // Runs after the base constructor, so the units are already set, and adds a curve because a
    // set without one would draw no box at all.
    InfoBoxTest() {
        canvas.caps = kA4;
        page.PageLayout = 5;
        page.RatioXY = 1;
        set.info.graphName.Assign("Junction 7");
        set.info.chipName.Assign("Chip & Co");
        set.info.circuitName.Assign("JJ-12");
        set.info.designer.Assign("A. Person");
        set.info.date = 1798459200; // 28 December 2026, noon UTC
        settings.dataFileName = "/data/run1.dat";
        settings.icHCriterion = 5e-6f;
        settings.icHNumberOfTimes = 3;
        AddCurve(set, {{0, 0}, {1, 1}});
    }

    // The box is 1800 x 1285 at (200, 1490); the caption is 28 pixels, so
    // rows are 42 high and the labels take 600 pixels.
    static Rect Label(int row) { return {200, 1490 + 42 * row, 800, 1490 + 42 * (row + 1)}; }
    static Rect Value(int row) { return {800, 1490 + 42 * row, 2000, 1490 + 42 * (row + 1)}; }
    static Rect Whole(int row) { return {200, 1490 + 42 * row, 2000, 1490 + 42 * (row + 1)}; }

    struct Cell {
        Rect rect;
        std::string text;
        unsigned align;
    };

    // The box's texts: those drawn before the frame of the plot.
    std::vector<CanvasCall> BoxTexts() const {
        // Stopping at the first polyline works because the box is made of FrameRect and DrawText
        // calls and is finished before the plot frame; the axis labels come later and are not
        // collected.
        std::vector<CanvasCall> out;
        for (const CanvasCall& c : canvas.calls) {
            if (c.op == CanvasOp::Polyline)
                break;
            if (c.op == CanvasOp::DrawText)
                out.push_back(c);
        }
        return out;
    }

    // Texts must match in order, while a frame may come at any position in the calls. Equal counts
    // at the end rule out frames that belong to no listed cell.
    void ExpectCells(const std::vector<Cell>& cells) {
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), cells.size());
        std::vector<Rect> framed;
        for (const CanvasCall& c : canvas.Calls(CanvasOp::FrameRect)) {
            EXPECT_EQ(c.colour, platform::Rgb(0, 0, 0));
            framed.push_back(c.rect);
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(cells[i].text);
            EXPECT_EQ(texts[i].text, cells[i].text);
            EXPECT_EQ(texts[i].rect, cells[i].rect);
            EXPECT_EQ(texts[i].flags, cells[i].align | text::VCenter | text::NoPrefix);
            EXPECT_NE(std::find(framed.begin(), framed.end(), cells[i].rect), framed.end());
        }
        EXPECT_EQ(framed.size(), cells.size());
    }
};

TEST_F(InfoBoxTest, RowsOfThePrintedInfo) {
    // Both "\r\n" and a lone "\r" end a line, so the comment fills rows 7 to 9. Only its first row
    // has a label cell, and the Ic(H) rows move down to start at 10.
    set.info.comment.Assign("first line\r\nsecond\rthird");
    ASSERT_EQ(Draw(PlotTarget::Printer), kPictureDrawn);
    constexpr unsigned L = text::Left;
    constexpr unsigned C = text::Center;
    // The last cell is tied to the bottom of the box, 2775 - 42 = 2733, and does not follow row
    // 12, which already ends at 2036.
    ExpectCells({
        {Whole(0), "Picture Info:", C},
        {Label(1), " Figure Name:", L},
        {Value(1), " Junction 7", L},
        {Label(2), " File Name:", L},
        {Value(2), " /data/run1.dat ", L},
        {Label(3), " Date/Time:", L},
        {Value(3), " 28-Dec-2026", L},
        {Label(4), " Chip Name:", L},
        {Value(4), " Chip & Co", L},
        {Label(5), " Circuit/JJ Name:", L},
        {Value(5), " JJ-12", L},
        {Label(6), " Designer/Measured by:", L},
        {Value(6), " A. Person", L},
        {Label(7), " Comment:", L},
        {Value(7), "first line", L},
        {Value(8), "second", L},
        {Value(9), "third", L},
        {Whole(10), "Ic(H) Parameters:", C},
        {Label(11), " Ic(H) Criteria:", L},
        {Value(11), "+5.000 uV", L},
        {Label(12), " Ic(H) Number Of efforts:", L},
        {Value(12), " 3", L},
        {{200, 2775 - 42, 2000, 2775}, " Quorbit v3.13 final", C},
    });
    // The plot takes the upper half above the box.
    EXPECT_EQ(canvas.Calls(CanvasOp::Polyline)[0].points[0].y, 1490 - (28 + 10));
}

TEST_F(InfoBoxTest, WithoutCommentTheIcHTitleTakesRowSeven) {
    ASSERT_EQ(Draw(PlotTarget::Printer), kPictureDrawn);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 19u);
    // Text 0 is the title and rows 1 to 6 hold two texts each, up to index 12, so 13 is the next
    // title. Two more rows of two and the bottom line make 19.
    EXPECT_EQ(texts[13].text, "Ic(H) Parameters:");
    EXPECT_EQ(texts[13].rect, Whole(7));
}

TEST_F(InfoBoxTest, OnlyPrintedPagesOfLayoutFiveHaveIt) {
    for (PlotTarget t : {PlotTarget::MainWindow, PlotTarget::DerivativeWindow}) {
        canvas.calls.clear();
        ASSERT_EQ(Draw(t), kPictureDrawn);
        EXPECT_TRUE(canvas.Calls(CanvasOp::FrameRect).empty());
    }
    page.PageLayout = 1;
    canvas.calls.clear();
    ASSERT_EQ(Draw(PlotTarget::Printer), kPictureDrawn);
    EXPECT_TRUE(canvas.Calls(CanvasOp::FrameRect).empty());
}

struct FileNameCase {
    const char* name;
    std::string fileName;
    // Sets how many characters the 1200 pixel value cell holds: 200 at a width of 6, but only 4 at
    // 300.
    int charWidth;
    std::string shown;
};

TEST_F(InfoBoxTest, LongFileNamesAreShortenedFromTheLeft) {
    const std::string longName(250, 'a');
    // Keeps 194 characters. With " ..." in front and a blank behind, the text is 199 characters
    // long and stays within the 200 that fit.
    std::string tail = longName.substr(56);
    // The 'b' marks the first character kept. In a run of equal letters, a cut at the right end
    // would give the same string as one at the left.
    tail[0] = 'b';
    std::string named = longName;
    named[56] = 'b';
    const FileNameCase cases[] = {
        // 1200 pixels hold 200 characters of 6 pixels.
        {"fits", std::string(198, 'x'), 6, " " + std::string(198, 'x') + " "},
        {"no file", "", 6, "  "},
        // " ..." and a blank leave 195 characters: 56 are dropped.
        {"long", named, 6, " ..." + tail + " "},
        // 4 characters fit: even " ... " does not, and stays.
        {"used up", "abcdef", 300, " ... "},
    };
    for (const FileNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.calls.clear();
        canvas.charWidth = c.charWidth;
        settings.dataFileName = c.fileName;
        ASSERT_EQ(Draw(PlotTarget::Printer), kPictureDrawn);
        const auto texts = BoxTexts();
        ASSERT_GT(texts.size(), 4u);
        // Text 4 is the value cell of row 2: the title is 0, the figure name takes 1 and 2, and
        // the file name label is 3.
        EXPECT_EQ(texts[4].text, c.shown);
    }
}

} // namespace
} // namespace quorbit
