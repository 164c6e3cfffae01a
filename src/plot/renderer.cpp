#include "plot/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/axis_drawing.h"
#include "plot/axis_scaling.h"
#include "plot/curve_drawing.h"
#include "plot/device_units.h"
#include "plot/legend.h"
#include "shell/date_text.h"
#include "shell/unit_prefix.h"

namespace quorbit {

using platform::Canvas;
using platform::Colour;
using platform::DeviceCaps;
using platform::Rect;
namespace text = platform::text;

namespace {

constexpr Colour kTextColour = platform::Rgb(0, 0, 128);
constexpr Colour kBlack = platform::Rgb(0, 0, 0);
// Data units per pixel never go below this, so an axis of zero width still
// maps its one value to a pixel instead of dividing by zero.
constexpr double kMinPerPixel = 1e-32;
// The version the printed info box names.
constexpr double kVersion = 3.13;

// The product is formed in 64 bits so that a high resolution cannot overflow it, and the division
// truncates: 20 mm on a device of 4961 pixels over 210 mm gives 472. A device that reports no
// physical size gives 0.
int MmToPixels(int mm, int res, int sizeMm) {
    if (sizeMm == 0)
        return 0;
    return static_cast<int>(static_cast<std::int64_t>(mm) * res / sizeMm);
}

int MmToPixelsX(int mm, const DeviceCaps& caps) {
    return MmToPixels(mm, caps.horzRes, caps.horzSizeMm);
}

int MmToPixelsY(int mm, const DeviceCaps& caps) {
    return MmToPixels(mm, caps.vertRes, caps.vertSizeMm);
}

// A frame without pixels gets the smallest scale instead of a division by zero or a negative
// scale. A NaN range stays NaN, because std::max returns its first argument when the comparison is
// false.
double PerPixel(double range, int pixels) {
    if (pixels <= 0)
        return kMinPerPixel;
    return std::max(range / pixels, kMinPerPixel);
}

// The range tests here and in TakesHalfHeight depend on the numbering of the layouts: the quarters
// must form one run, with PageUpperHalfWithInfo before them.
bool TakesHalfWidth(unsigned layout) {
    return layout == PageLeftHalf || layout == PageRightHalf ||
           (layout >= PageUpperLeftQuarter && layout <= PageLowerRightQuarter);
}

bool OnTheRight(unsigned layout) {
    return layout == PageRightHalf || layout == PageUpperRightQuarter ||
           layout == PageLowerRightQuarter;
}

bool TakesHalfHeight(unsigned layout) {
    return layout == PageUpperHalf || layout == PageLowerHalf ||
           (layout >= PageUpperHalfWithInfo && layout <= PageLowerRightQuarter);
}

bool OnTheTop(unsigned layout) {
    return layout == PageUpperHalf || layout == PageUpperHalfWithInfo ||
           layout == PageUpperLeftQuarter || layout == PageUpperRightQuarter;
}

// The comment's lines: split at each CR, a following LF belonging to it.
// An empty comment has none.
std::vector<std::string_view> CommentLines(std::string_view comment) {
    // The views point into the comment's own text, which must outlive them. "a\r\nb" gives two
    // lines, a CR at the very end adds no empty line, two CRs in a row give an empty line between
    // them, and a lone LF does not split.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < comment.size()) {
        const std::size_t cr = comment.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.push_back(comment.substr(start));
            break;
        }
        lines.push_back(comment.substr(start, cr - start));
        start = cr + 1;
        if (start < comment.size() && comment[start] == '\n')
            ++start;
    }
    return lines;
}

std::string VersionText() {
    char buf[32];
    // std::to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no
    // terminator, hence the string is built up to r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, kVersion, std::chars_format::fixed, 2);
    return " Quorbit v" + std::string(buf, r.ptr) + " final";
}

