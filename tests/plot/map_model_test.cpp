/*
 * Checks the colour map built from a family of curves, from the curves through the grid of cells
 * to the drawn pixels. UpdateMapModel finds a level for each curve, resamples the curves onto a
 * common x grid and fills the model, which DrawMap paints and HitTestMap reads back. The fixture
 * keeps one model across updates, so a test can also count the rows an update recomputed. Helpers
 * build curve sets and turn data points into pixels, so that expected colours follow from the
 * input values. Separate tests cover bar labels, levels and palettes.
 */
#include "plot/map_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "fakes/fake_host.h"
#include "math/point_transforms.h"
#include "plot/derivative_window.h"
#include "plot/map_view.h"
#include "plot/raster_canvas.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"

namespace quorbit {
namespace {

using fakes::FakeHost;
using testing_raster::RasterCanvas;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Appends a curve at `level` (amperes) with the points given.
void AddCurve(CurveSet& set, float level, const std::vector<CurvePoint>& points) {
    // The resize also raises the count, so the new curve sits at count - 1. A failed assertion
    // leaves this helper only; the calling test goes on.
    ASSERT_GT(ResizeCurveSet(set, static_cast<std::uint16_t>(set.count + 1)), 0);
    Curve& c = set.curves[set.count - 1];
    c.parameter = level;
    for (const CurvePoint& p : points)
        ASSERT_GT(AppendPoint(c, p.x, p.y), 0);
}

// A family on one x grid whose value at (x, level) is f(x, level).
void MakeFamily(CurveSet& set, int curves, int points, double x0, double dx, double level0,
                double dLevel, const std::function<double(double, double)>& f) {
    // Starting from an empty set lets a test call this again on a set already filled.
    ClearCurveSet(set);
    set.info.xUnit.Assign("A");
    set.info.yUnit.Assign("V");
    for (int c = 0; c < curves; ++c) {
        std::vector<CurvePoint> p;
        // Levels and x values are computed from the index, not summed up, so rounding errors do
        // not grow along the family. Both end up as float, which is why the tests compare with a
        // tolerance.
        const double level = level0 + dLevel * c;
        for (int i = 0; i < points; ++i) {
            const double x = x0 + dx * i;
            p.push_back({static_cast<float>(x), static_cast<float>(f(x, level))});
        }
        AddCurve(set, static_cast<float>(level), p);
    }
}

// A row number is not a curve number: a curve without points has no row, so tests look the row up.
// The result is -1 if the curve is not in the map.
int RowOfCurve(const MapModel& m, std::uint16_t curve) {
    for (int r = 0; r < m.Rows(); ++r)
        if (m.RowCurve(r) == curve)
            return r;
    return -1;
}

// The palette value holds alpha in its top byte, which is dropped here: 0xFF440154 becomes red
// 0x44, green 0x01 and blue 0x54.
platform::Colour ToColour(std::uint32_t argb) {
    return platform::Rgb(static_cast<std::uint8_t>(argb >> 16),
                         static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb));
}

// The pixel a data point falls on in the drawing.
platform::Point PixelOf(const MapGeometry& g, double x, double y) {
    // Pixel rows count downwards while y grows upwards, so y is measured from the bottom edge. The
    // floor picks the pixel the point lies in.
    const double px = g.frame.plotLeft + (x - g.x.min) / (g.x.max - g.x.min) * g.frame.plotWidth;
    const double py = g.frame.plotBottom - (y - g.y.min) / (g.y.max - g.y.min) * g.frame.plotHeight;
    return {static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))};
}

// The model and the derivative set outlive a single Update, which is what lets an update reuse
// rows from the one before. host stands before ui because ui is built from it.
struct MapFixture : testing::Test {
    FakeHost host;
    Ui ui{host};
    CurveSet picture;
    CurveSet derivative;
    MathSettings math;
    ProgramOptions options;
    MapModel model;

    MapSource Update(const MapSettings& s) {
        return UpdateMapModel(ui, picture, math, s, derivative, model);
    }
};

