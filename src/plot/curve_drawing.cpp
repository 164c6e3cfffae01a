#include "plot/curve_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "plot/plot_view.h"

namespace quorbit {

using platform::Canvas;
using platform::Point;

namespace {

constexpr double kFar = kFarPixel;

// A point's place in device pixels, kept in double until it is known to
// fit an int. Data far outside a zoomed view maps far outside the device.
struct Place {
    double x = 0.0;
    double y = 0.0;
    bool valid = false; // false for a NaN point
};

Place PlaceOf(const CurveMapping& m, const CurvePoint& p) {
    const double qx = std::trunc((p.x - m.minX) / m.xPerPixel);
    const double qy = std::trunc((p.y - m.minY) / m.yPerPixel);
    if (std::isnan(qx) || std::isnan(qy))
        return {};
    return {m.plotLeft + qx, m.plotBottom - qy, true};
}

bool Inside(const CurveMapping& m, const CurvePoint& p) {
    return m.minX < p.x && p.x < m.maxX && m.minY < p.y && p.y < m.maxY;
}

bool Fits(const Place& p) {
    return std::fabs(p.x) <= kFar && std::fabs(p.y) <= kFar;
}

// Mapped places are whole pixels already; a place cut at the far box is
// rounded to the nearest.
Point ToPoint(const Place& p) {
    return {static_cast<int>(std::round(std::clamp(p.x, -kFar, kFar))),
            static_cast<int>(std::round(std::clamp(p.y, -kFar, kFar)))};
}

bool IsInfinite(const Place& p) {
    return std::isinf(p.x) || std::isinf(p.y);
}

// A line towards a point at infinity runs, as far as any device can show,
// parallel to the axes along which that point is infinite.
Place TowardsInfinity(const Place& from, const Place& infinite) {
    const double dx = std::isinf(infinite.x) ? std::copysign(1.0, infinite.x) : 0.0;
    const double dy = std::isinf(infinite.y) ? std::copysign(1.0, infinite.y) : 0.0;
    return {from.x + 4 * kFar * dx, from.y + 4 * kFar * dy, true};
}

// Cuts the segment to the far box (Liang-Barsky), so its ends fit an int
// while the part on the device keeps its direction.
bool ClipToFarBox(Place& a, Place& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const std::array<double, 4> p{-dx, dx, -dy, dy};
    const std::array<double, 4> q{a.x + kFar, kFar - a.x, a.y + kFar, kFar - a.y};
    double t0 = 0.0;
    double t1 = 1.0;
    for (std::size_t k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (!(t0 <= t1))
        return false;
    const Place start{a.x + t0 * dx, a.y + t0 * dy, true};
    const Place end{a.x + t1 * dx, a.y + t1 * dy, true};
    a = start;
    b = end;
    return true;
}

// Collects the segments of a curve and hands them to the canvas: chained
// segments as one polyline when allowed, the others one by one.
class SegmentSink {
public:
    SegmentSink(Canvas& canvas, bool chain) : canvas_(canvas), chain_(chain) {}
    ~SegmentSink() { Flush(); }

    void Add(const Place& from, const Place& to) {
        if (!from.valid || !to.valid) {
            Flush();
            return;
        }
        if (Fits(from) && Fits(to)) {
            AddOnDevice(ToPoint(from), ToPoint(to));
            return;
        }
        // A far end: this segment cannot share its end pixel with the next.
        Flush();
        Place a = from;
        Place b = to;
        if (IsInfinite(a) && IsInfinite(b))
            return;
        if (IsInfinite(b))
            b = TowardsInfinity(a, b);
        else if (IsInfinite(a))
            a = TowardsInfinity(b, a);
        if (ClipToFarBox(a, b))
            canvas_.Line(ToPoint(a), ToPoint(b));
    }

    // A segment whose ends are known to lie on the device.
    void AddOnDevice(Point a, Point b) {
        if (!chain_) {
            canvas_.Line(a, b);
            return;
        }
        if (run_.empty() || run_.back() != a) {
            Flush();
            run_.push_back(a);
        }
        run_.push_back(b);
    }

    void Flush() {
        if (run_.size() == 2)
            canvas_.Line(run_[0], run_[1]);
        else if (run_.size() > 2)
            canvas_.Polyline(run_);
        run_.clear();
    }

private:
    Canvas& canvas_;
    bool chain_;
    std::vector<Point> run_;
};

// One pixel-wide solid strokes are the same pixels whether they come as a
// polyline or one by one (a stroke never covers its end pixel). Broken
// pens restart their pattern on every line and wide pens join corners
// differently from their caps, so those stay single lines. A filled
// ellipse covers what was drawn before it in the brush colour, so the
// order of ellipses and lines must stay as the points give it.
bool MayChain(const CurveStroke& stroke) {
    return stroke.pen.style == platform::LineStyle::Solid && stroke.pen.width <= 1 &&
           !(stroke.symbols && stroke.symbol == 1);
}

// True when every point lies within the axis limits (the frame's edges
// included; a NaN point never does) and the frame's corners map onto the
// device. The mapping is monotonic, so every point then maps onto the
// device as well, and its pixel needs no NaN test, no cut at the far box
// and no rounding.
bool WhollyInFrame(const CurveMapping& m, const Curve& curve) {
    const Place corner{m.plotLeft + std::trunc((m.maxX - m.minX) / m.xPerPixel),
                       m.plotBottom - std::trunc((m.maxY - m.minY) / m.yPerPixel), true};
    if (!Fits({static_cast<double>(m.plotLeft), static_cast<double>(m.plotBottom), true}) ||
        !Fits(corner))
        return false;
    bool within = true;
    for (std::uint16_t i = 0; i < curve.count; ++i) {
        const CurvePoint& p = curve.points[i];
        within &= m.minX <= p.x && p.x <= m.maxX && m.minY <= p.y && p.y <= m.maxY;
    }
    return within;
}

// The pixel of a point within the frame: the same quotients as PlaceOf,
// which fit an int there.
Point PixelOf(const CurveMapping& m, const CurvePoint& p) {
    return {m.plotLeft + static_cast<int>((p.x - m.minX) / m.xPerPixel),
            m.plotBottom - static_cast<int>((p.y - m.minY) / m.yPerPixel)};
}

} // namespace

void DrawPointSymbol(Canvas& canvas, Point at, int symbol, int a, platform::Colour penColour) {
    const int x = at.x;
    const int y = at.y;
    switch (symbol) {
    case 1:
        canvas.Ellipse({x - a + 1, y - a + 1, x + a, y + a});
        break;
    case 2: {
        const std::array<Point, 5> square{
            {{x - a, y - a}, {x + a, y - a}, {x + a, y + a}, {x - a, y + a}, {x - a, y - a}}};
        canvas.Polyline(square);
        break;
    }
    case 3: {
        const std::array<Point, 5> diamond{
            {{x - a, y}, {x, y - a}, {x + a, y}, {x, y + a}, {x - a, y}}};
        canvas.Polyline(diamond);
        break;
    }
    case 4: {
        const std::array<Point, 4> up{{{x, y - a}, {x - a, y + a}, {x + a, y + a}, {x, y - a}}};
        canvas.Polyline(up);
        break;
    }
    case 5: {
        const std::array<Point, 4> down{{{x, y + a}, {x - a, y - a}, {x + a, y - a}, {x, y + a}}};
        canvas.Polyline(down);
        break;
    }
    case 6:
        canvas.SetPixel(at, penColour);
        break;
    default:
        break;
    }
}

void DrawCurve(Canvas& canvas, const Curve& curve, const CurveMapping& mapping,
               const CurveStroke& stroke, SegmentBatching batching) {
    if (curve.count == 0 || curve.points == nullptr)
        return;
    canvas.SelectPen(stroke.pen);

    // The outlined symbols of half-width 0 are closed paths through one
    // pixel: strokes of no length, which cover nothing.
    const bool noSymbol =
        !stroke.symbols || (stroke.symbolSize == 0 && stroke.symbol >= 2 && stroke.symbol <= 5);
    const auto symbol = [&](const Place& at) {
        // Only a point inside the frame gets one; such a point fits.
        if (!noSymbol && at.valid && Fits(at))
            DrawPointSymbol(canvas, ToPoint(at), stroke.symbol, stroke.symbolSize,
                            stroke.pen.colour);
    };

    SegmentSink sink(canvas, batching == SegmentBatching::Polyline && MayChain(stroke));
    if (WhollyInFrame(mapping, curve)) {
        Point current = PixelOf(mapping, curve.points[0]);
        bool wasInside = Inside(mapping, curve.points[0]);
        if (wasInside && !noSymbol)
            DrawPointSymbol(canvas, current, stroke.symbol, stroke.symbolSize, stroke.pen.colour);
        for (std::uint16_t i = 1; i < curve.count; ++i) {
            const CurvePoint& p = curve.points[i];
            const Point pixel = PixelOf(mapping, p);
            const bool inside = Inside(mapping, p);
            if (inside && !noSymbol)
                DrawPointSymbol(canvas, pixel, stroke.symbol, stroke.symbolSize, stroke.pen.colour);
            if (stroke.joined && (inside || wasInside))
                sink.AddOnDevice(current, pixel);
            else
                sink.Flush();
            wasInside = inside;
            current = pixel;
        }
        return;
    }
    Place current = PlaceOf(mapping, curve.points[0]);
    bool wasInside = Inside(mapping, curve.points[0]);
    if (wasInside)
        symbol(current);
    for (std::uint16_t i = 1; i < curve.count; ++i) {
        const CurvePoint& p = curve.points[i];
        const Place place = PlaceOf(mapping, p);
        const bool inside = Inside(mapping, p);
        if (inside)
            symbol(place);
        if (stroke.joined && (inside || wasInside))
            sink.Add(current, place);
        else
            sink.Flush();
        wasInside = inside;
        current = place;
    }
}

} // namespace quorbit
