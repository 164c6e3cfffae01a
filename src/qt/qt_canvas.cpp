#include "qt/qt_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorbit::qt {

using platform::LineStyle;
using platform::RasterMode;

namespace {

// Coordinates beyond this are cut before they reach the painter: the raster
// engine works in fixed point and a curve point far outside a zoomed plot
// would otherwise overflow it. No device is anywhere near this large, so
// nothing visible changes.
constexpr int kSafeCoordinate = 1 << 20;

// Dash patterns of one-pixel pens in screen pixels (on, off, ...), after the
// look of the classic styled pens.
std::span<const qreal> DashPattern(LineStyle style) {
    static constexpr std::array<qreal, 2> dash{18, 6};
    static constexpr std::array<qreal, 2> dot{3, 3};
    static constexpr std::array<qreal, 4> dashDot{9, 6, 3, 6};
    static constexpr std::array<qreal, 6> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case LineStyle::Dash:
        return dash;
    case LineStyle::Dot:
        return dot;
    case LineStyle::DashDot:
        return dashDot;
    case LineStyle::DashDotDot:
        return dashDotDot;
    default:
        return {};
    }
}

QColor ToQColor(platform::Colour c, bool complement) {
    if (complement)
        return QColor(255 - c.red, 255 - c.green, 255 - c.blue);
    return QColor(c.red, c.green, c.blue);
}

int ClampCoordinate(int v) {
    return std::clamp(v, -kSafeCoordinate, kSafeCoordinate);
}

// The rectangle with right and bottom as its first pixels outside, cut to
// the safe range; empty when right <= left or bottom <= top.
QRect ToQRect(const platform::Rect& r) {
    const int left = ClampCoordinate(r.left);
    const int top = ClampCoordinate(r.top);
    const int right = ClampCoordinate(r.right);
    const int bottom = ClampCoordinate(r.bottom);
    if (right <= left || bottom <= top)
        return {};
    return QRect(left, top, right - left, bottom - top);
}

bool IsSafe(QPoint p) {
    return std::abs(p.x()) <= kSafeCoordinate && std::abs(p.y()) <= kSafeCoordinate;
}

// Cuts the segment a-b to the box (Liang-Barsky); false when nothing of it
// lies inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                         box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Program texts are UTF-8; a byte string that is not valid UTF-8 (an old
// file name, say) is taken as Latin-1, one character per byte, as the
// character measurements take it.
QString ToQString(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.contains(QChar::ReplacementCharacter) && text.find("\xEF\xBF\xBD") == text.npos)
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return s;
}

QFont::StyleHint HintFor(const QString& face) {
    const QString f = face.toLower();
    if (f.contains("courier") || f.contains("mono") || f.contains("fixed") || f.contains("console"))
        return QFont::TypeWriter;
    if (!f.contains("sans") && (f.contains("times") || f.contains("roman") || f.contains("serif")))
        return QFont::Serif;
    return QFont::SansSerif;
}

platform::Rect DefaultArea(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    if (const auto* widget = dynamic_cast<const QWidget*>(device)) {
        const QRect r = widget->rect();
        return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    const qreal dpr = device->devicePixelRatio();
    return {0, 0, qRound(device->width() / dpr), qRound(device->height() / dpr)};
}

// The device's surface in the painter's coordinates.
QRect VisibleRect(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    QRect r;
    if (const auto* widget = dynamic_cast<const QWidget*>(device))
        r = widget->rect();
    else {
        const qreal dpr = device->devicePixelRatio();
        r = QRect(0, 0, qCeil(device->width() / dpr), qCeil(device->height() / dpr));
    }
    bool invertible = false;
    const QTransform inverse = painter.worldTransform().inverted(&invertible);
    return invertible ? inverse.mapRect(r) : QRect();
}

} // namespace

QtCanvas::QtCanvas(QPainter& painter) : QtCanvas(painter, DefaultArea(painter)) {}

QtCanvas::QtCanvas(QPainter& painter, Colours colours) : QtCanvas(painter, DefaultArea(painter)) {
    if (colours == Colours::GreyScale)
        caps_.bitsPixel = 1;
}