TEST_F(MapFixture, EachPixelShowsTheColourOfTheValueThere) {
    // f in [0, 1): with the fixed limits 0 and 1 the colour is the table's
    // entry for f, whatever the other cells hold.
    const auto f = [](double x, double level) { return 0.45 * x / 7e-3 + 0.45 * level / 5e-4; };
    // Six levels from 0 to 5e-4 and eight x values from 0 to 7e-3. The largest value is 0.45 +
    // 0.45 = 0.9, so nothing reaches the upper limit of 1.
    MakeFamily(picture, 6, 8, 0.0, 1e-3, 0.0, 1e-4, f);
    MapSettings s;
    s.autoLimits = false;
    s.low = 0.0;
    s.high = 1.0;
    for (MapPalette palette : {MapPalette::Viridis, MapPalette::Diverging}) {
        SCOPED_TRACE(static_cast<int>(palette));
        s.palette = palette;
        const MapSource source = Update(s);
        ASSERT_EQ(model.Rows(), 6);
        ASSERT_EQ(model.Columns(), 8);
        RasterCanvas canvas(640, 480);
        const MapGeometry g = DrawMap(canvas, {0, 0, 640, 480}, model, source.units, options.axes);
        ASSERT_TRUE(g.drawn);
        struct Probe {
            int column;
            int curve;
        } probes[] = {{0, 0}, {7, 0}, {3, 2}, {0, 5}, {7, 5}, {5, 4}};
        // Four probes are the corners of the grid, where a swapped or mirrored axis would show;
        // the other two lie inside.
        for (const Probe& p : probes) {
            const double x = p.column * 1e-3;
            const double level = p.curve * 1e-4;
            const double value = f(x, level);
            const int row = RowOfCurve(model, static_cast<std::uint16_t>(p.curve));
            ASSERT_GE(row, 0);
            EXPECT_NEAR(model.Cell(row, p.column), value, 1e-6);
            // The colours come in 1024 steps, and a value takes the colour in the middle of its
            // step. Column 3 of curve 2 has the value 0.3729, which falls in step 381 and is
            // looked up at 381.5 / 1024.
            const auto want =
                ToColour(PaletteColour(palette, (std::floor(value * 1024) + 0.5) / 1024));
            const platform::Point at = PixelOf(g, x, level);
            EXPECT_EQ(canvas.At(at.x, at.y), want) << p.column << "," << p.curve;
            // The crosshair reads the same cell.
            const MapHit hit = HitTestMap(g, model, at);
            EXPECT_EQ(hit.curve, p.curve);
            EXPECT_EQ(hit.column, p.column);
            EXPECT_NEAR(hit.value, value, 1e-6);
        }
    }
}

