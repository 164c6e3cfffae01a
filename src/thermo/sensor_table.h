// The sensor calibration: a table of (temperature, reading) pairs that turns
// the voltage across the thermometer, or its resistance, into kelvin by
// piecewise-linear interpolation.
//
// The calibration file is plain text, one point a line: first the
// temperature in kelvin, then the sensor's voltage in volts (or its
// resistance in ohms), separated by blanks:
//
//     ; diode DT-470, batch 12
//     # T[K]   V[volt]
//     300.0    0.5192
//     77.35    1.0233
//     4.2      1.6260
//
// Lines starting with ';' or '#' are comments; empty lines and lines of
// blanks are passed over, and so is any other line that does not start with
// two numbers (text after the two numbers is ignored). Lines are read up to
// 255 characters; the rest of a longer line is ignored. The table holds at
// most 256 points: a longer file keeps its first 256 points and the loader
// says so. The values of the second column should rise or fall
// monotonically along the file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "shell/ui.h"

namespace quorbit::thermo {

constexpr int kSensorTablePoints = 256;
// The longest line the reader looks at; the rest of a longer line is lost.
constexpr std::size_t kSensorLineLength = 255;

struct SensorTable {
    std::array<float, kSensorTablePoints> x{}; // volts or ohms: the file's second column
    std::array<float, kSensorTablePoints> t{}; // kelvin: the file's first column
    std::uint16_t count = 0;
};

// What reading a calibration text found, besides the points.
struct SensorFileReport {
    std::uint32_t dataLines = 0; // lines that held two numbers, kept or not
    std::uint32_t skipped = 0;   // lines that were neither comments, blank nor data
    bool truncated() const { return dataLines > kSensorTablePoints; }
};

// One line of a calibration file (without its line end): a point is added
// to the table when the line holds two finite numbers and the table has
// room. Comment, blank and other lines add nothing.
void ReadSensorLine(std::string_view line, SensorTable& table, SensorFileReport& report);
// A whole calibration text, split into lines as the file reader splits them.
// The table starts empty.
SensorFileReport ReadSensorText(std::string_view text, SensorTable& table);

// The same from an open file, read to its end.
SensorFileReport ReadSensorFile(std::FILE* file, SensorTable& table);

// True for the one file name that means "no calibration": "nul" in any case
// (the null device of the original system). An empty name is a file that
// cannot be opened, like any other.
bool IsNoCalibrationFile(std::string_view path);

// Reads the calibration file into the table and returns the number of
// points. A file that cannot be opened shows "Can not open temperature curve
// file" (caption "TermoInit Error") and leaves the table empty; a file of
// more than 256 points keeps the first 256 and says so. "nul" empties the
// table without a message; an empty name is a file that cannot be opened.
int LoadSensorTable(Ui& ui, SensorTable& table, std::string_view path);

// Finds x in the first segment of the table that contains it, ends included
// and in either direction, and gives its temperature by linear
// interpolation. 1 when found, 0 when x lies outside the table (a table of
// fewer than two points finds nothing). A segment whose two points share x
// gives the temperature of its first point.
int Interpolate(const float* x, const float* t, std::uint16_t count, float value, float& result);

} // namespace quorbit::thermo
