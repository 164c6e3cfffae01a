/*
 * Checks a bar indicator in two stages: how a value divides the control into a bar and a rest, and
 * how both are painted. SplitIndicator yields the two rectangles; PaintIndicator fills the
 * background, draws the text, lays the two parts over it by XOR and ends with the frame. The
 * drawing order is checked on recorded calls and the resulting colours on real pixels. That order
 * matters, because XOR works on whatever has been drawn before it.
 */
#include "plot/indicator.h"

#include <string>

#include <gtest/gtest.h>

#include "fakes/recording_canvas.h"
#include "plot/raster_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasCall;
using fakes::CanvasOp;
using fakes::RecordingCanvas;
using platform::Rect;

struct SplitCase {
    const char* name;
    std::uint16_t value;
    std::uint16_t minimum;
    std::uint16_t maximum;
    int split;   // where the bar ends and the rest begins
    bool noRest; // the rest is empty (its left edge on its right one)
};

// A 100-pixel control whose left edge is at 10.
constexpr Rect kClient{10, 5, 110, 25};

TEST(IndicatorTest, SplitsAtTheValue) {
    // The split is left + (value - minimum) * width / (maximum - minimum), cut to a whole pixel:
    // 10 + 50 * 100 / 100 = 60 for the inside case. Values outside the range stop at the edges, 10
    // and 110. A range of one value would divide by zero and is expected to give a full bar.
    const SplitCase cases[] = {
        {"below the range", 50, 100, 200, 10, false},
        {"at the minimum", 100, 100, 200, 10, false},
        {"inside", 150, 100, 200, 60, false},
        {"truncated", 2048, 0, 4095, 10 + 2048 * 100 / 4095, false},
        {"at the maximum", 200, 100, 200, 110, false},
        {"above the range", 250, 100, 200, 110, true},
        {"inverted range, value above the minimum", 250, 200, 100, 110, true},
        {"inverted range, value below the maximum", 50, 200, 100, 10, false},
        {"one-value range", 7, 7, 7, 110, true},
        {"full 16-bit range", 65535, 0, 65535, 110, false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IndicatorParts parts = SplitIndicator(kClient, c.value, c.minimum, c.maximum);
        EXPECT_EQ(parts.bar, (Rect{10, 5, c.split, 25}));
        const int restLeft = c.noRest ? 110 : c.split;
        EXPECT_EQ(parts.rest, (Rect{restLeft, 5, 110, 25}));
    }
    // Between an inverted range's ends neither part shows.
    const IndicatorParts between = SplitIndicator(kClient, 150, 200, 100);
    // 150 is below the minimum of 200 and above the maximum of 100 at once, so the bar is empty as
    // for a low value and the rest is empty as for a high one.
    EXPECT_EQ(between.bar.Width(), 0);
    EXPECT_EQ(between.rest.Width(), 0);
}

TEST(IndicatorTest, StartsWithItsDefaults) {
    const IndicatorState s;
    // These four colours read the same with red and blue swapped, so they do not show the byte
    // order. The 0x000010 in the pixel test does.
    EXPECT_EQ(s.barColour, 0x800080u);
    EXPECT_EQ(s.restColour, 0xFFFFFFu);
    EXPECT_EQ(s.textColour, 0x00FF00u);
    EXPECT_EQ(s.backgroundColour, 0x000000u);
    EXPECT_EQ(s.value, 2048);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 4095);
    EXPECT_FALSE(s.font.has_value());
}

