// The plot's legend: one line per curve, a short stroke in the curve's pen
// with its symbol and the curve's name, in a framed white box inside the
// plot frame. Of the four corners of the frame the box takes the one where
// it covers the fewest points, so it hides as little of the data as it can.
#pragma once

#include <functional>
#include <string>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "plot/curve_drawing.h"

namespace quorbit {

// The text of curve i's line: its name, or "Curve %u" for a curve without.
std::string LegendText(const CurveSet& set, std::uint16_t curve);

// The corner box of the frame, of the given size, that covers the fewest
// points of the set (upper right, upper left, lower right, lower left on a
// tie, in that order), inset by `gap` pixels from the frame.
platform::Rect PlaceLegend(const CurveSet& set, const CurveMapping& mapping,
                           const platform::Rect& frame, platform::Extent box, int gap);

// Draws the legend with the selected font (text `textHeight` pixels high);
// `strokeOf` gives each curve's stroke as the plot draws it. As many lines
// as the frame has room for; a last line "... (%u more)" stands for the
// rest. Curves without points are left out. Nothing when the frame is too
// small for one line.
void DrawLegend(platform::Canvas& canvas, const CurveSet& set, const CurveMapping& mapping,
                const platform::Rect& frame, int textHeight,
                const std::function<CurveStroke(std::uint16_t)>& strokeOf);

} // namespace quorbit
