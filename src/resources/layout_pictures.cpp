/*
 * Turns an icon number into a page layout by its position in a fixed table, and paints the
 * miniature of a layout on a canvas. The index the lookup gives is the layout the drawing takes,
 * so the order of the table and the cases of the switch must stay in step. The drawing works from
 * the outside in: sheet, page area, plot, then the extra box of layout 5. Later fills cover
 * earlier ones, so this order matters.
 */
#include "resources/layout_pictures.h"

#include <array>

namespace quorbit::resources {
namespace {

using platform::Point;
using platform::Rect;
using platform::Rgb;

// Icon numbers in the order of the layouts they show.
constexpr std::array<int, 10> kIcons{192, 188, 189, 191, 190, 196, 185, 186, 187, 184};

} // namespace

int LayoutOfPicture(int number) {
    // The index itself is the answer: 192 stands first and gives 0, 196 stands sixth and gives 5.
    for (std::size_t i = 0; i < kIcons.size(); ++i)
        if (kIcons[i] == number)
            return static_cast<int>(i);
    return -1;
}

bool DrawLayoutPicture(int layout, platform::Canvas& canvas, const Rect& into) {
    // Two insets of 2 on each side use up 8 units, so in a smaller rectangle the edges of the page
    // would cross. The -1 of a failed lookup is refused here too.
    if (layout < 0 || layout > 9 || into.Width() < 8 || into.Height() < 8)
        return false;
    canvas.FillRect(into, Rgb(255, 255, 255));
    // The sheet, upright, with a margin all round.
    const Rect sheet{into.left + 2, into.top + 2, into.right - 2, into.bottom - 2};
    canvas.FrameRect(sheet, Rgb(0, 0, 0));
    const Rect page{sheet.left + 2, sheet.top + 2, sheet.right - 2, sheet.bottom - 2};
    const int midX = (page.left + page.right) / 2;
    const int midY = (page.top + page.bottom) / 2;

    // Layout 0 keeps the whole page; the other cases cut the plot down to a half or a quarter.
    Rect plot = page;
    switch (layout) {
    case 1:
        plot.bottom = midY;
        break;
    case 2:
        plot.top = midY;
        break;
    case 3:
        plot.right = midX;
        break;
    case 4:
        plot.left = midX;
        break;
    // The same upper half as layout 1, which leaves the lower half free for the info box drawn at
    // the end.
    case 5:
        plot.bottom = midY;
        break;
    case 6:
        plot.right = midX;
        plot.bottom = midY;
        break;
    case 7:
        plot.left = midX;
        plot.bottom = midY;
        break;
    case 8:
        plot.right = midX;
        plot.top = midY;
        break;
    case 9:
        plot.left = midX;
        plot.top = midY;
        break;
    default:
        break;
    }
    // The plot: a grey box with its frame and a rising curve.
    canvas.FillRect(plot, Rgb(200, 200, 200));
    canvas.FrameRect(plot, Rgb(0, 0, 160));
    // With 4 units or less, w or h would be zero or negative and the curve would leave its frame.
    // For a plot from 10 to 50 across, w is 36 and the points lie at 12, 24, 30 and 48.
    if (plot.Width() > 4 && plot.Height() > 4) {
        canvas.SelectPen(platform::Pen{platform::LineStyle::Solid, 1, Rgb(0, 0, 160)});
        const int w = plot.Width() - 4, h = plot.Height() - 4;
        const Point curve[] = {{plot.left + 2, plot.bottom - 3},
                               {plot.left + 2 + w / 3, plot.bottom - 3},
                               {plot.left + 2 + w / 2, plot.bottom - 3 - h / 3},
                               {plot.right - 2, plot.top + 2}};
        canvas.Polyline(curve);
    }
    // The picture info box: a framed table of lines under the plot.
    if (layout == 5) {
        const Rect box{page.left, midY + 1, page.right, page.bottom};
        canvas.FrameRect(box, Rgb(0, 0, 0));
        canvas.SelectPen(platform::Pen{platform::LineStyle::Solid, 1, Rgb(96, 96, 96)});
        // Rows stand 3 apart and stop before the bottom frame, so a taller box simply gets more of
        // them.
        for (int y = box.top + 3; y < box.bottom - 1; y += 3)
            canvas.Line({box.left + 2, y}, {box.right - 2, y});
    }
    return true;
}

} // namespace quorbit::resources