TEST_F(MapFixture, RowsAreResampledOntoOneGridAndNeverBeyondACurvesEnds) {
    ClearCurveSet(picture);
    // Nine points 0..8, five points 0..8 every second, and a curve from
    // 2.5 to 5.5; the last one swept there and back with other values on
    // the way back.
    std::vector<CurvePoint> full, sparse, shortForthBack;
    for (int i = 0; i <= 8; ++i)
        full.push_back({float(i), 10.0f * i});
    for (int i = 0; i <= 8; i += 2)
        sparse.push_back({float(i), 10.0f * i});
    for (float x : {2.5f, 3.5f, 4.5f, 5.5f})
        shortForthBack.push_back({x, 10.0f * x});
    for (float x : {5.5f, 4.5f, 3.5f, 2.5f})
        shortForthBack.push_back({x, -1.0f});
    AddCurve(picture, 1.0f, full);
    AddCurve(picture, 2.0f, sparse);
    // The way back carries -1 at the same x values, so a mean of both passes or a use of the
    // second would show in the cells.
    AddCurve(picture, 3.0f, shortForthBack);
    const MapSource source = Update(MapSettings{});
    // The grid spans the x range of the whole family at the spacing of the densest curves: 0 to 8
    // in steps of 1. The short curve has no point on this grid, so its values there are
    // interpolated, for example 30 at x = 3 from 25 and 35.
    ASSERT_EQ(model.Columns(), 9);
    EXPECT_DOUBLE_EQ(model.XFirst(), 0.0);
    EXPECT_DOUBLE_EQ(model.XStep(), 1.0);
    const int sparseRow = RowOfCurve(model, 1);
    const int shortRow = RowOfCurve(model, 2);
    for (int j = 0; j <= 8; ++j) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(model.Cell(sparseRow, j), 10.0f * j); // interpolated at odd x
        // The short curve runs from 2.5 to 5.5, so columns 3, 4 and 5 lie within it. Columns 2 and
        // 6 are half a step outside and must stay blank, not be extrapolated.
        if (j < 3 || j > 5)
            EXPECT_TRUE(std::isnan(model.Cell(shortRow, j)));
        else
            EXPECT_FLOAT_EQ(model.Cell(shortRow, j), 10.0f * j); // the way there
    }
    RasterCanvas canvas(640, 480);
    const MapGeometry g = DrawMap(canvas, {0, 0, 640, 480}, model, source.units, options.axes);
    // Within the short curve's band (from 2.5 up), clear of the frame.
    for (double x : {0.2, 1.0, 2.0, 2.4, 5.6, 6.0, 7.0, 7.8}) {
        // White is the colour of a blank cell. The probes at 2.4 and 5.6 sit just outside the ends
        // of the curve, where a cell drawn too wide would colour them.
        const platform::Point at = PixelOf(g, x, 2.8);
        EXPECT_EQ(canvas.At(at.x, at.y), platform::Rgb(255, 255, 255)) << x;
    }
    const platform::Point inside = PixelOf(g, 4, 2.8);
    EXPECT_NE(canvas.At(inside.x, inside.y), platform::Rgb(255, 255, 255));
}

TEST_F(MapFixture, TheSlopeMapHoldsTheDerivativeWindowsCurves) {
    const auto f = [](double x, double level) { return std::sin(x * 3) * (1 + level) + x * x; };
    // The slope changes along x and with the level, so a cell shifted by a column or a row would
    // hold a different value.
    MakeFamily(picture, 5, 40, 0.0, 0.05, 0.0, 1.0, f);
    // With and without the points the derivative window drops at the ends.
    for (std::uint16_t edge : {0, 1}) {
        SCOPED_TRACE(edge);
        // The window and the map read the same settings object, so both must follow a change made
        // here.
        math.deriveDiscardEdge = edge;
        math.derivePoints = 3;
        CurveSet window;
        CurveStyleTable styles;
        DerivativeWindow derivativeWindow(
            ui, DerivativeKind::X, picture, window, math,
            [&] { return PlotSettings(options.axes, options.pageSetup, styles); }, [] {});
        // Opening the window computes its curves, which serve as the reference for the map.
        derivativeWindow.Toggle();
        ASSERT_TRUE(derivativeWindow.Checked());
        ASSERT_EQ(window.count, 5);

        MapSettings s;
        s.value = MapValue::DyDx;
        const MapSource source = Update(s);
        EXPECT_EQ(source.units.value, std::string(window.info.yUnit.view()));
        for (std::uint16_t c = 0; c < 5; ++c) {
            const int row = RowOfCurve(model, c);
            const Curve& d = window.curves[c];
            // Every point of the window's curve is a cell on the grid.
            for (std::uint16_t k = 0; k < d.count; ++k) {
                // Rounding matters because x is stored as float: a quotient of 2.9999 belongs to
                // column 3, and a cast alone would give 2.
                const int column =
                    static_cast<int>(std::lround((d.points[k].x - model.XFirst()) / model.XStep()));
                EXPECT_FLOAT_EQ(model.Cell(row, column), d.points[k].y) << c << "," << k;
            }
            // The points the window drops at the ends are not in the map.
            int cells = 0;
            // The loop above shows that the points of the window are in the map; an equal count
            // shows that the map has no cells beyond them.
            for (int column = 0; column < model.Columns(); ++column)
                cells += std::isnan(model.Cell(row, column)) ? 0 : 1;
            EXPECT_EQ(cells, d.count);
        }
        derivativeWindow.Toggle();
    }
}

