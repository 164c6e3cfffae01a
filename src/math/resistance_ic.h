// The normal-state resistance and the critical current of I-V curves (x the
// current, y the voltage), listed one line per curve.
#pragma once

#include <cstdint>
#include <string>

#include "curves/curve_store.h"

namespace quorbit {

struct ResistanceIc {
    double rn; // slope of the resistive branch, ohms for amperes and volts
    double ic; // the last current on the zero-voltage branch
};

// Ic: from the first point with y >= 0, the points stay on the zero-voltage
// branch while y differs from that first voltage by at most `criterion`; Ic
// is the current of the last of them. Rn: the slope between the ends when
// the sweep runs through zero, otherwise (a sweep out from zero and back,
// also one that ends exactly where it began) the slope of the first half. A
// curve without a point of y >= 0 has Ic 0; a slope whose current difference
// is 0 (a curve of fewer than 2 points, or of a single current) is 0.
ResistanceIc ComputeResistanceIc(const Curve& curve, float criterion);

// "%03d :  Rn = %08G   Ic = %08G\r\n" of the curve's index and values,
// with '.' as the decimal point whatever the locale.
std::string ResistanceIcLine(int index, const Curve& curve, float criterion);

// The lines of all curves in order.
std::string ResistanceIcListing(const CurveSet& picture, float criterion);

} // namespace quorbit
