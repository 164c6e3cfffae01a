// Cleaning a measured curve in place: a moving average of y, the removal of
// single-point spikes, and the thinning of points that lie on a nearly
// straight continuation of their neighbours.
#pragma once

#include <cstdint>
#include <string>

#include "curves/curve_store.h"

namespace quorbit {

// Replaces every y by the mean of the 2N + 1 values around it, the first
// and last values standing in for the points beyond the ends (so every mean
// divides by 2N + 1). x is not touched; N = 0 leaves the curve as it is.
// Within the dialog's range (N <= 128) the sums are single precision, point
// by point as the average is defined; a larger N, which only a hand-edited
// settings file can give, uses running sums in double precision so the time
// stays linear in the number of points. 1, or -1 when the working memory was
// refused (the curve is unchanged).
int SmoothCurve(Curve& curve, std::uint16_t n);

// The value that replaces a spike at x between its neighbours (x0, y0) and
// (x1, y1): the straight line through them at x, or their mean when they
// share their x. Where x lies outside [x0, x1] (the turning point of a sweep
// that goes forth and back) the line is held to the neighbours' range, so
// the spike is always cut to a value between them.
float FilterReplacement(float x, float x0, float y0, float x1, float y1);

// Cuts single-point spikes: an inner point that differs by more than
// `critical` both from the previous point (as it was before filtering) and
// from the next one gets FilterReplacement of those two. Curves of fewer
// than three points, the end points and all x values stay as they are.
void FilterCurve(Curve& curve, float critical);

// Removes, pass after pass until a pass removes nothing, every inner point
// that duplicates a neighbour or at which the curve turns by less than
// `criticalAngle` degrees, comparing points in coordinates normalised by the
// curve's x and y spans (a zero span counts as 1). Within one pass a point
// after an angle removal is kept untested and all tests see the curve as it
// was at the start of the pass. The end points always stay. Returns the new
// number of points, or -1 when the working memory was refused (the curve is
// unchanged). Linear in the number of points per pass, and later passes
// only look at the points next to an earlier removal.
int SkipExtraPoints(Curve& curve, float criticalAngle);

// "Before: %d , After: %d , %ld%% skiped"; a curve without points reports
// 0 per cent.
std::string SkipReportText(int before, int after);

} // namespace quorbit
