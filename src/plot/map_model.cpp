/*
 * Turns a set of curves into a colour raster with one row per level and one column per step of x.
 * FindCurveLevels supplies the levels, and MapModel::Update then sorts the rows, cuts each curve
 * down to its first sweep, resamples it on a common x grid, chooses the colour limits and fills
 * the image through a look-up table. Update compares its input with the rows, grid, settings and
 * image of the previous call, so unchanged rows are carried over. ColourOf and StatusText read the
 * state that the last Update left.
 */
#include "plot/map_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "plot/axis_scaling.h"
#include "shell/unit_prefix.h"

namespace quorbit {

namespace {

constexpr int kLutSteps = 1024;
// NaN marks a cell without a value; EntryOf sends it to table entry 0, which holds the blank
// colour.
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

bool Finite(float v) {
    return std::isfinite(v);
}

// A Fletcher sum over the points in use, two 64-bit words of them at a
// step: a curve that changed, or grew by a point, gets another signature,
// and the sum costs little more than reading the points.
std::uint64_t Signature(const Curve& curve) {
    // Starting from the count puts the length into the sum, and b, which adds up the running
    // totals, makes the order of the points matter. The points are compared as raw bits, so 0.0
    // and -0.0 count as different.
    std::uint64_t a = curve.count, b = 0;
    for (std::uint16_t i = 0; curve.points && i < curve.count; ++i) {
        std::uint64_t word;
        static_assert(sizeof word == sizeof(CurvePoint));
        std::memcpy(&word, &curve.points[i], sizeof word);
        a += word;
        b += a;
    }
    // The multiplier is odd, so the product maps different values of b to different words before
    // the two sums are folded into one.
    return a ^ (b * 0x9E3779B97F4A7C15ull);
}

} // namespace

// Reads the level from the last pair of parentheses in a name: "IV (+1.500 mA)" gives 1.5 times
// the factor of "mA". Returns false without touching value when there is no pair, no number at its
// start, or a number that is not finite.
bool LevelFromName(std::string_view name, double& value) {
    const std::size_t open = name.rfind('(');
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = name.find(')', open);
    if (close == std::string_view::npos)
        return false;
    const std::string inside(name.substr(open + 1, close - open - 1));
    char* end = nullptr;
    const double number = std::strtod(inside.c_str(), &end);
    // strtod leaves end at the start when it finds no number, and it accepts "inf" and "nan",
    // hence the second test.
    if (end == inside.c_str() || !std::isfinite(number))
        return false;
    std::string unit(end);
    while (!unit.empty() && unit.back() == ' ')
        unit.pop_back();
    // "+1.500 mA": the blank before the unit is the separator, not a prefix.
    if (!unit.empty() && unit.front() == ' ')
        unit.erase(0, 1);
    // A unit of one character, such as "A", has no room for a prefix and counts as factor 1, as
    // does a missing unit.
    const float factor = unit.size() > 1 ? ParseUnitPrefix(unit) : 1.0f;
    value = number * static_cast<double>(factor);
    return true;
}

// Tries three sources in turn, and one source serves the whole set. A single finite parameter
// other than 0 makes all levels recorded ones, so a curve with parameter 0 then sits at level 0.
// One name that does not parse rejects the names for all curves, and the index loop overwrites
// what was already filled in. An empty set ends as Index with no levels.
CurveLevels FindCurveLevels(const CurveSet& set) {
    CurveLevels out;
    out.level.resize(set.count);
    bool recorded = false;
    for (std::uint16_t i = 0; i < set.count; ++i)
        recorded = recorded || (set.curves[i].parameter != 0.0f && Finite(set.curves[i].parameter));
    if (recorded) {
        for (std::uint16_t i = 0; i < set.count; ++i)
            out.level[i] = set.curves[i].parameter;
        out.source = LevelSource::Recorded;
        return out;
    }
    bool named = set.count > 0;
    for (std::uint16_t i = 0; i < set.count && named; ++i)
        named = LevelFromName(set.curves[i].name.view(), out.level[i]);
    if (named) {
        out.source = LevelSource::Names;
        return out;
    }
    for (std::uint16_t i = 0; i < set.count; ++i)
        out.level[i] = i;
    out.source = LevelSource::Index;
    return out;
}

namespace {

// The entry of one cell, branch-free so that the compiler keeps a block of
// them in vector registers: NaN fails both comparisons and is sent to entry
// 0 at the end.
inline std::int32_t EntryOf(float v, float low, float scale) {
    // With low 0 and scale 1024, v = 0.5 gives t = 512 and entry 513; v = 1 gives 1024, is clamped
    // to 1023 and takes the last entry, 1024. The clamping has to come before the cast, since
    // converting NaN or an out-of-range float to an integer is undefined. Minus infinity ends in
    // entry 1, the low end.
    float t = (v - low) * scale;
    t = t > 0.0f ? t : 0.0f;
    t = t < static_cast<float>(kLutSteps - 1) ? t : static_cast<float>(kLutSteps - 1);
    return v == v ? static_cast<std::int32_t>(t) + 1 : 0;
}

} // namespace

// The table must hold kLutSteps + 1 entries, blank first, and out must have room for n colours.
void ColourCells(const float* cells, std::uint32_t* out, std::size_t n, float low, float scale,
                 const std::uint32_t* table) {
    // In blocks of a fixed size, which the vectoriser takes at any level of
    // optimisation: first the entries, then the look-ups, which cannot be.
    constexpr std::size_t kBlock = 256;
    std::int32_t entry[kBlock];
    std::size_t start = 0;
    for (; start + kBlock <= n; start += kBlock) {
        for (std::size_t i = 0; i < kBlock; ++i)
            entry[i] = EntryOf(cells[start + i], low, scale);
        for (std::size_t i = 0; i < kBlock; ++i)
            out[start + i] = table[entry[i]];
    }
    // The remainder of fewer than 256 cells, which is the whole job when ColourOf passes a single
    // value.
    for (; start < n; ++start)
        out[start] = table[EntryOf(cells[start], low, scale)];
}

// Keeps the way from the first point to the turning point and drops the way back: x = 0, 1, 2, 1,
// 0 leaves 0, 1, 2. The count of bad points still covers the whole curve. A point with a finite x
// but a bad y stays in the run, so that it blanks its cells instead of being bridged.
void MapModel::BuildRun(Row& r, const Curve& c) {
    r.bad = 0;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    std::uint16_t loAt = 0, hiAt = 0;
    float first = kNoValue;
    for (std::uint16_t k = 0; k < c.count; ++k) {
        const CurvePoint& p = c.points[k];
        if (!Finite(p.x) || !Finite(p.y))
            ++r.bad;
        if (!Finite(p.x))
            continue;
        if (!Finite(first))
            first = p.x;
        // The strict comparisons keep the first point at each extreme, so a sweep that dwells at
        // its turning point ends on arrival there.
        if (p.x < lo) {
            lo = p.x;
            loAt = k;
        }
        if (p.x > hi) {
            hi = p.x;
            hiAt = k;
        }
    }
    r.run.clear();
    // Without a finite x the run stays empty and runMin and runMax are not set; users of the row
    // test the run first.
    if (!Finite(first))
        return;
    // The turning point is the extreme farther from the start; on a tie the maximum wins. A
    // falling sweep 5, 3, 1 runs to its minimum and is put in rising order below.
    const bool rising = hi - first >= first - lo;
    const std::uint16_t end = static_cast<std::uint16_t>((rising ? hiAt : loAt) + 1);
    for (std::uint16_t k = 0; k < end; ++k)
        if (Finite(c.points[k].x))
            r.run.push_back(c.points[k]);
    // Sweeps are sorted already, or nearly (noise on a measured current).
    if (!std::is_sorted(r.run.begin(), r.run.end(),
                        [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; }))
        std::stable_sort(r.run.begin(), r.run.end(),
                         [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    r.runMin = r.run.front().x;
    r.runMax = r.run.back().x;
}

// Brings the raster up to date with as little work as the changes allow. The old rows, grid,
// settings and image are all read here before they are replaced, so the order of the steps
// matters.
void MapModel::Update(const CurveSet& values, const CurveLevels& levels,
                      const MapSettings& settings) {
    resampled_ = 0;
    recoloured_ = 0;
    levelSource_ = levels.source;

    // The rows: every curve with a point and a finite level, highest level
    // first; of curves at the same level (a family stepped back again) the
    // first measured.
    std::vector<Row> rows;
    for (std::uint16_t i = 0; i < values.count; ++i) {
        // A NaN level must not reach the sort below, whose comparison would no longer be a valid
        // ordering.
        if (values.curves[i].count == 0 || i >= levels.level.size() ||
            !std::isfinite(levels.level[i]))
            continue;
        Row r;
        r.level = levels.level[i];
        r.curve = i;
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.level > b.level; });
    // std::unique keeps the first of equal neighbours, and the stable sort left those in curve
    // order, so the lowest curve number stays.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const Row& a, const Row& b) { return a.level == b.level; }),
               rows.end());

    // The rows as the last update left them, by curve: an unchanged curve
    // keeps its way there, and on the same grid its cells.
    std::vector<int> oldRow(values.count, -1);
    for (std::size_t j = 0; j < rows_.size(); ++j)
        if (rows_[j].curve < values.count)
            oldRow[rows_[j].curve] = static_cast<int>(j);
    std::vector<bool> kept(rows.size(), false);

    // Each row's way there, sorted by x.
    badPoints_ = 0;
    badCurves_.clear();
    std::size_t longest = 0;
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -xMin;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        const Curve& c = values.curves[r.curve];
        r.signature = Signature(c);
        const int j = oldRow[r.curve];
        // The old row may be emptied by the moves because rows_ is replaced further down and a
        // curve has at most one row in it. Whether the moved cells can be used is settled later,
        // once the new grid is known.
        if (j >= 0 && rows_[static_cast<std::size_t>(j)].level == r.level &&
            rows_[static_cast<std::size_t>(j)].signature == r.signature) {
            Row& old = rows_[static_cast<std::size_t>(j)];
            r.run = std::move(old.run);
            r.runMin = old.runMin;
            r.runMax = old.runMax;
            r.bad = old.bad;
            r.cells = std::move(old.cells);
            r.oldIndex = j;
            r.min = old.min;
            r.max = old.max;
            r.hasValues = old.hasValues;
            kept[i] = true;
        } else {
            BuildRun(r, c);
        }
        if (!r.run.empty()) {
            xMin = std::min(xMin, r.runMin);
            xMax = std::max(xMax, r.runMax);
            longest = std::max(longest, r.run.size());
        }
        if (r.bad > 0) {
            badPoints_ += r.bad;
            badCurves_.push_back(r.curve);
        }
    }
    // They were collected in order of level; the status text lists them by curve number.
    std::sort(badCurves_.begin(), badCurves_.end());
    rowsLeftOut_ = 0;
    if (rows.size() > static_cast<std::size_t>(kMapMaxCells)) {
        // The rows run from the highest level down, so cutting the tail drops the lowest levels.
        rowsLeftOut_ = static_cast<int>(rows.size()) - kMapMaxCells;
        rows.resize(static_cast<std::size_t>(kMapMaxCells));
    }

