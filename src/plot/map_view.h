// The map as it is drawn, on a window, a printer page or into a file: the
// cells inside a frame with the plot's ticks, grid labels and unit
// captions, and beside it the colour bar, labelled with the value's unit
// and SI prefix by the same rules as the axes. Also what lies under a
// pixel (the crosshair's reading and the click that picks a curve) and the
// map's settings in the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"
#include "math/math_settings.h"
#include "platform/canvas.h"
#include "plot/axis_drawing.h"
#include "plot/map_model.h"
#include "settings/program_options.h"
#include "shell/ui.h"

namespace quorbit {

// The units the map is labelled with.
struct MapUnits {
    std::string x;     // Sweep 1, the curves' x
    std::string y;     // the levels: "A", or empty for curve numbers
    std::string value; // the coloured value
};

// Where the last drawing put the map: the frame of the cells and its axis
// ranges, and the colour bar.
struct MapGeometry {
    PlotFrame frame;
    AxisRange x;
    AxisRange y;
    platform::Rect bar;
    bool drawn = false;
};

// One label of the colour bar: its value and text.
struct MapBarTick {
    double value = 0;
    std::string text;
};
struct MapBarLabels {
    std::vector<MapBarTick> ticks;
    std::string caption; // "(mV)", "( V)" as an axis writes it
};
// The colour bar's labels for limits low..high: on the linear scale at the
// multiples of a step of 1, 2 or 5 times a power of ten that makes about
// five intervals, on the logarithmic scale at the decades; all written with
// the one prefix and in the caption an axis with these ends would take.
MapBarLabels ColourBarLabels(double low, double high, MapScale scale, std::string_view unit);

// Draws the map into `area` of the canvas on white: axes with the Axes
// Options' fonts, ticks and grid counts, the cells, the colour bar. An
// empty model draws only the white area.
MapGeometry DrawMap(platform::Canvas& canvas, const platform::Rect& area, const MapModel& model,
                    const MapUnits& units, const AxesOptions& axes);

// The map drawn over the whole canvas of an exported file or a page, with a
// border of a fortieth of its height so that no label reaches the edge.
MapGeometry DrawMapWithBorder(platform::Canvas& canvas, const MapModel& model,
                              const MapUnits& units, const AxesOptions& axes);

// What lies under a pixel of the last drawing.
struct MapHit {
    bool inside = false; // within the frame
    double x = 0;        // at the pixel, in the axes' units
    double y = 0;
    int row = -1; // -1 outside the cells
    int column = -1;
    std::uint16_t curve = 0; // the row's curve
    float value = 0;         // NaN for a blank cell
};
MapHit HitTestMap(const MapGeometry& geometry, const MapModel& model, platform::Point at);

// "x = 1.250 mA   y = 20.00 uA   dV/dI = 31.2  (curve 7)" for the status line.
std::string MapReading(const MapHit& hit, const MapUnits& units);

// Everything the map of a picture needs, made from it: the levels, the
// derivative set for MapValue::DyDx (computed exactly as the derivative
// window dY/dX (X) does), and the units.
struct MapSource {
    CurveLevels levels;
    MapUnits units;
};
// Brings `model` up to date with `picture`; `derivative` is scratch space
// for the slopes.
MapSource UpdateMapModel(Ui& ui, const CurveSet& picture, const MathSettings& math,
                         const MapSettings& settings, CurveSet& derivative, MapModel& model);

// Section "Map" of the settings file: the value, scale, palette and limits.
MapSettings ReadMapSettings(std::string_view settingsPath);
void WriteMapSettings(const MapSettings& settings, std::string_view settingsPath);

// The Map window as the program's commands see it; the window system
// provides it (it follows the mouse), the program toggles and refreshes it.
class MapWindowPort {
public:
    virtual ~MapWindowPort() = default;
    // The Map command: closes the open window, or opens it.
    virtual void Toggle() = 0;
    virtual bool IsOpen() const = 0;
    // The picture changed, or the live plot shows new points: the map reads
    // them again (only the rows that changed are drawn anew).
    virtual void Refresh() = 0;
};

// The name of a value for menus and the status line: "y", "dy/dx", "|y|".
const char* MapValueName(MapValue value);

} // namespace quorbit