// The picture info box of a printed page: one framed row per field, the
// label in the left third, the value beside it.
class InfoBox {
public:
    // Rows are one and a half text heights, so text 50 high gives rows of 75. Rows are addressed
    // by number from the top, and the caller keeps count of them.
    InfoBox(Canvas& canvas, const Rect& box, int textHeight)
        : canvas_(canvas), box_(box), rowHeight_(3 * textHeight / 2),
          split_(box.left + box.Width() / 3) {}

    int ValueWidth() const { return box_.right - split_; }

    void Title(int row, std::string_view text) { Cell(Whole(row), text, text::Center); }
    void Field(int row, std::string_view label, std::string_view value) {
        Cell({box_.left, Top(row), split_, Top(row) + rowHeight_}, label, text::Left);
        Value(row, value);
    }
    // Used alone, this frames just the right-hand cell, which is how the further lines of a
    // comment continue under the first without a label.
    void Value(int row, std::string_view value) {
        Cell({split_, Top(row), box_.right, Top(row) + rowHeight_}, value, text::Left);
    }
    // The last row of the box, whatever the rows above it took.
    void Footer(std::string_view text) {
        Cell({box_.left, box_.bottom - rowHeight_, box_.right, box_.bottom}, text, text::Center);
    }

private:
    int Top(int row) const { return box_.top + row * rowHeight_; }
    Rect Whole(int row) const { return {box_.left, Top(row), box_.right, Top(row) + rowHeight_}; }

    // The texts are names and comments typed by the user: an '&' in them is
    // printed, not taken for a mnemonic.
    void Cell(const Rect& cell, std::string_view text, unsigned align) {
        canvas_.FrameRect(cell, kBlack);
        canvas_.DrawText(cell, text, align | text::VCenter | text::NoPrefix);
    }

    Canvas& canvas_;
    Rect box_;
    int rowHeight_;
    int split_;
};

// " name ", or when that is wider than the cell " ...name " with the first
// 0, 2, 4 ... characters of the name left out, until it fits or no
// character is left.
std::string FileNameText(Canvas& canvas, std::string_view name, int cellWidth) {
    std::string full = " " + std::string(name) + " ";
    if (canvas.TextExtent(full).width <= cellWidth)
        return full;
    std::string shortened;
    // Characters go from the front, so the end of the name survives longest: "data.dat" is tried
    // as "data.dat", "ta.dat", ".dat" and so on behind the dots. Once the name is used up the loop
    // ends with the bare dots, even if they are wider than the cell.
    for (std::size_t dropped = 0;; dropped += 2) {
        // substr throws when its start lies past the end, which a step of 2 reaches with names of
        // odd length.
        const std::string_view rest = dropped < name.size() ? name.substr(dropped) : "";
        shortened = " ..." + std::string(rest) + " ";
        if (rest.empty() || canvas.TextExtent(shortened).width <= cellWidth)
            return shortened;
    }
}

// The font must already be selected, because the file name is fitted by measuring it on the
// canvas.
void DrawInfoBox(Canvas& canvas, const Rect& rect, int textHeight, const CurveSet& set,
                 const PlotSettings& settings) {
    const PictureInfo& info = set.info;
    InfoBox box(canvas, rect, textHeight);
    box.Title(0, "Picture Info:");
    box.Field(1, " Figure Name:", " " + info.graphName.str());
    box.Field(2, " File Name:", FileNameText(canvas, settings.dataFileName, box.ValueWidth()));
    std::string date;
    DateText(date, info.date);
    box.Field(3, " Date/Time:", " " + date);
    box.Field(4, " Chip Name:", " " + info.chipName.str());
    box.Field(5, " Circuit/JJ Name:", " " + info.circuitName.str());
    box.Field(6, " Designer/Measured by:", " " + info.designer.str());

    const std::vector<std::string_view> lines = CommentLines(info.comment.view());
    // Rows from here on depend on the comment. Without one, its label is left out and the Ic(H)
    // title takes row 7; two comment lines move that title to row 9.
    int row = 7;
    for (std::size_t k = 0; k < lines.size(); ++k, ++row) {
        if (k == 0)
            box.Field(row, " Comment:", lines[k]);
        else
            box.Value(row, lines[k]);
    }
    box.Title(row, "Ic(H) Parameters:");
    box.Field(row + 1, " Ic(H) Criteria:", FormatWithUnitPrefix(settings.icHCriterion, "V"));
    box.Field(row + 2,
              " Ic(H) Number Of efforts:", " " + std::to_string(settings.icHNumberOfTimes));
    box.Footer(VersionText());
}

