// The shared canvas behaviour, checked on the recording canvas.
#include "platform/canvas_contract.h"

#include "fakes/recording_canvas.h"

namespace quorbit::contract {
namespace {

// Each getter reads the canvas's own fields, so the shared tests compare what they selected
// through Canvas() with the state it really holds.
class RecordingDriver : public CanvasDriver {
public:
    platform::Canvas& Canvas() override { return canvas; }
    platform::Pen Pen() override { return canvas.pen; }
    platform::Brush Brush() override { return canvas.brush; }
    platform::Font Font() override { return canvas.font; }
    platform::Colour TextColour() override { return canvas.textColour; }
    platform::RasterMode Mode() override { return canvas.rasterMode; }
    std::optional<platform::Rect> Clip() override { return canvas.clip; }
    // The refusal flag is set as a side effect before the font is handed out, and nothing here
    // clears it again, so ask for this font only where refusal is wanted.
    std::optional<platform::Font> RefusedFont() override {
        canvas.refuseFonts = true;
        return platform::Font{"Arial", -9, 400};
    }

    fakes::RecordingCanvas canvas;
};

INSTANTIATE_TEST_SUITE_P(Fake, CanvasContract,
                         ::testing::Values(CanvasParam{
                             "Recording", [] { return std::make_unique<RecordingDriver>(); }}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorbit::contract