    // The longest run sets the number of columns, up to kMapMaxCells. Runs from x = 0 to 10 with
    // at most 11 points give 11 columns of step 1. If all x are equal one column is left, and
    // curves of one point at different x still get two, which keeps the divisor above 0.
    int columns = static_cast<int>(std::min<std::size_t>(longest, kMapMaxCells));
    double step = 0;
    if (columns == 0 || !(xMax > xMin)) {
        columns = columns == 0 ? 0 : 1;
    } else {
        columns = std::max(columns, 2);
        step = (xMax - xMin) / (columns - 1);
    }
    const double first = columns > 0 ? xMin : 0.0;

    // On the same grid a kept row keeps its cells and colours: a live
    // refresh computes only the rows that grew.
    const bool sameGrid = columns == columns_ && first == xFirst_ && step == xStep_ &&
                          settings.value == settings_.value;
    const bool scaleChanged = settings.scale != settings_.scale;
    std::vector<bool> fresh(rows.size(), true);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fresh[i] = !sameGrid || !kept[i];
        if (fresh[i])
            rows[i].oldIndex = -1;
    }
    columns_ = columns;
    xFirst_ = first;
    xStep_ = step;
    // ChooseLimits reads settings_, so the new settings must be in place before it runs; the old
    // ones are kept for the palette comparison after it.
    const MapSettings before = settings_;
    settings_ = settings;
    rows_ = std::move(rows);

    const bool logarithmic = settings_.scale == MapScale::Logarithmic;
    // Both margins are fractions of a column: the smaller lets a column that rounding put just
    // past a run's end still count, the larger decides when a column lies on a point.
    const double tolerance = xStep_ * 1e-6;
    const double snap = xStep_ * 1e-3;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& r = rows_[i];
        // When just the scale changed, a kept row keeps its cells, which hold values and not
        // logarithms, and has its range taken anew.
        if (!fresh[i] && !scaleChanged)
            continue;
        if (fresh[i]) {
            ++resampled_;
            r.cells.assign(static_cast<std::size_t>(columns_), kNoValue);
            std::size_t k = 0;
            for (int j = 0; j < columns_; ++j) {
                const double x = ColumnX(j);
                if (r.run.empty() || x < r.runMin - tolerance || x > r.runMax + tolerance)
                    continue;
                // k moves forward only, as the columns rise in x, so a row costs one pass over its
                // run. Of several points at the same x the last is used.
                while (k + 1 < r.run.size() && r.run[k + 1].x <= x)
                    ++k;
                const CurvePoint& a = r.run[k];
                float v;
                // A column on a point of the curve (to within float rounding
                // of its x) takes that point's value as it is.
                if (k + 1 >= r.run.size() || a.x >= x - snap) {
                    v = a.y;
                } else if (r.run[k + 1].x <= x + snap) {
                    v = r.run[k + 1].y;
                } else {
                    const CurvePoint& b = r.run[k + 1];
                    // Between (2, 10) and (4, 20) a column at 2.5 has f = 0.25 and gets 12.5. The
                    // divisor is above 0, because a lies below the column and b above it by more
                    // than snap.
                    const double f = (x - a.x) / (static_cast<double>(b.x) - a.x);
                    v = static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * f);
                }
                // A NaN or infinite y at either neighbour usually ends here, so the gap around a
                // bad point stays blank.
                if (!Finite(v))
                    continue;
                r.cells[static_cast<std::size_t>(j)] =
                    settings_.value == MapValue::AbsY ? std::fabs(v) : v;
            }
        }
        // The range of the row in the colour domain, for the automatic limits.
        r.hasValues = false;
        for (float v : r.cells) {
            if (!Finite(v))
                continue;
            if (logarithmic) {
                // A zero would pull the automatic low limit down to minus infinity.
                if (v == 0.0f)
                    continue;
                v = std::log10(std::fabs(v));
            }
            if (!r.hasValues) {
                r.min = r.max = v;
                r.hasValues = true;
            } else {
                r.min = std::min(r.min, v);
                r.max = std::max(r.max, v);
            }
        }
    }

    const double oldLow = low_, oldHigh = high_;
    ChooseLimits();
    // Each colour depends on the limits, so a new extreme in a single row recolours the whole map.
    const bool recolourAll = scaleChanged || oldLow != low_ || oldHigh != high_ ||
                             settings_.palette != before.palette || lut_.empty();
    if (recolourAll) {
        lut_.resize(kLutSteps + 1);
        lut_[0] = kMapBlank;
        // Step i is stored at i + 1, behind the blank entry, and takes the colour at its middle:
        // the first at t = 0.5 / 1024.
        for (int i = 0; i < kLutSteps; ++i)
            lut_[static_cast<std::size_t>(i) + 1] =
                PaletteColour(settings_.palette, (i + 0.5) / kLutSteps);
    }
    if (recolourAll) {
        RecolourAll();
        return;
    }
    // The image: each row's colours in its place, highest level at the top;
    // a row that did not change moves its colours from where it was.
    const std::size_t n = static_cast<std::size_t>(columns_);
    // Rows can change places when one is added or dropped, so the image is built apart; copying
    // inside colours_ could overwrite a row still to be moved. The old offsets hold because a row
    // that is not fresh implies the same number of columns.
    std::vector<std::uint32_t> image(rows_.size() * n);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        std::uint32_t* to = image.data() + i * n;
        const int from = rows_[i].oldIndex;
        if (fresh[i] || from < 0) {
            Recolour(static_cast<int>(i), to);
        } else {
            std::memcpy(to, colours_.data() + static_cast<std::size_t>(from) * n,
                        n * sizeof(std::uint32_t));
        }
    }
    colours_ = std::move(image);
}