TEST(MapColourBarTest, LabelsTakeThePrefixAndStepOfAnAxis) {
    struct Case {
        double low, high;
        MapScale scale;
        const char* unit;
        const char* caption;
        std::vector<std::string> labels;
    } cases[] = {
        {0.0, 2.5e-3, MapScale::Linear, "V", "(mV)", {"0", "0.5", "1", "1.5", "2", "2.5"}},
        {-2e-5, 2e-5, MapScale::Linear, "A", "(uA)", {"-20", "-10", "0", "10", "20"}},
        {1.0, 4.0, MapScale::Linear, "V/A", "( V/A)", {"1", "1.5", "2", "2.5", "3", "3.5", "4"}},
        {1200.0,
         2300.0,
         MapScale::Linear,
         "V/A",
         "(kV/A)",
         {"1.2", "1.4", "1.6", "1.8", "2", "2.2"}},
        {1e-6, 1e-3, MapScale::Logarithmic, "V", "(mV)", {"0.001", "0.01", "0.1", "1"}},
        {2e-3, 5e-3, MapScale::Logarithmic, "V", "(mV)", {"2", "5"}},
    };
    // Labels are multiples of a round step that lie within the limits, so 1200 ... 2300 ends at
    // 2.2 and its upper limit gets no label. The larger limit picks the prefix, which is why a
    // logarithmic bar from 1e-6 to 1e-3 reads 0.001 to 1 in mV. A logarithmic range without a
    // power of ten inside, such as 2e-3 ... 5e-3, still gets two labels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const MapBarLabels labels = ColourBarLabels(c.low, c.high, c.scale, c.unit);
        EXPECT_EQ(labels.caption, c.caption);
        std::vector<std::string> texts;
        for (const MapBarTick& t : labels.ticks)
            texts.push_back(t.text);
        EXPECT_EQ(texts, c.labels);
    }
    // A bar of zero width has no step, so it gets no ticks at all.
    EXPECT_TRUE(ColourBarLabels(1.0, 1.0, MapScale::Linear, "V").ticks.empty());
}

TEST(MapLevelsTest, RecordedCurrentsThenNamesThenNumbers) {
    struct Case {
        std::vector<float> parameters;
        std::vector<const char*> names;
        LevelSource source;
        std::vector<double> levels;
    } cases[] = {
        {{1e-3f, 2e-3f}, {"V_1(+9.000 mA)", "x"}, LevelSource::Recorded, {1e-3, 2e-3}},
        {{0, 0, 0},
         {"V_1(+1.500 mA)", "V_1(-20.00 uA)", "V_2(+0.000  A)"},
         LevelSource::Names,
         {1.5e-3, -2e-5, 0.0}},
        {{0, 0}, {"V_1(+1.500 mA)", "no current"}, LevelSource::Index, {0, 1}},
        {{0}, {"(3)"}, LevelSource::Names, {3.0}},
    };
    // Recorded parameters win even when a name states another current: 1e-3 is used, not the 9 mA
    // of the first name. If the parameters are zero, the number in brackets counts with its
    // prefix, so -20.00 uA is -2e-5. One name without a number sends the whole set to plain
    // numbering, including the curve that could be read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0]);
        CurveSet set;
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            AddCurve(set, c.parameters[i], {{0, 0}});
            set.curves[i].name.Assign(c.names[i]);
        }
        const CurveLevels levels = FindCurveLevels(set);
        EXPECT_EQ(levels.source, c.source);
        ASSERT_EQ(levels.level.size(), c.levels.size());
        // The tolerance is relative, so a level of 0 has to match exactly.
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_NEAR(levels.level[i], c.levels[i], std::fabs(c.levels[i]) * 1e-6);
    }
}

