/*
 * Builds the plot's key in three stages: choose the rows, size the box, then place and fill it.
 * DrawLegend derives its spacing from the text height, collects the curves that have points and
 * measures their texts. PlaceLegend needs the finished box size, so it runs after that. The box is
 * filled before its rows are drawn, so the curves must already be on the canvas or they would run
 * over the legend.
 */
#include "plot/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quorbit {

using platform::Point;
using platform::Rect;

std::string LegendText(const CurveSet& set, std::uint16_t curve) {
    const Curve& c = CurveAt(set, curve);
    if (!c.name.view().empty())
        return c.name.str();
    char text[32];
    std::snprintf(text, sizeof text, "Curve %u", unsigned{curve});
    return text;
}

namespace {

bool Inside(const Rect& r, double x, double y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

Rect PlaceLegend(const CurveSet& set, const CurveMapping& m, const Rect& frame,
                 platform::Extent box, int gap) {
    // The order of the corners settles ties, because a later one must cover strictly fewer points
    // to win. Counts of 4, 2, 2, 7 choose index 1, the upper left.
    const Rect corners[4] = {
        {frame.right - gap - box.width, frame.top + gap, frame.right - gap,
         frame.top + gap + box.height},
        {frame.left + gap, frame.top + gap, frame.left + gap + box.width,
         frame.top + gap + box.height},
        {frame.right - gap - box.width, frame.bottom - gap - box.height, frame.right - gap,
         frame.bottom - gap},
        {frame.left + gap, frame.bottom - gap - box.height, frame.left + gap + box.width,
         frame.bottom - gap},
    };
    long covered[4] = {0, 0, 0, 0};
    for (std::uint16_t i = 0; i < set.count; ++i) {
        const Curve& c = set.curves[i];
        for (std::uint16_t j = 0; j < c.count; ++j) {
            // Positions stay in double, so a point far outside the frame cannot overflow an
            // integer before it is compared.
            const double px = m.plotLeft + (c.points[j].x - m.minX) / m.xPerPixel;
            const double py = m.plotBottom - (c.points[j].y - m.minY) / m.yPerPixel;
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            // In a small frame the corner boxes can overlap, and a point then counts against each
            // box it lies in.
            for (int k = 0; k < 4; ++k)
                covered[k] += Inside(corners[k], px, py);
        }
    }
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (covered[k] < covered[best])
            best = k;
    return corners[best];
}

void DrawLegend(platform::Canvas& canvas, const CurveSet& set, const CurveMapping& mapping,
                const Rect& frame, int textHeight,
                const std::function<CurveStroke(std::uint16_t)>& strokeOf) {
    if (set.count == 0 || textHeight <= 0)
        return;
    const int gap = std::max(textHeight / 2, 2);
    const int line = textHeight + textHeight / 3 + 1;
    const int sample = 3 * textHeight;
    // Three gaps are set aside: one above and one below the box, and one inside it. With text 12
    // high, gap is 6 and line is 17, so a frame 200 high has room for (200 - 18) / 17 = 10 rows.
    const int room = (frame.Height() - 2 * gap - gap) / line;
    if (room < 1)
        return;
    // Curves without points (not measured yet, or emptied) have no line.
    std::vector<std::uint16_t> listed;
    for (std::uint16_t i = 0; i < set.count; ++i)
        if (set.curves[i].count > 0)
            listed.push_back(i);
    if (listed.empty())
        return;
    const int total = static_cast<int>(listed.size());
    const int lines = std::min(total, room);
    const bool cut = lines < total;
    std::vector<std::string> texts;
    for (int i = 0; i < lines; ++i)
        texts.push_back(LegendText(set, listed[static_cast<std::size_t>(i)]));
    if (cut) {
        char more[48];
        // The last row gives up its own curve to the note, so that curve is counted too: 12 curves
        // in 10 rows leave 9 named and "... (3 more)".
        std::snprintf(more, sizeof more, "... (%d more)", total - (lines - 1));
        texts.back() = more;
    }
    int textWidth = 0;
    for (const std::string& t : texts)
        textWidth = std::max(textWidth, canvas.TextExtent(t).width);
    const platform::Extent box{gap + sample + gap + textWidth + gap, gap + lines * line};
    if (box.width + 2 * gap > frame.Width())
        return;
    const Rect r = PlaceLegend(set, mapping, frame, box, gap);

    canvas.FillRect(r, platform::Rgb(255, 255, 255));
    canvas.FrameRect(r, platform::Rgb(0, 0, 0));
    for (int i = 0; i < lines; ++i) {
        const int top = r.top + gap / 2 + i * line;
        const int mid = top + line / 2;
        const Rect textCell{r.left + gap + sample + gap, top, r.right - gap, top + line};
        canvas.DrawText(textCell, texts[static_cast<std::size_t>(i)],
                        platform::text::Left | platform::text::VCenter | platform::text::NoPrefix);
        // The note stands for several curves, so it gets no sample stroke.
        if (cut && i == lines - 1)
            break;
        const CurveStroke s = strokeOf(listed[static_cast<std::size_t>(i)]);
        canvas.SelectPen(s.pen);
        if (s.joined)
            canvas.Line({r.left + gap, mid}, {r.left + gap + sample, mid});
        if (s.symbols)
            DrawPointSymbol(canvas, {r.left + gap + sample / 2, mid}, s.symbol, s.symbolSize,
                            s.pen.colour);
    }
}

} // namespace quorbit
