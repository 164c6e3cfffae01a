// The sixteen curve styles of the plot (curve i is drawn in style i mod 16)
// and their keys in section "Graphics": "PenWidth" and "CurveColor[0]" to
// "CurveColor[15]", each "red,green,blue,line style,symbol".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorbit {

class SettingsRegistry;

constexpr int kCurveStyleCount = 16;

// Line styles of the pens: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 no line.
constexpr int kLineStyleCount = 6;

struct CurveStyle {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    // The stored line style: the file's number modulo 6 with the sign of the
    // number, so -1 ... -5 occur for negative numbers. They are kept as read,
    // so that saving writes back what was loaded; see DrawnLineStyle.
    std::int16_t lineStyle = 0;
    std::int16_t symbol = 0;
    friend bool operator==(const CurveStyle&, const CurveStyle&) = default;
};

// The style a pen is made with: a stored style outside 0..5 (a negative
// remainder) draws solid, as an unknown pen style does.
int DrawnLineStyle(const CurveStyle& style);

// The styles the program starts with, and those of keys that are missing or
// empty: black, solid, symbol number equal to the style's index.
CurveStyle DefaultCurveStyle(int index);

struct CurveStyleTable {
    CurveStyleTable();
    std::array<CurveStyle, kCurveStyleCount> styles;
};

// Reads "red,green,blue,line style,symbol" the way "%d,%d,%d,%d,%d" scans:
// each number after optional blanks, with an optional sign, the commas
// immediately after the numbers. Scanning stops at the first field that does
// not convert; that field and the ones after it keep the defaults of the
// style's index (black, solid, symbol = index). The colours keep their low
// 8 bits, the line style is taken modulo 6, the symbol to 16 bits.
CurveStyle ParseCurveStyle(std::string_view text, int index);

// "PenWidth" (default 1) into penWidth and every "CurveColor[i]" into the
// table; an empty or missing entry gives the default style of its index.
void LoadCurveStyles(CurveStyleTable& table, std::int16_t& penWidth, std::string_view path);
// Writes "PenWidth" with "%d" and every style as "%d,%d,%d,%d,%d".
void SaveCurveStyles(const CurveStyleTable& table, std::int16_t penWidth, std::string_view path);

// Joins the curve styles to the load-all and save-all lists at their place.
// The table and the pen width must outlive the registry's use.
void JoinCurveStyles(SettingsRegistry& registry, CurveStyleTable& table, std::int16_t& penWidth);

} // namespace quorbit
