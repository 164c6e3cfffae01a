// The ten small pictures of the Page Setup dialog (icons 184 ... 196), one
// beside each page layout button: the sheet, the part of it the plot takes
// and, for the layout that prints it, the picture info box.
#pragma once

#include "platform/canvas.h"
#include "platform/geometry.h"

namespace quorbit::resources {

// The page layout an icon number shows, or -1 for another number.
int LayoutOfPicture(int number);

// Draws the miniature of the layout (0 ... 9) filling the rectangle; false,
// drawing nothing, for another layout or an empty rectangle.
bool DrawLayoutPicture(int layout, platform::Canvas& canvas, const platform::Rect& into);

} // namespace quorbit::resources