QtCanvas::QtCanvas(QPainter& painter, const platform::Rect& area) : painter_(painter), area_(area) {
    painter_.save();
    if (const QPaintDevice* device = painter_.device()) {
        caps_ = CapsOf(*device);
        dashUnit_ = std::max(1, qRound(device->logicalDpiY() / 96.0));
    }
    xorExact_ = painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster;
    hadClip_ = painter_.hasClipping();
    if (hadClip_)
        initialClip_ = painter_.clipRegion();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    defaultFont_ = painter_.font();
    qfont_ = defaultFont_;
}

QtCanvas::~QtCanvas() {
    painter_.restore();
}

namespace {

// The caps of a surface of `pixels` and `mm`, with the colour depth of
// `device`; the size in millimetres from its logical resolution when it
// gives none.
platform::DeviceCaps SurfaceCaps(QSize pixels, QSize mm, const QPaintDevice& device) {
    platform::DeviceCaps caps;
    caps.planes = 1;
    caps.horzRes = pixels.width();
    caps.vertRes = pixels.height();
    caps.horzSizeMm = mm.width();
    caps.vertSizeMm = mm.height();
    if ((caps.horzSizeMm <= 0 || caps.vertSizeMm <= 0) && device.logicalDpiX() > 0 &&
        device.logicalDpiY() > 0) {
        caps.horzSizeMm = qRound(caps.horzRes * 25.4 / device.logicalDpiX());
        caps.vertSizeMm = qRound(caps.vertRes * 25.4 / device.logicalDpiY());
    }
    caps.bitsPixel = device.depth() > 0 ? device.depth() : 24;
    return caps;
}

} // namespace

platform::DeviceCaps QtCanvas::CapsOfImage(QSize size, QImage::Format format) {
    // A new image has the resolution and depth of any other of its format,
    // one pixel as well as a screenful: the default logical resolution,
    // which it keeps in dots per metre unrounded, and its size in
    // millimetres follows from that as the image reckons it.
    const QImage probe(1, 1, format);
    const qreal dpmx = probe.logicalDpiX() * 100 / qreal(2.54);
    const qreal dpmy = probe.logicalDpiY() * 100 / qreal(2.54);
    return SurfaceCaps(
        size, QSize(qRound(size.width() * 1000 / dpmx), qRound(size.height() * 1000 / dpmy)),
        probe);
}

platform::DeviceCaps QtCanvas::CapsOf(const QPaintDevice& device) {
    if (const auto* widget = dynamic_cast<const QWidget*>(&device)) {
        if (const QScreen* screen = widget->screen()) {
            platform::DeviceCaps caps;
            caps.planes = 1;
            const QRect g = screen->geometry();
            caps.horzRes = g.width();
            caps.vertRes = g.height();
            const QSizeF mm = screen->physicalSize();
            caps.horzSizeMm = qRound(mm.width());
            caps.vertSizeMm = qRound(mm.height());
            if (caps.horzSizeMm <= 0 || caps.vertSizeMm <= 0) {
                caps.horzSizeMm = qRound(g.width() * 25.4 / screen->logicalDotsPerInchX());
                caps.vertSizeMm = qRound(g.height() * 25.4 / screen->logicalDotsPerInchY());
            }
            caps.bitsPixel = screen->depth() > 0 ? screen->depth() : 24;
            return caps;
        }
    }
    const qreal dpr = device.devicePixelRatio();
    return SurfaceCaps(QSize(qRound(device.width() / dpr), qRound(device.height() / dpr)),
                       QSize(device.widthMM(), device.heightMM()), device);
}

void QtCanvas::SelectPen(const platform::Pen& pen) {
    pen_ = pen;
}

void QtCanvas::SelectBrush(const platform::Brush& brush) {
    brush_ = brush;
}

