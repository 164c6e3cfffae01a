// What every canvas shares, whatever it draws on: the drawing state it
// starts with and keeps, the text measurements the plot layout is built on,
// and calm behaviour on degenerate figures. Run against the recording
// canvas of the tests and against the Qt canvas on each kind of device. A
// test program includes this header in one source file and instantiates
// CanvasContract with factories for its canvases.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace quorbit::contract {

// A canvas to test, and a look at the state it keeps.
class CanvasDriver {
public:
    virtual ~CanvasDriver() = default;
    virtual platform::Canvas& Canvas() = 0;

    virtual platform::Pen Pen() = 0;
    virtual platform::Brush Brush() = 0;
    virtual platform::Font Font() = 0;
    virtual platform::Colour TextColour() = 0;
    virtual platform::RasterMode Mode() = 0;
    virtual std::optional<platform::Rect> Clip() = 0;

    // A font the canvas will refuse to select (setting the canvas up to
    // refuse it where that takes more), or none when it has no such font.
    virtual std::optional<platform::Font> RefusedFont() = 0;
};

struct CanvasParam {
    std::string name;
    std::function<std::unique_ptr<CanvasDriver>()> make;
};

inline void PrintTo(const CanvasParam& p, std::ostream* os) {
    *os << p.name;
}

class CanvasContract : public ::testing::TestWithParam<CanvasParam> {
protected:
    void SetUp() override {
        driver = GetParam().make();
        ASSERT_NE(driver, nullptr);
    }

    platform::Canvas& canvas() { return driver->Canvas(); }

    // Every drawing call once, with ordinary arguments.
    void DrawEverything() {
        using platform::Point;
        const Point path[] = {{3, 3}, {30, 8}, {12, 25}};
        canvas().Line({1, 1}, {20, 9});
        canvas().Polyline(path);
        canvas().Ellipse({10, 10, 20, 18});
        canvas().SetPixel({4, 5}, platform::Rgb(1, 2, 3));
        canvas().FillRect({2, 2, 9, 9}, platform::Rgb(9, 8, 7));
        canvas().FrameRect({2, 2, 9, 9}, platform::Rgb(7, 8, 9));
        canvas().DrawText({0, 0, 60, 20}, "&Text", platform::text::Center);
        canvas().DrawText({0, 0, 60, 40}, "several words in a row", platform::text::WordBreak);
    }

    void ExpectState(const platform::Pen& pen, const platform::Brush& brush,
                     const platform::Font& font, platform::Colour text, platform::RasterMode mode,
                     const std::optional<platform::Rect>& clip) {
        EXPECT_EQ(driver->Pen(), pen);
        EXPECT_EQ(driver->Brush(), brush);
        EXPECT_EQ(driver->Font(), font);
        EXPECT_EQ(driver->TextColour(), text);
        EXPECT_EQ(driver->Mode(), mode);
        EXPECT_EQ(driver->Clip(), clip);
    }

    std::unique_ptr<CanvasDriver> driver;
};

TEST_P(CanvasContract, FreshCanvasHasTheDocumentedState) {
    // A solid black pen one pixel wide, a solid white brush, the device's
    // font, black text, copy mode, no clip.
    ExpectState(platform::Pen{platform::LineStyle::Solid, 1, platform::Rgb(0, 0, 0)},
                platform::Brush{false, platform::Rgb(255, 255, 255)}, platform::Font{},
                platform::Rgb(0, 0, 0), platform::RasterMode::Copy, std::nullopt);
}

TEST_P(CanvasContract, SelectedStateStaysThroughDrawingUntilChanged) {
    const platform::Pen pen{platform::LineStyle::DashDot, 3, platform::Rgb(200, 10, 10)};
    const platform::Brush brush{true, platform::Rgb(0, 128, 0)};
    const platform::Font font{"Courier New", -12, 700};
    const platform::Rect clip{5, 5, 50, 40};
    canvas().SelectPen(pen);
    canvas().SelectBrush(brush);
    ASSERT_TRUE(canvas().SelectFont(font));
    canvas().SetTextColour(platform::Rgb(0, 0, 255));
    canvas().SetRasterMode(platform::RasterMode::Xor);
    canvas().SetClipRect(clip);
    DrawEverything();
    ExpectState(pen, brush, font, platform::Rgb(0, 0, 255), platform::RasterMode::Xor, clip);

    // Changing one item leaves the others.
    const platform::Pen thin{platform::LineStyle::Dot, 1, platform::Rgb(1, 1, 1)};
    canvas().SelectPen(thin);
    canvas().SetRasterMode(platform::RasterMode::Copy);
    DrawEverything();
    ExpectState(thin, brush, font, platform::Rgb(0, 0, 255), platform::RasterMode::Copy, clip);

    canvas().RemoveClip();
    ExpectState(thin, brush, font, platform::Rgb(0, 0, 255), platform::RasterMode::Copy,
                std::nullopt);
    // A new clip replaces the old one instead of narrowing it.
    canvas().SetClipRect({0, 0, 10, 10});
    canvas().SetClipRect({20, 20, 60, 60});
    EXPECT_EQ(driver->Clip(), (platform::Rect{20, 20, 60, 60}));
}