// Turns a curve's style into what the drawing code needs; penWidth and symbolSize are already in
// device pixels. DrawPicture uses it for both the curves and their legend samples.
CurveStroke StrokeOf(const CurveStyle& style, int penWidth, bool monochrome,
                     const AxesOptions& axes, int symbolSize) {
    CurveStroke stroke;
    const int lineStyle = DrawnLineStyle(style);
    stroke.joined = lineStyle != static_cast<int>(platform::LineStyle::Null);
    // "No line" still needs a visible pen for the symbols.
    stroke.pen.style =
        stroke.joined ? static_cast<platform::LineStyle>(lineStyle) : platform::LineStyle::Solid;
    stroke.pen.width = penWidth;
    // On a monochrome device every curve is black, which leaves line style and symbol to tell them
    // apart.
    stroke.pen.colour = monochrome ? kBlack : platform::Rgb(style.red, style.green, style.blue);
    stroke.symbols = axes.GraphSymbolSize != 0;
    stroke.symbol = style.symbol;
    stroke.symbolSize = symbolSize;
    return stroke;
}

} // namespace

// The area is anchored at its lower-left corner: bottom is a y coordinate, and height extends
// upwards from it. For the printer, sizes are kept in millimetres and pixels side by side, because
// the 16:10 fit must compare real lengths; a printer's horizontal and vertical resolutions may
// differ.
PlotArea LayOutPlotArea(PlotTarget target, const DeviceCaps& caps, const Rect& windowArea,
                        const PageSetupOptions& page) {
    PlotArea a;
    if (target != PlotTarget::Printer) {
        a.left = windowArea.left;
        a.bottom = windowArea.bottom;
        a.width = windowArea.Width();
        a.height = windowArea.Height();
        return a;
    }

    a.left = MmToPixelsX(page.MarginLeft, caps);
    a.bottom = caps.vertRes - MmToPixelsY(page.MarginBottom, caps);
    int widthMm = caps.horzSizeMm - page.MarginLeft - page.MarginRight;
    int heightMm = caps.vertSizeMm - page.MarginTop - page.MarginBottom;
    a.width = MmToPixelsX(widthMm, caps);
    a.height = MmToPixelsY(heightMm, caps);

    // A layout number past the last known one prints as a whole page.
    const unsigned layout =
        page.PageLayout <= PageLowerRightQuarter ? page.PageLayout : unsigned{PageWhole};
    if (TakesHalfWidth(layout)) {
        a.width /= 2;
        widthMm /= 2;
        if (OnTheRight(layout))
            a.left += MmToPixelsX(widthMm, caps);
    }
    // Halving the height alone leaves the lower half of the page, since bottom is the anchor; an
    // upper layout must also move bottom up by that half.
    if (TakesHalfHeight(layout)) {
        a.height /= 2;
        heightMm /= 2;
        if (OnTheTop(layout))
            a.bottom -= MmToPixelsY(heightMm, caps);
    }
    if (layout == PageUpperHalfWithInfo) {
        a.hasInfoBox = true;
        // The box fills the half page below the plot, starting at the plot's bottom edge. It must
        // be set before the 16:10 fit, which may change left, bottom and both sizes.
        a.infoBox = {a.left, a.bottom, a.left + a.width, a.bottom + a.height};
    }

    // The golden ratio: a 16:10 box, as wide as the height allows and
    // centred, or as high as the width allows under the top edge.
    if (page.RatioXY == 0) {
        // A space 170 mm wide and 90 mm high gives n = 144, so the plot is narrowed to 144 mm and
        // shifted right by 13. At 170 by 257, n is 411 and does not fit, so the height becomes m =
        // 106 and bottom rises by 151 mm.
        const int n = heightMm * 16 / 10;
        if (n < widthMm) {
            a.left += MmToPixelsX((widthMm - n) / 2, caps);
            a.width = MmToPixelsX(n, caps);
        } else {
            const int m = widthMm * 10 / 16;
            a.bottom -= MmToPixelsY(heightMm - m, caps);
            a.height = MmToPixelsY(m, caps);
        }
    }
    return a;
}

