/*
 * Checks DrawReportText by giving it a canvas that records its calls and reading back the font,
 * text, rectangle, flags and colour. The report goes out in a single DrawText call, which leaves
 * the line wrapping to the canvas. A font must be selected first, or nothing is drawn.
 */
#include "shell/report_text.h"

#include <gtest/gtest.h>

#include "fakes/recording_canvas.h"

namespace quorbit {
namespace {

using fakes::CanvasOp;
namespace t = platform::text;

TEST(DrawReportText, WrapsTheWholeTextIntoTheClientAreaInAThinSmallFont) {
    fakes::RecordingCanvas canvas;
    const platform::Rect client{0, 0, 300, 200};
    const platform::Colour blue = platform::Rgb(0, 0, 255);
    ASSERT_EQ(DrawReportText(canvas, client, "NI-DAQ version 0500 detected\nA&B", blue), 0);

    const auto fonts = canvas.Calls(CanvasOp::SelectFont);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].font, (platform::Font{"MS Sans Serif", 8, 100}));
    const auto texts = canvas.Calls(CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "NI-DAQ version 0500 detected\nA&B");
    EXPECT_EQ(texts[0].rect, client);
    // NoPrefix makes the ampersand in "A&B" print as it stands; without it, DrawText would take it
    // as a mark to underline the B.
    EXPECT_EQ(texts[0].flags, t::Left | t::Top | t::WordBreak | t::NoPrefix | t::NoClip);
    EXPECT_EQ(canvas.textColour, blue);
}

// At the screen's normal size the text keeps its colour and its wrapping.
TEST(DrawReportText, AtTheScreensTextSizeInTheNormalWeight) {
    fakes::RecordingCanvas canvas;
    const platform::Rect client{0, 0, 300, 200};
    ASSERT_EQ(DrawReportText(canvas, client, "report", platform::Rgb(0, 0, 255), 16), 0);
    const auto fonts = canvas.Calls(CanvasOp::SelectFont);
    ASSERT_EQ(fonts.size(), 1u);
    // The size argument 16 reaches the font as -16 and brings weight 400. Without that argument
    // the font has size 8 and weight 100.
    EXPECT_EQ(fonts[0].font, (platform::Font{"MS Sans Serif", -16, 400}));
    const auto texts = canvas.Calls(CanvasOp::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].flags, t::Left | t::Top | t::WordBreak | t::NoPrefix | t::NoClip);
    EXPECT_EQ(canvas.textColour, platform::Rgb(0, 0, 255));
}

// A refused font gives -2, and the text is not drawn in whatever font the canvas had before.
TEST(DrawReportText, NoFontDrawsNothing) {
    fakes::RecordingCanvas canvas;
    canvas.refuseFonts = true;
    EXPECT_EQ(DrawReportText(canvas, {0, 0, 10, 10}, "x", platform::Rgb(0, 0, 255)), -2);
    EXPECT_TRUE(canvas.Calls(CanvasOp::DrawText).empty());
}

} // namespace
} // namespace quorbit
