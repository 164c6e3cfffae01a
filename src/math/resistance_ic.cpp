/*
 * Reads Ic and Rn off a curve's points and formats them as text. Ic comes from a walk along the
 * points in stored order, Rn from two points chosen by how the sweep runs.
 */
#include "math/resistance_ic.h"

#include <cmath>
#include <cstddef>

#include "settings/settings_file.h"

namespace quorbit {

namespace {

double Slope(float y1, float y0, double dx) {
    return dx != 0.0 ? (static_cast<double>(y1) - y0) / dx : 0.0;
}

} // namespace

ResistanceIc ComputeResistanceIc(const Curve& curve, float criterion) {
    ResistanceIc r{0.0, 0.0};
    const std::size_t c = curve.count;
    if (c == 0)
        return r;
    const CurvePoint* p = curve.points;

    std::size_t j = 0;
    // Negated so that a NaN y is skipped as well.
    while (j < c && !(p[j].y >= 0.0f))
        ++j;
    if (j < c) {
        const std::size_t first = j;
        const double v0 = p[first].y;
        // Measured from v0, not from the neighbour, so a slow drift also ends the branch: y = 0,
        // 0.4, 0.8 with criterion 0.5 stops at the third point, and Ic is the second's x.
        while (j < c && std::fabs(p[j].y - v0) <= criterion)
            ++j;
        r.ic = p[j > first ? j - 1 : first].x;
    }

    const double span = static_cast<double>(p[c - 1].x) - p[0].x;
    const std::size_t outer = std::fabs(p[c - 1].x) > std::fabs(p[0].x) ? c - 1 : 0;
    // Ends at -2 and 2 give a span of 4 >= 2, the whole sweep; ends at 0.1 and 0.2 give 0.1 < 0.2,
    // the first half.
    if (span != 0.0 && std::fabs(span) >= std::fabs(p[outer].x)) {
        // From one polarity through zero to the other: the whole sweep.
        r.rn = Slope(p[c - 1].y, p[0].y, span);
    } else {
        // Out from zero and back (a sweep that ends where it began has no
        // span at all): the way out.
        const std::size_t h = c / 2;
        r.rn = Slope(p[h].y, p[0].y, static_cast<double>(p[h].x) - p[0].x);
    }
    return r;
}

std::string ResistanceIcLine(int index, const Curve& curve, float criterion) {
    const ResistanceIc r = ComputeResistanceIc(curve, criterion);
    std::string line;
    std::string part;
    FormatSettingValue(part, "%03d :  Rn = ", static_cast<std::int32_t>(index));
    line += part;
    FormatSettingValue(part, "%08G   Ic = ", r.rn);
    line += part;
    FormatSettingValue(part, "%08G\r\n", r.ic);
    line += part;
    return line;
}

// Numbering starts at 0, so the first curve is listed as 000.
std::string ResistanceIcListing(const CurveSet& picture, float criterion) {
    std::string text;
    for (std::size_t i = 0; i < picture.count; ++i)
        text += ResistanceIcLine(static_cast<int>(i), picture.curves[i], criterion);
    return text;
}

} // namespace quorbit
