// The Indicator control: a horizontal bar showing a value between a minimum
// and a maximum, with a centred text over it. The measurement dialog shows
// each voltmeter in one (text: the voltage with its prefix; bar: the raw
// ADC code within the board's code range) and the I-V family's memory
// estimate and progress in another. This is the control's state and its
// painting; the window system's widget holds one state and hands its paint
// events to PaintIndicator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"

namespace quorbit {

// The class name dialog templates create the control by.
constexpr std::string_view kIndicatorClassName = "Indicator";
// Only this much of the text is shown.
constexpr std::size_t kIndicatorTextLimit = 64;

// The per-window fields, with the values a new control starts with. Users
// change them and then have the control repainted.
struct IndicatorState {
    std::uint32_t barColour = 0x800080;  // 0x00BBGGRR, left edge to the value
    std::uint32_t restColour = 0xFFFFFF; // the value to the right edge
    std::uint32_t textColour = 0x00FF00;
    std::uint32_t backgroundColour = 0x000000; // behind text and bar, and the frame
    std::uint16_t value = 2048;
    std::uint16_t minimum = 0;          // value at the left edge
    std::uint16_t maximum = 4095;       // value at the right edge
    std::optional<platform::Font> font; // none: the canvas's default font
    std::string text;                   // the window text
};

// A font given to the control is used from its next paint on. Returns true
// when the caller asked for a redraw: the control then sets its text again,
// which repaints it.
bool SetIndicatorFont(IndicatorState& state, std::optional<platform::Font> font, bool redraw);

// The two parts of the client rectangle: the bar from the left edge to the
// value and the rest from the value to the right edge. An empty part has its
// right edge on its left edge.
struct IndicatorParts {
    platform::Rect bar;
    platform::Rect rest;
    friend bool operator==(const IndicatorParts&, const IndicatorParts&) = default;
};

// Below the minimum the bar is empty, above the maximum the rest is; in
// between the split lies at left + (value - min) x width / (max - min). All
// comparisons are unsigned, so with maximum < minimum a value at or above
// the minimum shows a full bar, one below it an empty bar, and one between
// maximum and minimum neither part. With maximum = minimum = value the bar
// is full.
IndicatorParts SplitIndicator(const platform::Rect& client, std::uint16_t value,
                              std::uint16_t minimum, std::uint16_t maximum);

// Paints the whole client rectangle: the background, the centred text, then
// each part as one wide line of its colour in Xor mode, so the text stays
// readable in inverted colours where the bar covers it, and last a frame in
// the background colour. The caller gives a canvas over the client area
// (the Qt widget draws into an off-screen image and copies it in one go).
void PaintIndicator(platform::Canvas& canvas, const platform::Rect& client,
                    const IndicatorState& state);

} // namespace quorbit