TEST_F(MapFixture, BadInputGivesAClearTextAndNoCrash) {
    // The checks after the loop pick cases 3 and 6 by position, so a new case inserted before them
    // shifts those indices.
    struct Case {
        const char* what;
        std::function<void(CurveSet&)> make;
        const char* status; // a part of the status line
    } cases[] = {
        {"no curve", [](CurveSet& s) { ClearCurveSet(s); }, "nothing to map"},
        {"one curve",
         [](CurveSet& s) {
             ClearCurveSet(s);
             AddCurve(s, 1e-3f, {{0, 1}, {1, 2}, {2, 3}});
         },
         "one curve only"},
        {"curves of one point",
         [](CurveSet& s) {
             ClearCurveSet(s);
             AddCurve(s, 1e-3f, {{1, 1}});
             AddCurve(s, 2e-3f, {{1, 2}});
         },
         "curves of one point"},
        {"NaN and infinity",
         [](CurveSet& s) {
             // Three points are bad: a NaN y in curve 1, and in curve 2 an infinite y and a NaN x.
             // The status line counts curves from 0.
             ClearCurveSet(s);
             AddCurve(s, 1e-3f, {{0, 1}, {1, 2}, {2, 3}});
             AddCurve(s, 2e-3f, {{0, 1}, {1, kNaN}, {2, 3}});
             AddCurve(s, 3e-3f, {{0, std::numeric_limits<float>::infinity()}, {1, 2}, {kNaN, 3}});
         },
         "3 points NaN or infinite (blank) in curves 1, 2"},
        {"no finite x",
         [](CurveSet& s) {
             ClearCurveSet(s);
             AddCurve(s, 1e-3f, {{kNaN, 1}, {kNaN, 2}});
             AddCurve(s, 2e-3f, {{std::numeric_limits<float>::infinity(), 1}});
         },
         "3 points NaN or infinite (blank) in curves 0, 1"},
        {"more curves than rows",
         [](CurveSet& s) {
             // The levels rise from 1, so the rows that do not fit are those at levels 1, 2 and 3.
             ClearCurveSet(s);
             for (int c = 0; c < kMapMaxCells + 3; ++c)
                 AddCurve(s, float(c + 1), {{0, float(c)}, {1, float(c)}});
         },
         "the 3 lowest levels left out"},
        {"all equal",
         [](CurveSet& s) {
             ClearCurveSet(s);
             AddCurve(s, 1e-3f, {{0, 5e-3f}, {1, 5e-3f}});
             AddCurve(s, 2e-3f, {{0, 5e-3f}, {1, 5e-3f}});
         },
         "all values are equal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(picture);
        // Six combinations of value and scale run per case. They check that drawing completes and
        // that the limits stay usable, even without a value to map.
        for (MapValue value : {MapValue::Y, MapValue::DyDx, MapValue::AbsY}) {
            MapSettings s;
            s.value = value;
            for (MapScale scale : {MapScale::Linear, MapScale::Logarithmic}) {
                s.scale = scale;
                const MapSource source = Update(s);
                RasterCanvas canvas(320, 240);
                DrawMap(canvas, {0, 0, 320, 240}, model, source.units, options.axes);
                EXPECT_TRUE(std::isfinite(model.Low()) && std::isfinite(model.High()));
                // The limits must differ even for a map that is empty or flat, because a colour
                // depends on where a value lies between them.
                EXPECT_LT(model.Low(), model.High());
            }
        }
        // The status texts in the table belong to the default settings, so the model is updated
        // once more before they are compared.
        const MapSource source = Update(MapSettings{});
        (void)source;
        EXPECT_NE(model.StatusText().find(c.status), std::string::npos) << model.StatusText();
    }
    // The NaN cell is blank, its neighbours are not; a flat map sits in the
    // middle of its bar.
    cases[3].make(picture);
    // Curve 1 has its NaN at x = 1, which is column 1 of a grid running over 0, 1, 2.
    Update(MapSettings{});
    const int row = RowOfCurve(model, 1);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(std::isnan(model.Cell(row, 1)));
    EXPECT_FLOAT_EQ(model.Cell(row, 0), 1.0f);
    // With equal values the limits have to be spread apart, and their mean must remain at the
    // value 5e-3.
    cases[6].make(picture);
    Update(MapSettings{});
    EXPECT_NEAR((model.Low() + model.High()) / 2, 5e-3, 1e-9);
}

TEST_F(MapFixture, FixedLimitsThatAreNoRangeFallBackToAutomaticOnesAndSaySo) {
    // The values are x + 1 for x from 0 to 3 at every level, so the automatic limits are 1 and 4.
    MakeFamily(picture, 3, 4, 0, 1, 1, 1, [](double x, double) { return x + 1; });
    struct Case {
        double low, high;
        MapScale scale;
    } cases[] = {{1, 1, MapScale::Linear},
                 {2, 1, MapScale::Linear},
                 {0, 10, MapScale::Logarithmic},
                 {std::nan(""), 1, MapScale::Linear}};
    // The limits are equal, reversed, zero on a logarithmic scale, and NaN. The range 0 ... 10
    // would do on a linear scale; the logarithm rules it out.
    for (const Case& c : cases) {
        MapSettings s;
        s.autoLimits = false;
        s.low = c.low;
        s.high = c.high;
        s.scale = c.scale;
        Update(s);
        EXPECT_NE(model.StatusText().find("automatic limits used"), std::string::npos);
        EXPECT_NEAR(model.Low(), 1.0, 1e-6);
        EXPECT_NEAR(model.High(), 4.0, 1e-6);
    }
}

TEST_F(MapFixture, ALiveRowRecomputesOnlyThatRow) {
    // Limits fixed, as the live map keeps them unless the data leave them.
    MakeFamily(picture, 4, 50, 0, 1, 0, 1, [](double x, double l) { return x * l; });
    // Curves 4 and 5 exist but hold no points, so they get no row until data arrive.
    ASSERT_GT(ResizeCurveSet(picture, 6), 0); // two curves not measured yet
    picture.curves[4].parameter = 4.0f;
    MapSettings s;
    s.autoLimits = false;
    s.low = 0;
    // The fifth curve peaks at 4 * 49 = 196, so the data stay within these limits and within the
    // later 200.
    s.high = 300;
    Update(s);
    EXPECT_EQ(model.Rows(), 4);
    EXPECT_EQ(model.RowsResampled(), 4);

    // The fifth curve gets its points, one refresh after another.
    for (int n : {10, 30, 50}) {
        Curve& c = picture.curves[4];
        // Its x values stay within the 0 ... 49 of the other curves, so the grid is unchanged and
        // their rows can be kept.
        while (c.count < n)
            ASSERT_GT(AppendPoint(c, float(c.count), 4.0f * c.count), 0);
        Update(s);
        EXPECT_EQ(model.Rows(), 5);
        // The counters describe the last update, not a running total, so this stays 1 as the curve
        // grows from 10 to 50 points.
        EXPECT_EQ(model.RowsResampled(), 1) << n;
        EXPECT_EQ(model.RowsRecoloured(), 1) << n;
    }
    // An update without any change must find nothing to resample.
    Update(s);
    EXPECT_EQ(model.RowsResampled(), 0);
    // New limits recolour every row without resampling any.
    s.high = 200;
    Update(s);
    EXPECT_EQ(model.RowsResampled(), 0);
    EXPECT_EQ(model.RowsRecoloured(), 5);
}

TEST(MapColoursTest, TheScalesRunFromTheirPublishedEnds) {
    EXPECT_EQ(PaletteColour(MapPalette::Viridis, 0.0), 0xFF440154u);
    EXPECT_EQ(PaletteColour(MapPalette::Viridis, 1.0), 0xFFFDE725u);
    EXPECT_EQ(PaletteColour(MapPalette::Diverging, 0.5), 0xFFF7F7F7u);
    // Positions below 0 are clamped to the low end. NaN gets that colour too, so a blank cell
    // cannot be told from its palette colour and has to be recognised by its value.
    EXPECT_EQ(PaletteColour(MapPalette::Diverging, -3.0), 0xFF053061u);
    EXPECT_EQ(PaletteColour(MapPalette::Diverging, std::nan("")), 0xFF053061u);
}

} // namespace
} // namespace quorbit
