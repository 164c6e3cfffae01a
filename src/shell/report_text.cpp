#include "shell/report_text.h"

namespace quorbit {

int DrawReportText(platform::Canvas& canvas, const platform::Rect& client, std::string_view text,
                   platform::Colour colour) {
    namespace t = platform::text;
    if (!canvas.SelectFont(platform::Font{"MS Sans Serif", 8, 100}))
        return -2;
    canvas.SetTextColour(colour);
    canvas.DrawText(client, text, t::Left | t::Top | t::WordBreak | t::NoPrefix | t::NoClip);
    return 0;
}

} // namespace quorbit