TEST(IndicatorTest, PaintsTextThenXorBarsThenFrame) {
    IndicatorState s;
    s.value = 150;
    s.minimum = 100;
    s.maximum = 200;
    // Longer than the 64 characters that are drawn, so the expected text below is its first 64.
    s.text = std::string(70, 'v');
    RecordingCanvas canvas;
    PaintIndicator(canvas, kClient, s);

    const auto& calls = canvas.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, CanvasOp::FillRect);
    EXPECT_EQ(calls.front().rect, kClient);
    EXPECT_EQ(calls.front().colour, platform::Rgb(0, 0, 0));
    EXPECT_TRUE(canvas.Calls(CanvasOp::SelectFont).empty()); // the default font

    const auto texts = canvas.Calls(CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::string(64, 'v'));
    EXPECT_EQ(texts[0].rect, kClient);
    EXPECT_EQ(texts[0].flags, platform::text::Center | platform::text::VCenter |
                                  platform::text::NoPrefix | platform::text::NoClip);
    EXPECT_EQ(texts[0].textColour, platform::Rgb(0, 255, 0));
    EXPECT_EQ(texts[0].rasterMode, platform::RasterMode::Copy);

    const auto lines = canvas.Calls(CanvasOp::Line);
    ASSERT_EQ(lines.size(), 2u);
    // Value 150 in 100 to 200 splits the control at 10 + 50 = 60.
    const Rect parts[] = {{10, 5, 60, 25}, {60, 5, 110, 25}};
    const platform::Colour colours[] = {platform::Rgb(128, 0, 128), platform::Rgb(255, 255, 255)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].rasterMode, platform::RasterMode::Xor);
        EXPECT_EQ(lines[i].clip, parts[i]);
        // The pen is as wide as the control is high, 25 - 5 = 20, so one line along the middle, y
        // = (5 + 25) / 2 = 15, fills the whole part.
        EXPECT_EQ(lines[i].pen, (platform::Pen{platform::LineStyle::Solid, 20, colours[i]}));
        // Through the vertical middle, across the control.
        EXPECT_EQ(lines[i].points[0].y, 15);
        EXPECT_EQ(lines[i].points[1].y, 15);
        // The line may run past its part, since the clip cuts it to size; it only must not fall
        // short.
        EXPECT_LE(lines[i].points[0].x, parts[i].left);
        EXPECT_GE(lines[i].points[1].x, parts[i].right);
    }

    EXPECT_EQ(calls.back().op, CanvasOp::FrameRect);
    EXPECT_EQ(calls.back().rect, kClient);
    EXPECT_EQ(calls.back().colour, platform::Rgb(0, 0, 0));
    // The bars' XOR mode and clip must be undone before the frame, or it would be combined with
    // the bars and cut off.
    EXPECT_EQ(calls.back().rasterMode, platform::RasterMode::Copy);
    EXPECT_FALSE(calls.back().clip.has_value());
}

TEST(IndicatorTest, EmptyPartsDrawNoBar) {
    struct Case {
        std::uint16_t value;
        std::vector<platform::Colour> bars;
    };
    const Case cases[] = {
        {50, {platform::Rgb(255, 255, 255)}}, // below: the rest only
        {250, {platform::Rgb(128, 0, 128)}},  // above: the bar only
    };
    for (const Case& c : cases) {
        IndicatorState s;
        s.value = c.value;
        s.minimum = 100;
        s.maximum = 200;
        RecordingCanvas canvas;
        PaintIndicator(canvas, kClient, s);
        std::vector<platform::Colour> drawn;
        for (const CanvasCall& l : canvas.Calls(CanvasOp::Line))
            drawn.push_back(l.pen.colour);
        // Comparing the whole list also proves that an empty part draws no line at all.
        EXPECT_EQ(drawn, c.bars) << c.value;
    }
}

TEST(IndicatorTest, FontsApplyFromTheNextPaint) {
    IndicatorState s;
    const platform::Font font{"Arial", -12, 400};
    // With false as the last argument the call reports false. With true the font is kept in the
    // state, and the next paint selects it once.
    EXPECT_FALSE(SetIndicatorFont(s, font, false));
    EXPECT_TRUE(SetIndicatorFont(s, font, true));
    RecordingCanvas canvas;
    PaintIndicator(canvas, kClient, s);
    const auto fonts = canvas.Calls(CanvasOp::SelectFont);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].font, font);
    EXPECT_EQ(canvas.Calls(CanvasOp::DrawText)[0].font, font);
}

// On pixels: the bar inverts what lies under it, so its colour over the
// black background is the bar colour itself, and the frame stays black.
TEST(IndicatorTest, BarsCombineByXor) {
    IndicatorState s;
    s.value = 150;
    s.minimum = 100;
    s.maximum = 200;
    // Over pure black, XOR and plain copying give the same colour. A little red in the background
    // tells them apart.
    s.backgroundColour = 0x000010; // red 0x10
    testing_raster::RasterCanvas canvas(120, 30);
    PaintIndicator(canvas, kClient, s);
    // One-pixel lines on this canvas: the middle row carries the bars.
    EXPECT_EQ(canvas.At(30, 15), platform::Rgb(0x90, 0, 0x80));
    // The rest is white: 0xFF ^ 0x10 = 0xEF in red, while green and blue stay 0xFF. In the bar,
    // 0x80 ^ 0x10 gives 0x90.
    EXPECT_EQ(canvas.At(80, 15), platform::Rgb(0xEF, 0xFF, 0xFF));
    EXPECT_EQ(canvas.At(30, 10), platform::Rgb(0x10, 0, 0));
    // The frame has the background's colour and is copied last, so it replaces the 0x90 the bar
    // would leave in this column.
    EXPECT_EQ(canvas.At(10, 15), platform::Rgb(0x10, 0, 0)); // the frame
    EXPECT_EQ(canvas.At(5, 15), platform::Colour{});         // outside the control
}

} // namespace
} // namespace quorbit
