#include "resources/about_pictures.h"

#include "resources/layout_pictures.h"

#include <array>
#include <vector>

namespace quorbit::resources {
namespace {

using platform::Colour;
using platform::Point;
using platform::Rect;
using platform::Rgb;

// Each picture is drawn in a 100 x 60 grid, stretched to the rectangle.
struct Grid {
    Rect r;
    Point At(int x, int y) const {
        return Point{r.left + x * r.Width() / 100, r.top + y * r.Height() / 60};
    }
    Rect Box(int x0, int y0, int x1, int y1) const {
        const Point a = At(x0, y0), b = At(x1, y1);
        return Rect{a.x, a.y, b.x, b.y};
    }
};

void Polyline(platform::Canvas& c, const Grid& g, std::initializer_list<std::array<int, 2>> pts,
              Colour colour, int width) {
    std::vector<Point> points;
    for (const auto& p : pts)
        points.push_back(g.At(p[0], p[1]));
    c.SelectPen(platform::Pen{platform::LineStyle::Solid, width, colour});
    c.Polyline(points);
}

void Axes(platform::Canvas& c, const Grid& g) {
    Polyline(c, g, {{8, 4}, {8, 54}, {96, 54}}, Rgb(0, 0, 128), 1);
}

// Two niobium electrodes with the thin oxide barrier between them.
void Junction(platform::Canvas& c, const Grid& g) {
    c.FillRect(g.Box(6, 30, 70, 42), Rgb(70, 90, 170));
    c.FillRect(g.Box(30, 27, 94, 30), Rgb(200, 40, 40));
    c.FillRect(g.Box(30, 15, 94, 27), Rgb(110, 130, 210));
    c.SelectPen(platform::Pen{platform::LineStyle::Solid, 1, Rgb(0, 0, 0)});
    c.FrameRect(g.Box(6, 30, 70, 42), Rgb(0, 0, 0));
    c.FrameRect(g.Box(30, 15, 94, 27), Rgb(0, 0, 0));
    // The current through the junction.
    Polyline(c, g, {{50, 6}, {50, 52}}, Rgb(0, 128, 0), 1);
    Polyline(c, g, {{46, 47}, {50, 52}, {54, 47}}, Rgb(0, 128, 0), 1);
}

// The supercurrent at zero voltage, the jump to the gap and the normal
// branch.
void IvCurve(platform::Canvas& c, const Grid& g) {
    Axes(c, g);
    Polyline(c, g, {{8, 54}, {8, 36}, {56, 36}, {60, 30}, {62, 22}, {90, 6}}, Rgb(0, 0, 255), 2);
    Polyline(c, g, {{8, 54}, {50, 52}, {56, 50}, {60, 30}}, Rgb(255, 0, 0), 1);
}

// Constant-voltage steps under microwave irradiation.
void ShapiroSteps(platform::Canvas& c, const Grid& g) {
    Axes(c, g);
    Polyline(c, g,
             {{8, 54},
              {20, 54},
              {22, 46},
              {34, 46},
              {36, 38},
              {48, 38},
              {50, 30},
              {62, 30},
              {64, 22},
              {76, 22},
              {78, 14},
              {90, 14},
              {92, 6}},
             Rgb(128, 0, 128), 2);
}

} // namespace

bool DrawAboutPicture(int number, platform::Canvas& canvas, const platform::Rect& into) {
    if (into.Width() <= 0 || into.Height() <= 0)
        return false;
    void (*draw)(platform::Canvas&, const Grid&) = nullptr;
    switch (number) {
    case kPictureIvCurve:
        draw = IvCurve;
        break;
    case kPictureJunction:
        draw = Junction;
        break;
    case kPictureShapiroSteps:
        draw = ShapiroSteps;
        break;
    default:
        return false;
    }
    canvas.SetRasterMode(platform::RasterMode::Copy);
    canvas.SetClipRect(into);
    canvas.FillRect(into, Rgb(255, 255, 255));
    draw(canvas, Grid{into});
    canvas.RemoveClip();
    return true;
}

void DrawPictureControl(std::string_view text, platform::Canvas& canvas,
                        const platform::Rect& into) {
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || number > 100000) {
            number = 0;
            break;
        }
        number = number * 10 + (c - '0');
    }
    if (!DrawAboutPicture(number, canvas, into) &&
        !DrawLayoutPicture(LayoutOfPicture(number), canvas, into))
        canvas.FillRect(into, Rgb(255, 255, 255));
    canvas.FrameRect(into, Rgb(0, 0, 0));
}

} // namespace quorbit::resources