// Works in the colour domain, log10 of the magnitude on a logarithmic scale, and converts back to
// data units for low_ and high_ at the end. Fixed limits that form no range fall through to the
// automatic ones.
void MapModel::ChooseLimits() {
    flat_ = false;
    limitsRefused_ = false;
    const bool logarithmic = settings_.scale == MapScale::Logarithmic;
    double lo = 0, hi = 0;
    bool fixed = !settings_.autoLimits;
    if (fixed) {
        lo = settings_.low;
        hi = settings_.high;
        if (logarithmic) {
            // Fixed limits of -1e-3 and 1e-6 become the magnitudes 1e-6 to 1e-3, that is -6 to -3.
            // On a linear scale reversed limits are refused, not swapped.
            lo = std::fabs(lo);
            hi = std::fabs(hi);
            if (lo > hi)
                std::swap(lo, hi);
        }
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || (logarithmic && lo <= 0)) {
            limitsRefused_ = true;
            fixed = false;
        } else if (logarithmic) {
            lo = std::log10(lo);
            hi = std::log10(hi);
        }
    }
    if (!fixed) {
        bool any = false;
        for (const Row& r : rows_) {
            if (!r.hasValues)
                continue;
            lo = any ? std::min<double>(lo, r.min) : r.min;
            hi = any ? std::max<double>(hi, r.max) : r.max;
            any = true;
        }
        if (!any) {
            lo = logarithmic ? -1.0 : 0.0;
            hi = logarithmic ? 0.0 : 1.0;
        } else if (!(hi > lo)) {
            // A flat map: the one value in the middle of a bar of sensible width.
            flat_ = true;
            // If all values are 4 the limits become 2 and 6; if all are 0, -1 and 1. On a
            // logarithmic scale 100 gets a decade each way, 10 to 1000.
            const double d = logarithmic ? 1.0 : (lo != 0.0 ? std::fabs(lo) * 0.5 : 1.0);
            lo -= d;
            hi += d;
        }
        if (settings_.palette == MapPalette::Diverging && !logarithmic) {
            // White at zero: the scale is symmetric about it.
            const double m = std::max(std::fabs(lo), std::fabs(hi));
            lo = -m;
            hi = m;
        }
    }
    lutLow_ = static_cast<float>(lo);
    lutScale_ = static_cast<float>(kLutSteps / (hi - lo));
    // A range too narrow for a float scale gets scale 0, which puts all values on the lowest
    // colour.
    if (!std::isfinite(lutScale_))
        lutScale_ = 0.0f;
    low_ = logarithmic ? std::pow(10.0, lo) : lo;
    high_ = logarithmic ? std::pow(10.0, hi) : hi;
}

