/*
 * Turns a resampled map into pixels, and pixels back into readings. UpdateMapModel comes first: it
 * fills the model from a picture and returns the units that the drawing and the reading write out.
 * DrawMap settles axis ranges and frame, draws axes, cells and colour bar through them, and
 * returns that layout as a MapGeometry. HitTestMap runs the layout backwards, so it needs the
 * geometry of the latest drawing together with the model that was drawn. No state is kept here
 * between calls; the caller holds model, units and geometry.
 */
#include "plot/map_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "math/point_transforms.h"
#include "plot/axis_scaling.h"
#include "plot/device_units.h"
#include "settings/settings_file.h"
#include "shell/unit_prefix.h"

namespace quorbit {

namespace {

// A target for the step choice on the linear colour bar, not a bound on its labels.
constexpr std::uint16_t kBarIntervals = 5;
constexpr int kBarSteps = 256;
constexpr platform::Colour kWhite = platform::Rgb(255, 255, 255);
constexpr platform::Colour kBlack = platform::Rgb(0, 0, 0);

// Half the width of a map that has a single column or row: a tenth of the
// value, or one unit at zero, so that the one cell has a frame to sit in.
double LoneHalfWidth(double v) {
    return v != 0.0 ? std::fabs(v) * 0.1 : 0.5;
}

// The data extents of the cells: each cell reaches half a step beyond its
// column's x and halfway to the neighbouring rows.
struct Extents {
    double xLow, xHigh, yLow, yHigh;
};

// Needs at least one row and one column. Levels 3, 2 and 0 have a top gap of 1 and a bottom gap of
// 2, so y runs from -1 to 3.5.
Extents CellExtents(const MapModel& m) {
    Extents e{};
    const double half = m.Columns() > 1 ? m.XStep() / 2 : LoneHalfWidth(m.XFirst());
    e.xLow = m.XFirst() - half;
    e.xHigh = m.ColumnX(m.Columns() - 1) + half;
    const int n = m.Rows();
    const double top = m.RowLevel(0), bottom = m.RowLevel(n - 1);
    // A lone row takes twice the half width because the gap is halved again below.
    const double gapTop = n > 1 ? m.RowLevel(0) - m.RowLevel(1) : 2 * LoneHalfWidth(top);
    const double gapBottom = n > 1 ? m.RowLevel(n - 2) - m.RowLevel(n - 1) : gapTop;
    e.yHigh = top + gapTop / 2;
    e.yLow = bottom - gapBottom / 2;
    return e;
}

// Limits the value before the conversion, since lround of a number beyond the integer range has no
// defined result. The negated tests matter: NaN fails the first comparison and ends at the lower
// limit.
int Round(double v) {
    if (!(v > -1e9))
        return -1000000000;
    if (!(v < 1e9))
        return 1000000000;
    return static_cast<int>(std::lround(v));
}

// Needs max above min, which DrawMap checks before any call. Values outside the axis range give
// pixels outside the frame.
double ToPixelX(const MapGeometry& g, double x) {
    return g.frame.plotLeft + (x - g.x.min) / (g.x.max - g.x.min) * g.frame.plotWidth;
}
// Pixel rows count downwards, so the axis minimum lies at plotBottom and larger values are
// subtracted from it.
double ToPixelY(const MapGeometry& g, double y) {
    return g.frame.plotBottom - (y - g.y.min) / (g.y.max - g.y.min) * g.frame.plotHeight;
}

// Tells whether one stretched image puts every row at its level. Each gap may differ from the mean
// by a thousandth of it: levels 3, 2, 0 have a mean gap of 1.5 and a first gap of 1, so they are
// uneven.
bool EvenlySpaced(const MapModel& m) {
    if (m.Rows() < 3)
        return true;
    const double mean = (m.RowLevel(0) - m.RowLevel(m.Rows() - 1)) / (m.Rows() - 1);
    for (int r = 1; r < m.Rows(); ++r)
        if (std::fabs((m.RowLevel(r - 1) - m.RowLevel(r)) - mean) > mean * 1e-3)
            return false;
    return true;
}

void DrawCells(platform::Canvas& canvas, const MapGeometry& g, const MapModel& m,
               const Extents& e) {
    const platform::ImageView image = m.Image();
    const int left = Round(ToPixelX(g, e.xLow));
    // Keeps the map at least one pixel wide when both edges round to the same column.
    const int right = std::max(left + 1, Round(ToPixelX(g, e.xHigh)));
    if (EvenlySpaced(m)) {
        const int top = Round(ToPixelY(g, e.yHigh));
        const int bottom = std::max(top + 1, Round(ToPixelY(g, e.yLow)));
        canvas.DrawImage({left, top, right, bottom}, image, {0, 0, image.width, image.height});
        return;
    }
    // Rows at uneven levels: each row is a band reaching halfway to its
    // neighbours.
    for (int r = 0; r < m.Rows(); ++r) {
        // A row's lower edge and the next row's upper edge come from the same midpoint, so they
        // round to the same pixel and the bands neither overlap nor leave a gap.
        const double upper = r == 0 ? e.yHigh : (m.RowLevel(r - 1) + m.RowLevel(r)) / 2;
        const double lower = r + 1 == m.Rows() ? e.yLow : (m.RowLevel(r) + m.RowLevel(r + 1)) / 2;
        const int top = Round(ToPixelY(g, upper));
        const int bottom = Round(ToPixelY(g, lower));
        // A band that rounds to no height is skipped, as for the last of the levels 2, 1, 1, whose
        // two edges both lie at 1.
        if (bottom > top)
            canvas.DrawImage({left, top, right, bottom}, image, {0, r, image.width, r + 1});
    }
}

void DrawColourBar(platform::Canvas& canvas, const MapGeometry& g, const MapModel& m,
                   const MapUnits& units, int textHeight, int tick) {
    // A one-pixel-wide strip stretched over the bar. Entry 0 is its top, so the palette runs
    // backwards, sampled at step centres: 0.998 first, 0.002 last.
    std::array<std::uint32_t, kBarSteps> ramp{};
    for (int i = 0; i < kBarSteps; ++i)
        ramp[static_cast<std::size_t>(i)] =
            PaletteColour(m.Settings().palette, 1.0 - (i + 0.5) / kBarSteps);
    const platform::Rect& bar = g.bar;
    canvas.DrawImage(bar, {ramp.data(), 1, kBarSteps, 1}, {0, 0, 1, kBarSteps});
    canvas.FrameRect(bar, kBlack);

    const bool logarithmic = m.Settings().scale == MapScale::Logarithmic;
    const MapBarLabels labels = ColourBarLabels(m.Low(), m.High(), m.Settings().scale, units.value);
    // On the logarithmic scale ticks are placed by exponent: with limits 1e-6 and 1e-2, the tick
    // at 1e-4 sits halfway up.
    const double lo = logarithmic ? std::log10(m.Low()) : m.Low();
    const double hi = logarithmic ? std::log10(m.High()) : m.High();
    canvas.SelectPen({platform::LineStyle::Solid, 1, kBlack});
    for (const MapBarTick& t : labels.ticks) {
        const double v = logarithmic ? std::log10(t.value) : t.value;
        // The low limit falls on the bar's last pixel row and the high one on its first, hence the
        // two -1. Equal limits never reach this division, because ColourBarLabels then returns no
        // ticks.
        const int y = Round(bar.bottom - 1 - (v - lo) / (hi - lo) * (bar.Height() - 1));
        canvas.Line({bar.right, y}, {bar.right + tick, y});
        canvas.DrawText({bar.right + tick + 2, y - textHeight, bar.right + 200, y + textHeight},
                        t.text,
                        platform::text::Left | platform::text::VCenter | platform::text::NoPrefix |
                            platform::text::NoClip);
    }
    canvas.DrawText(
        {bar.left - 100, bar.bottom + tick, bar.right + 100, bar.bottom + tick + textHeight * 2},
        labels.caption,
        platform::text::Center | platform::text::Top | platform::text::NoPrefix |
            platform::text::NoClip);
}

} // namespace

const char* MapValueName(MapValue value) {
    switch (value) {
    case MapValue::DyDx:
        return "dy/dx";
    case MapValue::AbsY:
        return "|y|";
    case MapValue::Y:
        break;
    }
    return "y";
}

MapBarLabels ColourBarLabels(double low, double high, MapScale scale, std::string_view unit) {
    MapBarLabels out;
    // Written as a negation so that NaN limits are caught too. The result then has neither ticks
    // nor caption.
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high))
        return out;
    if (scale == MapScale::Logarithmic && low > 0) {
        const AxisPrefix prefix = ChooseAxisPrefix(low, high);
        out.caption = AxisCaption(prefix, unit);
        // The small tolerance keeps a decade that is itself a limit, should log10 land a rounding
        // error to the wrong side of the whole number.
        const int first = static_cast<int>(std::ceil(std::log10(low) - 1e-9));
        const int last = static_cast<int>(std::floor(std::log10(high) + 1e-9));
        // No decade lies between the limits, as for 2 to 8 (first is 1, last is 0), so the limits
        // themselves are labelled.
        if (last < first) {
            for (double v : {low, high})
                out.ticks.push_back({v, FormatTickLabel(v, prefix)});
            return out;
        }
        // Skips decades so that at most 11 labels appear: exponents -12 to 0 give a stride of 2
        // and seven labels.
        const int stride = std::max(1, (last - first + 9) / 10);
        for (int k = first; k <= last; k += stride) {
            const double v = std::pow(10.0, k);
            out.ticks.push_back({v, FormatTickLabel(v, prefix)});
        }
        return out;
    }
    // A step of 1, 2 or 5 times a power of ten that gives about five
    // intervals, and the prefix an axis with these ends takes.
    const double range = high - low;
    // The power of ten at or below a fifth of the range is the smallest candidate step. For a
    // range of 30 it is 1; steps 1, 2, 5 and 10 would make 30, 15, 6 and 3 intervals, so 5 wins. A
    // tie takes the larger step.
    const double decade = std::pow(10.0, std::floor(std::log10(range / kBarIntervals)));
    double step = decade;
    for (double m : {2.0, 5.0, 10.0})
        if (std::fabs(range / (m * decade) - kBarIntervals) <=
            std::fabs(range / step - kBarIntervals))
            step = m * decade;
    const AxisPrefix prefix = ChooseAxisPrefix(low, high);
    out.caption = AxisCaption(prefix, unit);
    // A range so tiny that its fifth underflows to 0 gives a step of 0, which must not reach the
    // divisions below.
    if (!(step > 0))
        return out;
    // Limits counted in steps: -12 to 18 with step 5 gives k from -2 to 3, labels -10 to 15. The
    // tolerance keeps a limit that is itself a multiple, since 0.3 / 0.1 comes out just under 3.
    const double first = std::ceil(low / step - 1e-9);
    const double last = std::floor(high / step + 1e-9);
    // Multiplying k by the step keeps rounding errors from adding up. The cap also ends the loop
    // when k is so large that adding 1 no longer changes it.
    for (double k = first; k <= last && out.ticks.size() < 50; k += 1.0) {
        double v = k * step;
        // With low at 0, ceil gives k as negative zero; this replaces it by plain zero so that no
        // minus sign can reach the label.
        if (std::fabs(v) < step * 1e-6)
            v = 0.0;
        out.ticks.push_back({v, FormatTickLabel(v, prefix)});
    }
    return out;
}

