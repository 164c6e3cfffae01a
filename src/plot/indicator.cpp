/*
 * Paints a value as a two-coloured bar over a text. SplitIndicator divides the client rectangle at
 * the value, and PaintIndicator lays down the background and the text before DrawPart combines
 * each part with them in Xor mode. The order matters: text drawn after the bar would not be
 * inverted by it.
 */
#include "plot/indicator.h"

#include <algorithm>
#include <utility>

namespace quorbit {

using platform::Canvas;
using platform::Colour;
using platform::Rect;

bool SetIndicatorFont(IndicatorState& state, std::optional<platform::Font> font, bool redraw) {
    state.font = std::move(font);
    return redraw;
}

IndicatorParts SplitIndicator(const Rect& client, std::uint16_t value, std::uint16_t minimum,
                              std::uint16_t maximum) {
    // Both parts start as the whole client rectangle, and the tests below cut them down.
    IndicatorParts parts{client, client};
    if (value < minimum)
        parts.bar.right = parts.bar.left;
    if (minimum <= value && value <= maximum) {
        if (maximum == minimum) {
            // No range to divide: the value sits at both ends, shown full.
            parts.rest.left = parts.rest.right;
        } else {
            // The product is formed in 64 bits, as a 16-bit range times a width can exceed an int.
            // For value 2048 in 0 to 4095 and a width of 200, 409600 / 4095 puts the split 100
            // pixels from the left.
            const std::int64_t x = client.left + static_cast<std::int64_t>(value - minimum) *
                                                     client.Width() / (maximum - minimum);
            parts.bar.right = static_cast<int>(x);
            parts.rest.left = static_cast<int>(x);
        }
    }
    if (value > maximum)
        parts.rest.left = parts.rest.right;
    return parts;
}

namespace {

void DrawPart(Canvas& canvas, const Rect& part, const Rect& client, std::uint32_t colour) {
    if (part.Width() <= 0 || part.Height() <= 0)
        return;
    const int middle = client.top + client.Height() / 2;
    // A pen as wide as the client is high makes the middle line cover the full height; the clip
    // then limits it to this part.
    canvas.SelectPen({platform::LineStyle::Solid, client.Height(), Colour::FromColorRef(colour)});
    canvas.SetClipRect(part);
    canvas.Line({client.left, middle}, {client.right, middle});
}

} // namespace

void PaintIndicator(Canvas& canvas, const Rect& client, const IndicatorState& state) {
    const Colour background = Colour::FromColorRef(state.backgroundColour);
    canvas.FillRect(client, background);
    if (state.font)
        canvas.SelectFont(*state.font);
    canvas.SetTextColour(Colour::FromColorRef(state.textColour));
    const std::string_view text =
        std::string_view(state.text).substr(0, std::min(state.text.size(), kIndicatorTextLimit));
    canvas.DrawText(client, text,
                    platform::text::Center | platform::text::VCenter | platform::text::NoPrefix |
                        platform::text::NoClip);

    const IndicatorParts parts = SplitIndicator(client, state.value, state.minimum, state.maximum);
    canvas.SetRasterMode(platform::RasterMode::Xor);
    DrawPart(canvas, parts.bar, client, state.barColour);
    DrawPart(canvas, parts.rest, client, state.restColour);
    // Clip and raster mode are reset first, or the frame would be cut to the last part drawn and
    // combined with the pixels below it.
    canvas.RemoveClip();
    canvas.SetRasterMode(platform::RasterMode::Copy);
    canvas.FrameRect(client, background);
}

} // namespace quorbit
