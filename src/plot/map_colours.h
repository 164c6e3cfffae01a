// The colour scales of the map view: viridis, the perceptually uniform
// scale that reads in grey and to colour-blind eyes, for any value, and a
// diverging blue-white-red scale for signed values, white at the middle.
#pragma once

#include <cstdint>

namespace quorbit {

enum class MapPalette : std::uint8_t { Viridis = 0, Diverging = 1 };

// A map cell without a value (beyond a curve's ends, or a point that is NaN
// or infinite) shows the background: white. Colours are 0xFFRRGGBB words.
constexpr std::uint32_t kMapBlank = 0xFFFFFFFFu;

// The colour at t from 0 (low end) to 1 (high end), clamped, interpolated
// between the entries of the published table.
std::uint32_t PaletteColour(MapPalette palette, double t);

} // namespace quorbit