MapGeometry DrawMap(platform::Canvas& canvas, const platform::Rect& area, const MapModel& model,
                    const MapUnits& units, const AxesOptions& axes) {
    MapGeometry g;
    canvas.FillRect(area, kWhite);
    if (model.Empty() || model.Columns() == 0 || area.Width() <= 0 || area.Height() <= 0)
        return g;
    const platform::DeviceCaps caps = canvas.Caps();
    const int textHeight = std::max(PointsToPixels(axes.AxesCaptionFontSize, caps), 1);
    canvas.SelectFont({axes.AxesCaptionFontName.str(), -textHeight, 0});
    canvas.SetTextColour(kBlack);
    const int w0 = std::max(canvas.CharWidth('0'), 1);
    const int bigTick = TenthsOfMmToPixels(axes.BigTickSize, caps);
    const int smallTick = TenthsOfMmToPixels(axes.SmallTickSize, caps);
    // Uses the size without its sign, so a negative tick length still reserves room.
    const int tickSpace = 2 * std::abs(bigTick);
    const int barWidth = std::max(2 * textHeight, 8);
    const int barLabels = 10 * w0;

    // The axes span the cells' centres, as the main window's axes span the
    // points: the outer half of the edge cells may fall outside the frame.
    const Extents e = CellExtents(model);
    // A single column or row has no distance between centres, so its axis takes the cell's own
    // extents instead. Rows run from the highest level down, which makes the last row the minimum
    // of y.
    g.x = model.Columns() > 1 ? AxisRange{model.XFirst(), model.ColumnX(model.Columns() - 1)}
                              : AxisRange{e.xLow, e.xHigh};
    g.y = model.Rows() > 1 ? AxisRange{model.RowLevel(model.Rows() - 1), model.RowLevel(0)}
                           : AxisRange{e.yLow, e.yHigh};
    RoundAxisRange(g.x.min, g.x.max, axes.GridX);
    RoundAxisRange(g.y.min, g.y.max, axes.GridY);
    // An empty or NaN range would spoil the divisions in ToPixelX and ToPixelY.
    if (!(g.x.max > g.x.min) || !(g.y.max > g.y.min))
        return g;
    // Across, the area is shared out as 6 digit widths, the frame, 4 digit widths, the bar and 10
    // digit widths for its labels. With digits 8 wide, a bar of 32 and an area of 800, the frame
    // gets 608. A change to one share must be matched here and in g.bar.
    g.frame = {area.left + 6 * w0, area.bottom - (textHeight + tickSpace),
               area.Width() - 8 * w0 - 2 * w0 - barWidth - barLabels,
               area.Height() - textHeight / 2 - textHeight - tickSpace - textHeight};
    if (g.frame.plotWidth <= 0 || g.frame.plotHeight <= 0)
        return g;
    const int frameTop = g.frame.plotBottom - g.frame.plotHeight;
    const int frameRight = g.frame.plotLeft + g.frame.plotWidth;
    g.bar = {frameRight + 4 * w0, frameTop, frameRight + 4 * w0 + barWidth, g.frame.plotBottom};

    const AxesMetrics metrics{axes.GridX, axes.GridY, axes.SmallTicksX, axes.SmallTicksY,
                              bigTick,    smallTick,  textHeight};
    DrawPlotAxes(canvas, g.x, g.y, g.frame, metrics, units.x, units.y);
    // The outer cells reach beyond the frame and are cut here. The clip must be gone before the
    // colour bar is drawn, as that lies outside the frame.
    canvas.SetClipRect({g.frame.plotLeft, frameTop, frameRight, g.frame.plotBottom});
    DrawCells(canvas, g, model, e);
    canvas.RemoveClip();
    // The frame and ticks over the cells' edges.
    canvas.SelectPen(FramePen(caps.IsMonochrome()));
    DrawPlotFrame(canvas, g.frame);
    DrawTickMarks(canvas, g.frame, metrics);
    DrawColourBar(canvas, g, model, units, textHeight, std::max(std::abs(bigTick), 3));
    // Set only after a complete drawing; HitTestMap ignores the partly filled geometry of the
    // early returns.
    g.drawn = true;
    return g;
}