int DrawPicture(PlotTarget target, Canvas& canvas, const CurveSet& set,
                const PlotSettings& settings, PlotView& plotView) {
    if (set.count == 0)
        return kPictureHasNoCurves;

    const DeviceCaps caps = canvas.Caps();
    const AxesOptions& axes = settings.axes;
    // On a screen a few tenths of a millimetre come to a pixel or none: a
    // tick that short hides in the frame line and a symbol is not drawn at
    // all. There the lengths the settings ask for are at least what the eye
    // sees; paper gets them as set.
    const bool screen = target != PlotTarget::Printer;
    const auto seen = [screen](int setting, int pixels, int least) {
        if (!screen || setting == 0 || std::abs(pixels) >= least)
            return pixels;
        return setting < 0 ? -least : least;
    };
    const int bigTick = seen(axes.BigTickSize, TenthsOfMmToPixels(axes.BigTickSize, caps), 4);
    const int smallTick = seen(axes.SmallTickSize, TenthsOfMmToPixels(axes.SmallTickSize, caps), 2);
    const int penWidth = std::max(TenthsOfMmToPixels(axes.PenWidth, caps), 1);
    const int symbolSize =
        seen(axes.GraphSymbolSize, TenthsOfMmToPixels(axes.GraphSymbolSize, caps), 3);

    const Rect surface =
        target == PlotTarget::Printer ? Rect{0, 0, caps.horzRes, caps.vertRes} : canvas.Area();
    if (surface.Width() <= 0 || surface.Height() <= 0)
        return kPictureNoArea;
    const PlotArea area = LayOutPlotArea(target, caps, surface, settings.pageSetup);
    // Margins wider than the paper leave nothing to draw in.
    if (area.width <= 0 || area.height <= 0)
        return kPictureNoArea;

    AxisRange x;
    AxisRange y;
    if (settings.autoScale || target == PlotTarget::DerivativeWindow) {
        x = {CurveSetMinX(set), CurveSetMaxX(set)};
        y = {CurveSetMinY(set), CurveSetMaxY(set)};
        RoundAxisRange(x.min, x.max, axes.GridX);
        RoundAxisRange(y.min, y.max, axes.GridY);
    } else {
        // A zoomed view shows the box the user drew, on finer steps.
        x = {settings.fixedView.minX, settings.fixedView.maxX};
        y = {settings.fixedView.minY, settings.fixedView.maxY};
        RoundZoomRange(x.min, x.max, axes.GridX);
        RoundZoomRange(y.min, y.max, axes.GridY);
    }

    const int textHeight = PointsToPixels(axes.AxesCaptionFontSize, caps);
    canvas.SelectFont({axes.AxesCaptionFontName.str(), -textHeight, 0});
    canvas.SetTextColour(kTextColour);
    const int w0 = canvas.CharWidth('0');

    const int tickSpace = 2 * std::abs(bigTick);
    const AxesMetrics metrics{axes.GridX, axes.GridY, axes.SmallTicksX, axes.SmallTicksY,
                              bigTick,    smallTick,  textHeight};
    // A page keeps its margins of six digits left and two right. On a
    // screen the font may be wider than its digit suggests (a minus sign, a
    // unit in brackets), so the margins there grow to the widest label: the
    // y labels end a tick away from the frame, the x caption is centred
    // under the frame's right edge, and the labels under the frame take the
    // font's full height.
    int leftMargin = 6 * w0;
    int rightMargin = 2 * w0;
    int bottomMargin = textHeight + tickSpace;
    if (target != PlotTarget::Printer) {
        const AxisLabelExtents labels =
            MeasureAxisLabels(canvas, x, y, metrics, set.info.xUnit.view(), set.info.yUnit.view());
        leftMargin = std::max(leftMargin, labels.widestY + std::abs(bigTick) + 1);
        rightMargin = std::max(rightMargin, (labels.xCaptionWidth + 1) / 2);
        bottomMargin = std::max(bottomMargin, labels.height + std::abs(bigTick) + 2);
    }
    const PlotFrame frame{area.left + leftMargin, area.bottom - bottomMargin,
                          area.width - leftMargin - rightMargin,
                          area.height - textHeight / 2 - bottomMargin};
    const double xPerPixel = PerPixel(x.max - x.min, frame.plotWidth);
    const double yPerPixel = PerPixel(y.max - y.min, frame.plotHeight);

    if (target == PlotTarget::Printer && area.hasInfoBox)
        DrawInfoBox(canvas, area.infoBox, textHeight, set, settings);

    DrawPlotAxes(canvas, x, y, frame, metrics, set.info.xUnit.view(), set.info.yUnit.view());

    // A frame without inside (a window smaller than the labels around it)
    // could show no point of a curve.
    if (frame.plotWidth > 0 && frame.plotHeight > 0) {
        canvas.SetClipRect({frame.plotLeft, frame.plotBottom - frame.plotHeight,
                            frame.plotLeft + frame.plotWidth, frame.plotBottom});
        const CurveMapping mapping{frame.plotLeft, frame.plotBottom, x.min,    x.max, y.min,
                                   y.max,          xPerPixel,        yPerPixel};
        const bool monochrome = caps.IsMonochrome();
        for (std::uint16_t i = 0; i < set.count; ++i) {
            const CurveStyle& style = settings.curveStyles.styles[i % kCurveStyleCount];
            DrawCurve(canvas, set.curves[i], mapping,
                      StrokeOf(style, penWidth, monochrome, axes, symbolSize));
        }
        canvas.RemoveClip();
        // The legend stands clear of the ticks that point into the plot.
        const int inward = std::max({bigTick, smallTick, 0});
        if (axes.ShowLegend)
            DrawLegend(canvas, set, mapping,
                       {frame.plotLeft + inward, frame.plotBottom - frame.plotHeight + inward,
                        frame.plotLeft + frame.plotWidth - inward, frame.plotBottom - inward},
                       textHeight, [&](std::uint16_t i) {
                           return StrokeOf(settings.curveStyles.styles[i % kCurveStyleCount],
                                           penWidth, monochrome, axes, symbolSize);
                       });
    }

    if (target == PlotTarget::MainWindow) {
        plotView.plotLeft = static_cast<std::int16_t>(frame.plotLeft);
        plotView.plotBottom = static_cast<std::int16_t>(frame.plotBottom);
        plotView.plotWidth = static_cast<std::uint16_t>(std::max(frame.plotWidth, 0));
        plotView.plotHeight = static_cast<std::uint16_t>(std::max(frame.plotHeight, 0));
        plotView.minX = x.min;
        plotView.maxX = x.max;
        plotView.minY = y.min;
        plotView.maxY = y.max;
        plotView.xPerPixel = xPerPixel;
        plotView.yPerPixel = yPerPixel;
    }
    return kPictureDrawn;
}

} // namespace quorbit
