#include "plot/plot_view.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quorbit {
namespace {

using platform::Point;

struct ViewCase {
    const char* name;
    PlotView view;
};

// A frame of 592 x 460 pixels at (36, 465) over -4 ... 16, one whose units
// per pixel are exact binary fractions, and one over a microvolt range.
const ViewCase kViews[] = {
    {"window", {36, 465, 592, 460, -4, 16, -4, 16, 20.0 / 592, 20.0 / 460}},
    {"binary", {10, 300, 256, 128, -1, 1, 0, 0.5, 1.0 / 128, 1.0 / 256}},
    {"micro", {50, 400, 300, 300, -2e-6, 4e-6, -1e-3, 5e-3, 2e-8, 2e-5}},
};

TEST(PlotViewTest, PixelsRoundTripThroughData) {
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.name);
        const PlotView& v = c.view;
        for (int px = v.plotLeft - 20; px <= v.plotLeft + v.plotWidth + 20; px += 7) {
            for (int py = v.plotBottom - v.plotHeight - 20; py <= v.plotBottom + 20; py += 11) {
                // The centre of the pixel, so that rounding in the division
                // cannot cross a pixel edge.
                const double x = PixelToDataX(v, px) + v.xPerPixel / 2;
                const double y = PixelToDataY(v, py) + v.yPerPixel / 2;
                Point at;
                ASSERT_TRUE(MapToPixel(v, x, y, at));
                // Truncation towards zero: left of and below the corner the
                // half pixel is cut off towards the corner.
                const int ex = px >= v.plotLeft ? px : px + 1;
                const int ey = py <= v.plotBottom ? py : py - 1;
                EXPECT_EQ(at, (Point{ex, ey})) << px << "," << py;
            }
        }
    }
}

TEST(PlotViewTest, TheCornersMapExactly) {
    const PlotView& v = kViews[1].view;
    Point at;
    ASSERT_TRUE(MapToPixel(v, v.minX, v.minY, at));
    EXPECT_EQ(at, (Point{10, 300}));
    ASSERT_TRUE(MapToPixel(v, v.maxX, v.maxY, at));
    EXPECT_EQ(at, (Point{10 + 256, 300 - 128}));
    EXPECT_DOUBLE_EQ(PixelToDataX(v, 10 + 256), 1.0);
    EXPECT_DOUBLE_EQ(PixelToDataY(v, 300 - 128), 0.5);
}

TEST(PlotViewTest, FarAndMissingPoints) {
    const PlotView& v = kViews[0].view;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Point at{-7, -7};
    EXPECT_FALSE(MapToPixel(v, std::nan(""), 1, at));
    EXPECT_FALSE(MapToPixel(v, 1, std::nan(""), at));
    EXPECT_EQ(at, (Point{-7, -7}));

    ASSERT_TRUE(MapToPixel(v, 1e300, -1e300, at));
    EXPECT_EQ(at, (Point{36 + kFarPixel, 465 + kFarPixel}));
    ASSERT_TRUE(MapToPixel(v, -kInf, kInf, at));
    EXPECT_EQ(at, (Point{36 - kFarPixel, 465 - kFarPixel}));

    // A view left with NaN limits by data holding an infinity maps nothing.
    PlotView broken = v;
    broken.minX = std::nan("");
    broken.xPerPixel = std::nan("");
    EXPECT_FALSE(MapToPixel(broken, 1, 1, at));
}

} // namespace
} // namespace quorbit