MapGeometry DrawMapWithBorder(platform::Canvas& canvas, const MapModel& model,
                              const MapUnits& units, const AxesOptions& axes) {
    const platform::Rect a = canvas.Area();
    const int border = std::max(a.Height() / 40, 1);
    // Whitens the border as well, since DrawMap fills only the area it is given.
    canvas.FillRect(a, kWhite);
    return DrawMap(canvas, {a.left + border, a.top + border, a.right - border, a.bottom - border},
                   model, units, axes);
}

MapHit HitTestMap(const MapGeometry& g, const MapModel& m, platform::Point at) {
    MapHit hit;
    if (!g.drawn || m.Empty())
        return hit;
    const int top = g.frame.plotBottom - g.frame.plotHeight;
    if (at.x < g.frame.plotLeft || at.x >= g.frame.plotLeft + g.frame.plotWidth || at.y < top ||
        at.y >= g.frame.plotBottom)
        return hit;
    // Set before the cells are tested, so a point in the frame but beyond the cells still reports
    // x and y, with row and column left at -1.
    hit.inside = true;
    // The pixel's centre.
    hit.x = g.x.min + (at.x + 0.5 - g.frame.plotLeft) / g.frame.plotWidth * (g.x.max - g.x.min);
    hit.y = g.y.min + (g.frame.plotBottom - at.y - 0.5) / g.frame.plotHeight * (g.y.max - g.y.min);
    const Extents e = CellExtents(m);
    if (hit.x < e.xLow || hit.x > e.xHigh || hit.y < e.yLow || hit.y > e.yHigh)
        return hit;
    int column = 0;
    // A single column has a step of 0 and must skip the division. The clamp handles the outermost
    // edges, where lround takes half a step outwards to an index of -1 or Columns().
    if (m.Columns() > 1)
        column = std::clamp(static_cast<int>(std::lround((hit.x - m.XFirst()) / m.XStep())), 0,
                            m.Columns() - 1);
    // The row whose band holds y: the nearest level.
    int row = 0;
    // Agrees with the drawn bands because these meet halfway between levels. On a tie the strict
    // comparison keeps the higher level.
    for (int r = 1; r < m.Rows(); ++r)
        if (std::fabs(m.RowLevel(r) - hit.y) < std::fabs(m.RowLevel(row) - hit.y))
            row = r;
    hit.row = row;
    hit.column = column;
    hit.curve = m.RowCurve(row);
    hit.value = m.Cell(row, column);
    return hit;
}

