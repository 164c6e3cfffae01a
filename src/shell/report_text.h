#pragma once

#include <string_view>

#include "platform/canvas.h"

namespace quorbit {

// Draws a long text (the board report) word-wrapped into the rectangle in a
// small thin font of the given colour, '&' printed as itself, unclipped.
// Returns 0, or -2 when the font cannot be made.
int DrawReportText(platform::Canvas& canvas, const platform::Rect& client, std::string_view text,
                   platform::Colour colour);
// The same at the screen's normal text size: characters `emPixels` high in
// the normal weight (the small thin font when emPixels is 0 or less).
int DrawReportText(platform::Canvas& canvas, const platform::Rect& client, std::string_view text,
                   platform::Colour colour, int emPixels);

} // namespace quorbit