void MapModel::RecolourAll() {
    const std::size_t n = static_cast<std::size_t>(columns_);
    colours_.resize(rows_.size() * n);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        Recolour(static_cast<int>(i), colours_.data() + i * n);
}

// Writes one colour per cell of the row, so out needs room for columns_ entries.
void MapModel::Recolour(int index, std::uint32_t* out) {
    ++recoloured_;
    const Row& row = rows_[static_cast<std::size_t>(index)];
    const std::size_t n = row.cells.size();
    if (settings_.scale == MapScale::Logarithmic) {
        // Zero has no logarithm: it takes the low end, as any magnitude
        // below the limits does.
        std::vector<float> logs(n);
        // NaN passes through fabs and log10 unchanged, so blank cells stay blank.
        for (std::size_t j = 0; j < n; ++j)
            logs[j] = row.cells[j] == 0.0f ? -std::numeric_limits<float>::infinity()
                                           : std::log10(std::fabs(row.cells[j]));
        ColourCells(logs.data(), out, n, lutLow_, lutScale_, lut_.data());
    } else {
        ColourCells(row.cells.data(), out, n, lutLow_, lutScale_, lut_.data());
    }
}

// Gives a value the colour its cell would have, by the same table and limits. The value is in data
// units, not a logarithm; before the first Update the table is empty and the answer is blank.
std::uint32_t MapModel::ColourOf(float value) const {
    if (lut_.empty())
        return kMapBlank;
    float v = value;
    if (settings_.scale == MapScale::Logarithmic)
        v = v == 0.0f ? -std::numeric_limits<float>::infinity() : std::log10(std::fabs(v));
    std::uint32_t out = kMapBlank;
    ColourCells(&v, &out, 1, lutLow_, lutScale_, lut_.data());
    return out;
}