std::string MapReading(const MapHit& hit, const MapUnits& units) {
    if (!hit.inside)
        return {};
    std::string s = "x = " + FormatWithUnitPrefix(static_cast<float>(hit.x), units.x);
    // An empty y unit means the levels are curve numbers. The pixel may lie between two curves,
    // hence the decimal.
    if (units.y.empty()) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "   curve number %.1f", hit.y);
        s += buf;
    } else {
        s += "   y = " + FormatWithUnitPrefix(static_cast<float>(hit.y), units.y);
    }
    if (hit.row < 0)
        return s;
    s += "   value = ";
    s += std::isfinite(hit.value) ? FormatWithUnitPrefix(hit.value, units.value) : "blank";
    s += "   (curve " + std::to_string(hit.curve) + ")";
    return s;
}

MapSource UpdateMapModel(Ui& ui, const CurveSet& picture, const MathSettings& math,
                         const MapSettings& settings, CurveSet& derivative, MapModel& model) {
    MapSource source;
    source.levels = FindCurveLevels(picture);
    source.units.x = std::string(picture.info.xUnit.view());
    // Recorded levels and levels read from names are both currents in amperes; only plain curve
    // numbers have no unit.
    source.units.y = source.levels.source == LevelSource::Index ? "" : "A";
    const CurveSet* values = &picture;
    source.units.value = std::string(picture.info.yUnit.view());
    if (settings.value == MapValue::DyDx) {
        // The slopes the derivative window dY/dX (X) shows, point by point.
        ComputeDerivative(ui, picture, math, DerivativeKind::X, derivative);
        values = &derivative;
        source.units.value = std::string(derivative.info.yUnit.view());
    }
    model.Update(*values, source.levels, settings);
    return source;
}