TEST_P(CanvasContract, RefusedFontLeavesTheSelectedFont) {
    const platform::Font font{"Times New Roman", -15, 400};
    ASSERT_TRUE(canvas().SelectFont(font));
    const platform::Extent before = canvas().TextExtent("Ic(H) 0.125");
    const std::optional<platform::Font> refused = driver->RefusedFont();
    if (!refused)
        GTEST_SKIP() << "this canvas has no font it refuses";
    EXPECT_FALSE(canvas().SelectFont(*refused));
    EXPECT_EQ(driver->Font(), font);
    EXPECT_EQ(canvas().TextExtent("Ic(H) 0.125"), before);
}

TEST_P(CanvasContract, CharWidthIsTheWidthOfTheOneCharacterText) {
    ASSERT_TRUE(canvas().SelectFont({"MS Sans Serif", -11, 0}));
    for (char c : std::string("0Wi.-&( ")) {
        SCOPED_TRACE(std::string(1, c));
        const int w = canvas().CharWidth(c);
        EXPECT_GT(w, 0);
        EXPECT_EQ(canvas().TextExtent(std::string(1, c)).width, w);
    }
}

TEST_P(CanvasContract, TextExtentIsOneLineOfTheSelectedFont) {
    ASSERT_TRUE(canvas().SelectFont({"MS Sans Serif", -11, 0}));
    EXPECT_EQ(canvas().TextExtent("").width, 0);
    // The plot lays its labels out in widths of '0', which a run of zeros
    // must follow exactly.
    EXPECT_EQ(canvas().TextExtent("000000").width, 6 * canvas().CharWidth('0'));
    const platform::Extent low = canvas().TextExtent("x");
    const platform::Extent tall = canvas().TextExtent("Xg|(");
    EXPECT_GT(low.height, 0);
    EXPECT_EQ(low.height, tall.height); // the cell height, whatever the letters
    EXPECT_LT(canvas().TextExtent("-0.4").width, canvas().TextExtent("-0.45").width);
}

TEST_P(CanvasContract, CapsDescribeADrawableDevice) {
    const platform::DeviceCaps caps = canvas().Caps();
    EXPECT_GT(caps.horzRes, 0);
    EXPECT_GT(caps.vertRes, 0);
    EXPECT_GT(caps.horzSizeMm, 0);
    EXPECT_GT(caps.vertSizeMm, 0);
    EXPECT_GE(caps.bitsPixel * caps.planes, 1);
    EXPECT_EQ(caps.IsMonochrome(), caps.bitsPixel * caps.planes == 1);
    const platform::Rect area = canvas().Area();
    EXPECT_GT(area.Width(), 0);
    EXPECT_GT(area.Height(), 0);
}

TEST_P(CanvasContract, DegenerateFiguresLeaveTheStateAlone) {
    using platform::Point;
    const platform::Pen pen{platform::LineStyle::Solid, 2, platform::Rgb(5, 6, 7)};
    canvas().SelectPen(pen);
    canvas().SetClipRect({30, 30, 10, 10}); // inverted: nothing reachable
    const std::vector<Point> none;
    const Point one[] = {{4, 4}};
    const Point same[] = {{4, 4}, {4, 4}, {4, 4}};
    const Point far[] = {{-2000000000, 5}, {2000000000, 7}, {3, -2000000000}};
    canvas().Polyline(none);
    canvas().Polyline(one);
    canvas().Polyline(same);
    canvas().Polyline(far);
    canvas().Line({7, 7}, {7, 7});
    canvas().Line({-2147483647, -2147483647}, {2147483647, 2147483647});
    canvas().Ellipse({20, 20, 10, 10});
    canvas().Ellipse({0, 0, 0, 0});
    canvas().Ellipse({-2000000000, -2000000000, 2000000000, 2000000000});
    canvas().FillRect({9, 9, 3, 3}, platform::Rgb(1, 1, 1));
    canvas().FillRect({-2147483647, -2147483647, 2147483647, 2147483647}, platform::Rgb(1, 1, 1));
    canvas().FrameRect({5, 5, 5, 50}, platform::Rgb(1, 1, 1));
    canvas().SetPixel({-2000000000, 2000000000}, platform::Rgb(1, 1, 1));
    canvas().DrawText({50, 50, 0, 0}, "", platform::text::NoClip);
    canvas().DrawText({-2000000000, 0, 2000000000, 20}, "wide", platform::text::Center);
    ExpectState(pen, platform::Brush{}, platform::Font{}, platform::Rgb(0, 0, 0),
                platform::RasterMode::Copy, platform::Rect{30, 30, 10, 10});
}

} // namespace quorbit::contract