std::string MapModel::StatusText() const {
    if (rows_.empty())
        return "No curve with points: nothing to map";
    std::string s;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d row%s x %d column%s", Rows(), Rows() == 1 ? "" : "s",
                  columns_, columns_ == 1 ? "" : "s");
    s = buf;
    switch (levelSource_) {
    case LevelSource::Recorded:
        s += "; rows at the recorded Sweep 2 currents";
        break;
    case LevelSource::Names:
        s += "; rows at the currents in the curve names";
        break;
    case LevelSource::Index:
        s += "; rows at the curve numbers (no level recorded)";
        break;
    }
    if (rowsLeftOut_ > 0)
        s += "; the " + std::to_string(rowsLeftOut_) + " lowest levels left out";
    if (Rows() == 1)
        s += "; one curve only";
    if (columns_ == 1)
        s += "; curves of one point";
    if (flat_)
        s += "; all values are equal";
    if (limitsRefused_)
        s += settings_.scale == MapScale::Logarithmic
                 ? "; the fixed limits are not a range of magnitudes above 0, automatic limits used"
                 : "; the fixed limits are not a range, automatic limits used";
    if (badPoints_ > 0) {
        std::snprintf(buf, sizeof buf, "; %u point%s NaN or infinite (blank) in curve%s ",
                      badPoints_, badPoints_ == 1 ? "" : "s", badCurves_.size() == 1 ? "" : "s");
        s += buf;
        for (std::size_t i = 0; i < badCurves_.size(); ++i) {
            // Eight curve numbers are listed at most, then an ellipsis, which keeps the line short
            // for a large set.
            if (i == 8) {
                s += " ...";
                break;
            }
            s += (i ? ", " : "") + std::to_string(badCurves_[i]);
        }
    }
    return s;
}

} // namespace quorbit