bool QtCanvas::SelectFont(const platform::Font& font) {
    if (!painter_.isActive() || font.height < -32767 || font.height > 32767)
        return false;
    QFont f = painter_.device() ? QFont(defaultFont_, painter_.device()) : defaultFont_;
    if (!font.face.empty()) {
        const QString face = ToQString(font.face);
        f.setFamilies({face});
        f.setStyleHint(HintFor(face));
    }
    if (font.weight > 0)
        f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    if (font.height < 0) {
        f.setPixelSize(-font.height);
    } else if (font.height > 0) {
        // The cell height (ascent plus descent) is asked for: find the
        // largest character size whose cell fits.
        const auto cell = [&](int pixels) {
            QFont probe = f;
            probe.setPixelSize(pixels);
            return QFontMetrics(probe, painter_.device()).height();
        };
        int size = font.height;
        const int h = cell(size);
        if (h > font.height)
            size = std::max(1, static_cast<int>(std::int64_t{font.height} * font.height / h));
        while (size > 1 && cell(size) > font.height)
            --size;
        while (size < font.height && cell(size + 1) <= font.height)
            ++size;
        f.setPixelSize(size);
    }
    qfont_ = f;
    font_ = font;
    painter_.setFont(qfont_);
    return true;
}

void QtCanvas::SetTextColour(platform::Colour colour) {
    textColour_ = colour;
}

void QtCanvas::SetRasterMode(platform::RasterMode mode) {
    mode_ = mode;
}

void QtCanvas::SetClipRect(const platform::Rect& rect) {
    clip_ = rect;
    ApplyClip();
}

void QtCanvas::RemoveClip() {
    clip_.reset();
    ApplyClip();
}

void QtCanvas::ApplyClip() {
    if (hadClip_)
        painter_.setClipRegion(initialClip_);
    else
        painter_.setClipping(false);
    if (!clip_)
        return;
    // An empty rectangle leaves nothing to draw in.
    const QRect r = ToQRect(*clip_);
    painter_.setClipRect(r.isEmpty() ? QRect(0, 0, 0, 0) : r,
                         hadClip_ ? Qt::IntersectClip : Qt::ReplaceClip);
}

int QtCanvas::CharWidth(char c) {
    return painter_.fontMetrics().horizontalAdvance(QChar(static_cast<uchar>(c)));
}

