// A family of curves as a colour map: each curve is one row at its level
// (the Sweep 2 current it was measured at), x runs along the row, and the
// colour of a cell is the curve's y there, its slope dy/dx, or |y|.
//
// Curves rarely share one x grid exactly (the measured currents differ from
// curve to curve), so every row is resampled onto one grid of columns
// spanning all curves, by linear interpolation between the curve's own
// points and never beyond its first or last point: a cell outside the curve
// stays blank. A curve swept forth and back gives its way there, up to the
// point where x turns. The model keeps the cells and their colours; an
// update recomputes only the rows whose curve changed, and recolours every
// row only when the colour limits or the scale moved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "plot/map_colours.h"

namespace quorbit {

enum class MapValue : std::uint8_t { Y = 0, DyDx = 1, AbsY = 2 };
enum class MapScale : std::uint8_t { Linear = 0, Logarithmic = 1 };

struct MapSettings {
    MapValue value = MapValue::Y;
    MapPalette palette = MapPalette::Viridis;
    // Logarithmic colours the magnitude |value| by decades.
    MapScale scale = MapScale::Linear;
    bool autoLimits = true;
    // The fixed limits, in the value's unit, used while autoLimits is off.
    double low = 0.0;
    double high = 1.0;
    friend bool operator==(const MapSettings&, const MapSettings&) = default;
};

// Where the levels of the rows came from.
enum class LevelSource : std::uint8_t {
    Recorded, // the Sweep 2 current the family recorded with each curve, amperes
    Names,    // the current in each curve's name, as "V_1(+1.500 mA)"
    Index,    // none of them: the curve's number
};

struct CurveLevels {
    std::vector<double> level; // per curve of the set
    LevelSource source = LevelSource::Index;
};

// The levels of the set's curves: the recorded currents when any curve has
// one (not 0); else the value in parentheses in every curve's name, with its
// unit's SI prefix, when every name has one; else 0, 1, 2 ...
CurveLevels FindCurveLevels(const CurveSet& set);

// The number in the last parentheses of a name, scaled by the SI prefix of
// the unit after it: "V_3(-20.00 uA)" gives -2e-5. False when there is none.
bool LevelFromName(std::string_view name, double& value);

// The most columns and rows a map is resampled to.
constexpr int kMapMaxCells = 4096;

class MapModel {
public:
    // Builds or brings up to date the map of `values` (the picture, or its
    // derivative for MapValue::DyDx), whose curve i lies at levels.level[i].
    void Update(const CurveSet& values, const CurveLevels& levels, const MapSettings& settings);

    int Rows() const { return static_cast<int>(rows_.size()); }
    int Columns() const { return columns_; }
    bool Empty() const { return rows_.empty(); }
    // Rows in the order they are drawn: highest level first.
    double RowLevel(int row) const { return rows_[static_cast<std::size_t>(row)].level; }
    std::uint16_t RowCurve(int row) const { return rows_[static_cast<std::size_t>(row)].curve; }
    // The x of column j's centre.
    double ColumnX(int column) const { return xFirst_ + xStep_ * column; }
    double XFirst() const { return xFirst_; }
    double XStep() const { return xStep_; } // 0 with one column
    // The value of a cell; NaN when it is blank.
    float Cell(int row, int column) const {
        return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
    }
    // The colours, row 0 (highest level) at the top.
    platform::ImageView Image() const { return {colours_.data(), columns_, Rows(), columns_}; }
    std::uint32_t ColourOf(float value) const;
    // Colours every cell again, as after a change of the limits or the
    // palette: the whole drawing of the map's image.
    void RecolourAll();

    // The colour limits in force, in the value's unit (for the logarithmic
    // scale: the magnitudes at the two ends).
    double Low() const { return low_; }
    double High() const { return high_; }
    const MapSettings& Settings() const { return settings_; }
    LevelSource Levels() const { return levelSource_; }

    // What the last update did: the rows whose cells were computed again,
    // and the rows whose colours were (all of them after a change of limits).
    int RowsResampled() const { return resampled_; }
    int RowsRecoloured() const { return recoloured_; }

    // Points whose x or y is NaN or infinite, drawn blank, and the curves
    // that hold them.
    std::uint32_t BadPoints() const { return badPoints_; }
    const std::vector<std::uint16_t>& BadCurves() const { return badCurves_; }
    // One line for the window's status bar: the size of the map, where the
    // levels came from, the bad points, a flat map, limits that were refused.
    std::string StatusText() const;

private:
    struct Row {
        double level = 0;
        std::uint16_t curve = 0;
        std::uint64_t signature = 0; // of the curve's points
        float min = 0, max = 0;      // finite cell values in the colour domain
        bool hasValues = false;
        std::uint32_t bad = 0;
        // The way there, sorted by x, bad x left out.
        std::vector<CurvePoint> run;
        double runMin = 0, runMax = 0;
        std::vector<float> cells; // one per column, NaN blank
        int oldIndex = -1;        // where the row was before this update
    };
    // The curve's way there into the row, and its count of bad points.
    static void BuildRun(Row& row, const Curve& curve);
    void ChooseLimits();
    void Recolour(int row, std::uint32_t* out);

    MapSettings settings_;
    std::vector<Row> rows_;
    int columns_ = 0;
    double xFirst_ = 0, xStep_ = 0;
    std::vector<std::uint32_t> colours_;
    std::vector<std::uint32_t> lut_; // index 0: blank
    double low_ = 0, high_ = 1;
    float lutLow_ = 0, lutScale_ = 0; // in the colour domain
    LevelSource levelSource_ = LevelSource::Index;
    std::uint32_t badPoints_ = 0;
    std::vector<std::uint16_t> badCurves_;
    bool flat_ = false;
    int rowsLeftOut_ = 0; // beyond kMapMaxCells rows
    bool limitsRefused_ = false;
    int resampled_ = 0, recoloured_ = 0;
};

// Colours n cells by the table (1025 entries, entry 0 for a blank cell):
// entry 1 + the cell's place between low and high in 1024 steps. The inner
// loop of every drawing of the map.
void ColourCells(const float* cells, std::uint32_t* out, std::size_t n, float low, float scale,
                 const std::uint32_t* table);

} // namespace quorbit
