/*
 * Draws text in one of two fonts, chosen by whether emPixels is positive; the shorter overload
 * passes 0 and so gets the small thin one.
 */
#include "shell/report_text.h"

namespace quorbit {

int DrawReportText(platform::Canvas& canvas, const platform::Rect& client, std::string_view text,
                   platform::Colour colour) {
    return DrawReportText(canvas, client, text, colour, 0);
}

int DrawReportText(platform::Canvas& canvas, const platform::Rect& client, std::string_view text,
                   platform::Colour colour, int emPixels) {
    namespace t = platform::text;
    const platform::Font font = emPixels > 0 ? platform::Font{"MS Sans Serif", -emPixels, 400}
                                             : platform::Font{"MS Sans Serif", 8, 100};
    // The font is selected before anything else, so a failure leaves the text colour unset and
    // nothing drawn.
    if (!canvas.SelectFont(font))
        return -2;
    canvas.SetTextColour(colour);
    canvas.DrawText(client, text, t::Left | t::Top | t::WordBreak | t::NoPrefix | t::NoClip);
    return 0;
}

} // namespace quorbit