platform::Extent QtCanvas::TextExtent(std::string_view text) {
    const QFontMetrics fm = painter_.fontMetrics();
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

QPen QtCanvas::MakePen(bool complement) const {
    if (pen_.style == LineStyle::Null)
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(pen_.colour, complement));
    const int width = std::max(pen_.width, 1);
    const std::span<const qreal> pattern = DashPattern(pen_.style);
    if (width <= 1) {
        pen.setWidth(0); // one device pixel, whatever the transform
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setWidth(width);
        // Wide solid pens end round, like the system's wide pens; the
        // dashes of a wide broken line keep square ends so the gaps stay.
        pen.setCapStyle(pattern.empty() ? Qt::RoundCap : Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    if (!pattern.empty()) {
        // On a printer the pattern grows with the resolution so that it
        // looks on paper as it does on screen; a wide pen stretches it.
        const qreal penPixels = static_cast<qreal>(width);
        const qreal scale = std::max(width, dashUnit_) / penPixels;
        QList<qreal> dashes;
        for (qreal v : pattern)
            dashes.append(v * scale);
        pen.setDashPattern(dashes);
    }
    return pen;
}

QBrush QtCanvas::MakeBrush(bool complement) const {
    if (brush_.hollow)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(brush_.colour, complement));
}

template <typename Draw> void QtCanvas::DrawFigure(const QRect& bounds, Draw draw) {
    const bool xorMode = mode_ == RasterMode::Xor;
    if (!xorMode || !xorExact_) {
        painter_.setPen(MakePen(xorMode));
        painter_.setBrush(MakeBrush(xorMode));
        draw(painter_);
        return;
    }
    QRect target = bounds.intersected(VisibleRect(painter_));
    if (clip_)
        target = target.intersected(ToQRect(*clip_));
    if (target.isEmpty())
        return;
    const qreal dpr = painter_.device()->devicePixelRatio();
    QImage layer((QSizeF(target.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return; // no memory for the layer: the figure is left out
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, false);
        lp.translate(-target.topLeft());
        lp.setPen(MakePen(false));
        lp.setBrush(MakeBrush(false));
        draw(lp);
    }
    // Transparent layer pixels leave the picture alone; the colour bits of
    // the drawn ones are XORed into it (the raster operation keeps the
    // destination's alpha).
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_.drawImage(target.topLeft(), layer);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtCanvas::DrawSegments(QPainter& p, std::span<const QPoint> points) const {
    const bool thin = pen_.width <= 1;
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (thin && raster) {
        DrawThinPixels(p, points);
        return;
    }
    if (std::all_of(points.begin(), points.end(), IsSafe)) {
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }
    const QRectF box(-kSafeCoordinate, -kSafeCoordinate, 2.0 * kSafeCoordinate,
                     2.0 * kSafeCoordinate);
    for (std::size_t i = 1; i < points.size(); ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        if (ClipSegment(a, b, box) && a != b)
            p.drawLine(QLineF(a, b));
    }
}

void QtCanvas::DrawThinPixels(QPainter& p, std::span<const QPoint> points) const {
    // The painter's own thin lines leave out whichever end comes last in its
    // own drawing direction, not the end the line was drawn to; so the
    // pixels are chosen here. Pixel i of a segment of n steps lies i steps
    // along the longer axis and round(i * minor / major) along the other,
    // for i = 0 ... n - 1: the start is covered, the end is not, and the
    // strokes of a path never share a pixel. The dash pattern runs on from
    // one segment to the next, pixel by pixel.
    QRect box = VisibleRect(p);
    if (clip_)
        box = box.intersected(ToQRect(*clip_));
    if (box.isEmpty())
        return;
    std::vector<bool> mask; // on and off per pixel of one pattern period
    const std::span<const qreal> pattern = DashPattern(pen_.style);
    for (std::size_t k = 0; k < pattern.size(); ++k)
        mask.insert(mask.end(), static_cast<std::size_t>(pattern[k]) * dashUnit_, k % 2 == 0);
    const QRectF safe(-kSafeCoordinate, -kSafeCoordinate, 2.0 * kSafeCoordinate,
                      2.0 * kSafeCoordinate);
    // On an image painted without transform, opaque, in plain copy-over
    // mode and clipped to no more than a rectangle, a pixel is the pen's
    // colour written into its scanline; everywhere else they are collected
    // and handed to the painter.
    QRgb* bits = nullptr;
    qsizetype stride = 0;
    QRgb colour = 0;
    if (const QPaintDevice* device = p.device(); device && device->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(const_cast<QPaintDevice*>(device));
        const QImage::Format f = image->format();
        const bool plainFormat = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                                 f == QImage::Format_ARGB32_Premultiplied;
        bool clipIsRect = true;
        if (p.hasClipping()) {
            const QRegion region = p.clipRegion();
            clipIsRect = region.rectCount() <= 1;
            box = box.intersected(region.boundingRect());
        }
        if (plainFormat && clipIsRect && image->devicePixelRatio() == 1.0 &&
            p.deviceTransform().isIdentity() && p.opacity() == 1.0 &&
            p.compositionMode() == QPainter::CompositionMode_SourceOver &&
            p.pen().color().alpha() == 255) {
            box = box.intersected(image->rect());
            stride = image->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
            bits = reinterpret_cast<QRgb*>(image->bits());
            colour = p.pen().color().rgba();
        }
    }
    if (box.isEmpty())
        return;
    std::vector<QPoint>& pixels = pixels_;
    pixels.clear();
    QPoint previous(INT_MIN, INT_MIN);
    std::int64_t phase = 0;
    for (std::size_t s = 1; s < points.size(); ++s) {
        QPoint a = points[s - 1];
        QPoint b = points[s];
        if (!IsSafe(a) || !IsSafe(b)) {
            QPointF fa = a;
            QPointF fb = b;
            if (!ClipSegment(fa, fb, safe))
                continue;
            a = fa.toPoint();
            b = fb.toPoint();
        }
        const std::int64_t dx = std::int64_t{b.x()} - a.x();
        const std::int64_t dy = std::int64_t{b.y()} - a.y();
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
        const std::int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
        if (major == 0)
            continue;
        const int majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
        const int minorStep = (xMajor ? dy : dx) > 0 ? 1 : -1;
        const std::int64_t majorStart = xMajor ? a.x() : a.y();
        const std::int64_t minorStart = xMajor ? a.y() : a.x();
        // Only the steps whose longer-axis position is on the surface.
        const std::int64_t lo = xMajor ? box.left() : box.top();
        const std::int64_t hi = xMajor ? box.right() : box.bottom();
        std::int64_t first = majorStep > 0 ? lo - majorStart : majorStart - hi;
        std::int64_t last = majorStep > 0 ? hi - majorStart : majorStart - lo;
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, major - 1);
        if (first > last) {
            phase += major;
            continue;
        }
        // The quotient and remainder of (2 i minor + major) / (2 major) are
        // carried from one step to the next: the remainder grows by
        // 2 minor <= 2 major, so the quotient grows by at most one.
        const std::int64_t twoMajor = 2 * major;
        std::int64_t numerator = 2 * first * minor + major;
        std::int64_t quotient = numerator / twoMajor;
        std::int64_t remainder = numerator % twoMajor;
        const std::size_t period = mask.size();
        std::size_t dash =
            period != 0
                ? static_cast<std::size_t>((phase + first) % static_cast<std::int64_t>(period))
                : 0;
        // The longer-axis position is on the surface for every step kept;
        // the other axis is checked per pixel.
        const std::int64_t minorLo = xMajor ? box.top() : box.left();
        const std::int64_t minorHi = xMajor ? box.bottom() : box.right();
        if (bits != nullptr && period == 0) {
            // A solid stroke on a bare image: each pixel is one store,
            // walked along the scanlines by index.
            const qsizetype majorDelta = xMajor ? majorStep : majorStep * stride;
            const qsizetype minorDelta = xMajor ? minorStep * stride : minorStep;
            std::int64_t m = minorStart + minorStep * quotient;
            const std::int64_t M = majorStart + majorStep * first;
            qsizetype at = xMajor ? m * stride + M : M * stride + m;
            for (std::int64_t i = first; i <= last; ++i) {
                if (m >= minorLo && m <= minorHi)
                    bits[at] = colour;
                at += majorDelta;
                remainder += 2 * minor;
                if (remainder >= twoMajor) {
                    remainder -= twoMajor;
                    m += minorStep;
                    at += minorDelta;
                }
            }
            phase += major;
            continue;
        }
        for (std::int64_t i = first; i <= last; ++i) {
            const std::int64_t offset = quotient;
            const bool on = period == 0 || mask[dash];
            remainder += 2 * minor;
            if (remainder >= twoMajor) {
                remainder -= twoMajor;
                ++quotient;
            }
            if (period != 0 && ++dash == period)
                dash = 0;
            if (!on)
                continue;
            const std::int64_t m = minorStart + minorStep * offset;
            if (m < minorLo || m > minorHi)
                continue;
            const std::int64_t M = majorStart + majorStep * i;
            const QPoint pt = xMajor ? QPoint(int(M), int(m)) : QPoint(int(m), int(M));
            if (bits != nullptr) {
                bits[static_cast<qsizetype>(pt.y()) * stride + pt.x()] = colour;
            } else if (pt != previous) {
                // A pixel drawn again right away changes nothing.
                pixels.push_back(pt);
                previous = pt;
            }
        }
        phase += major;
    }
    if (pixels.empty())
        return;
    const QPen saved = p.pen();
    QPen dotPen(saved.color(), 0, Qt::SolidLine, Qt::SquareCap);
    p.setPen(dotPen);
    p.drawPoints(pixels.data(), static_cast<int>(pixels.size()));
    p.setPen(saved);
}

namespace {

QRect BoundsOf(std::span<const QPoint> points, int penWidth) {
    int left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (const QPoint& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const int margin = std::max(penWidth, 1) + 2;
    return QRect(QPoint(ClampCoordinate(left) - margin, ClampCoordinate(top) - margin),
                 QPoint(ClampCoordinate(right) + margin, ClampCoordinate(bottom) + margin));
}

} // namespace

void QtCanvas::Line(platform::Point from, platform::Point to) {
    // A line of no length covers no pixel: its start is its end.
    if (pen_.style == LineStyle::Null || from == to)
        return;
    const std::array<QPoint, 2> points{QPoint(from.x, from.y), QPoint(to.x, to.y)};
    DrawFigure(BoundsOf(points, pen_.width), [&](QPainter& p) { DrawSegments(p, points); });
}

void QtCanvas::Polyline(std::span<const platform::Point> points) {
    if (pen_.style == LineStyle::Null || points.size() < 2)
        return;
    // Repeated points add strokes of no length, which would put a pixel on
    // the final point.
    std::vector<QPoint>& path = path_; // kept between calls: no allocation per figure
    path.clear();
    path.reserve(points.size());
    for (const platform::Point& pt : points) {
        const QPoint q(pt.x, pt.y);
        if (path.empty() || path.back() != q)
            path.push_back(q);
    }
    if (path.size() < 2)
        return;
    DrawFigure(BoundsOf(path, pen_.width), [&](QPainter& p) { DrawSegments(p, path); });
}

void QtCanvas::Ellipse(const platform::Rect& box) {
    const platform::Rect normal{std::min(box.left, box.right), std::min(box.top, box.bottom),
                                std::max(box.left, box.right), std::max(box.top, box.bottom)};
    const QRect r = ToQRect(normal);
    if (r.isEmpty() || (pen_.style == LineStyle::Null && brush_.hollow))
        return;
    // The painter's outline of a w x h rectangle spans w + 1 pixels; the
    // box's right and bottom edges are outside the ellipse.
    const QRect inner(r.left(), r.top(), r.width() - 1, r.height() - 1);
    const int margin = std::max(pen_.width, 1) + 2;
    DrawFigure(r.adjusted(-margin, -margin, margin, margin),
               [&](QPainter& p) { p.drawEllipse(inner); });
}

void QtCanvas::SetPixel(platform::Point at, platform::Colour colour) {
    if (!IsSafe(QPoint(at.x, at.y)))
        return;
    painter_.fillRect(QRect(at.x, at.y, 1, 1), ToQColor(colour, false));
}

void QtCanvas::FillRect(const platform::Rect& rect, platform::Colour colour) {
    const QRect r = ToQRect(rect);
    if (!r.isEmpty())
        painter_.fillRect(r, ToQColor(colour, false));
}

void QtCanvas::FrameRect(const platform::Rect& rect, platform::Colour colour) {
    const QRect r = ToQRect(rect);
    if (r.isEmpty())
        return;
    const QColor c = ToQColor(colour, false);
    painter_.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    painter_.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    painter_.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    painter_.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

void QtCanvas::DrawImage(const platform::Rect& target, const platform::ImageView& image,
                         const platform::Rect& source) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || target.Width() <= 0 ||
        target.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
        return;
    // The caller's pixels, wrapped without a copy; nearest-pixel scaling so
    // that every cell keeps its one colour.
    const QImage wrapped(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                         static_cast<qsizetype>(image.stride) * 4, QImage::Format_RGB32);
    const bool smooth = painter_.testRenderHint(QPainter::SmoothPixmapTransform);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(ToQRect(target), wrapped,
                       QRect(source.left, source.top, source.Width(), source.Height()));
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void QtCanvas::DrawText(const platform::Rect& rect, std::string_view text, unsigned flags) {
    namespace t = platform::text;
    const platform::Rect normal{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                                std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
    const QRect r(QPoint(ClampCoordinate(normal.left), ClampCoordinate(normal.top)),
                  QPoint(ClampCoordinate(normal.right) - 1, ClampCoordinate(normal.bottom) - 1));
    int qflags = 0;
    switch (flags & t::HorizontalMask) {
    case t::Center:
        qflags |= Qt::AlignHCenter;
        break;
    case t::Left:
        qflags |= Qt::AlignLeft;
        break;
    default:
        qflags |= Qt::AlignRight;
        break;
    }
    if (flags & t::WordBreak) {
        qflags |= Qt::TextWordWrap | Qt::AlignTop;
    } else {
        qflags |= Qt::TextSingleLine;
        if ((flags & t::VerticalMask) == t::Bottom)
            qflags |= Qt::AlignBottom;
        else if (flags & t::VCenter)
            qflags |= Qt::AlignVCenter;
        else
            qflags |= Qt::AlignTop;
    }
    if (!(flags & t::NoPrefix))
        qflags |= Qt::TextShowMnemonic;
    if (flags & t::NoClip)
        qflags |= Qt::TextDontClip;
    painter_.setPen(QPen(ToQColor(textColour_, false)));
    painter_.drawText(r, qflags, ToQString(text));
}

} // namespace quorbit::qt