MapSettings ReadMapSettings(std::string_view path) {
    MapSettings s;
    // Checks the number before it is cast to an enumeration; a Value of 7 becomes 0, MapValue::Y.
    // The second argument is the highest number accepted, so a new enumerator needs it raised.
    const auto pick = [&](std::string_view key, int last) {
        const int v = ReadIntSetting("Map", key, 0, path);
        return v < 0 || v > last ? 0 : v;
    };
    s.value = static_cast<MapValue>(pick("Value", 2));
    s.palette = static_cast<MapPalette>(pick("Palette", 1));
    s.scale = static_cast<MapScale>(pick("Scale", 1));
    s.autoLimits = ReadIntSetting("Map", "AutoLimits", 1, path) != 0;
    s.low = ReadRealSetting("Map", "Low", 0.0, path);
    s.high = ReadRealSetting("Map", "High", 1.0, path);
    return s;
}

// Enumerations are stored as their numbers, so reordering enumerators would change what existing
// settings files mean. Section and key names must match those in ReadMapSettings.
void WriteMapSettings(const MapSettings& s, std::string_view path) {
    WriteSettingFormatted("Map", "Value", "%d", static_cast<std::int16_t>(s.value), path);
    WriteSettingFormatted("Map", "Palette", "%d", static_cast<std::int16_t>(s.palette), path);
    WriteSettingFormatted("Map", "Scale", "%d", static_cast<std::int16_t>(s.scale), path);
    WriteSettingFormatted("Map", "AutoLimits", "%d", static_cast<std::int16_t>(s.autoLimits), path);
    // Keeps eight significant digits: a limit of 0.123456789 is stored as 0.12345679.
    WriteSettingFormatted("Map", "Low", "%.8G", s.low, path);
    WriteSettingFormatted("Map", "High", "%.8G", s.high, path);
}

} // namespace quorbit
