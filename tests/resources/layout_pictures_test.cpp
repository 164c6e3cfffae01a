#include "resources/layout_pictures.h"

#include <vector>

#include <gtest/gtest.h>

#include "plot/raster_canvas.h"
#include "resources/about_pictures.h"

namespace quorbit::resources {
namespace {

using testing_raster::RasterCanvas;

std::vector<platform::Colour> Miniature(int icon) {
    RasterCanvas canvas(40, 48);
    DrawPictureControl(std::to_string(icon), canvas, {0, 0, 40, 48});
    return canvas.Pixels();
}

// Each of the ten page layout buttons has a picture of its own, so the
// layouts can be told apart.
TEST(LayoutPictures, TenDistinctMiniatures) {
    const int icons[] = {192, 188, 189, 191, 190, 196, 185, 186, 187, 184};
    std::vector<std::vector<platform::Colour>> seen;
    RasterCanvas blank(40, 48);
    DrawPictureControl("999", blank, {0, 0, 40, 48}); // an empty framed box
    for (int layout = 0; layout < 10; ++layout) {
        EXPECT_EQ(LayoutOfPicture(icons[layout]), layout);
        const auto pixels = Miniature(icons[layout]);
        EXPECT_NE(pixels, blank.Pixels()) << icons[layout];
        for (std::size_t other = 0; other < seen.size(); ++other)
            EXPECT_NE(pixels, seen[other]) << "layouts " << other << " and " << layout;
        seen.push_back(pixels);
    }
}

// The plot takes the part of the sheet the layout names: the upper right
// quarter in layout 7 is grey, the lower left stays white.
TEST(LayoutPictures, PlotSitsWhereTheLayoutPutsIt) {
    RasterCanvas canvas(40, 48);
    ASSERT_TRUE(DrawLayoutPicture(7, canvas, {0, 0, 40, 48}));
    EXPECT_EQ(canvas.At(28, 12), platform::Rgb(200, 200, 200));
    EXPECT_EQ(canvas.At(10, 36), platform::Rgb(255, 255, 255));
    EXPECT_FALSE(DrawLayoutPicture(10, canvas, {0, 0, 40, 48}));
    EXPECT_FALSE(DrawLayoutPicture(0, canvas, {0, 0, 4, 4}));
    EXPECT_EQ(LayoutOfPicture(153), -1);
}

} // namespace
} // namespace quorbit::resources
