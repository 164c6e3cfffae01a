// The three pictures of the about box (bitmaps 152, 153 and 154), drawn on
// a canvas and stretched to fill the rectangle given: a tunnel junction
// (153), the I-V characteristic it is measured for (152) and the Shapiro
// steps of a voltage standard (154).
#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/geometry.h"

namespace quorbit::resources {

// The control class that shows one of the pictures in a dialog; its window
// text is the picture's number.
constexpr std::string_view kPictureClassName = "QuorbitPicture";

constexpr int kPictureIvCurve = 152;
constexpr int kPictureJunction = 153;
constexpr int kPictureShapiroSteps = 154;

// False, drawing nothing, for another number or an empty rectangle.
bool DrawAboutPicture(int number, platform::Canvas& canvas, const platform::Rect& into);
// The picture, then a one-pixel black frame just inside the rectangle, as
// a picture control shows it. The number is the control's text ("153"); a
// text that names no picture leaves the frame empty.
void DrawPictureControl(std::string_view text, platform::Canvas& canvas,
                        const platform::Rect& into);

} // namespace quorbit::resources
