// DrawPicture: a curve set drawn as a plot (frame, ticks, grid, labels,
// every curve with its pen and symbol) into the main window, a derivative
// window or a printer page. On paper the plot goes inside the margins, into
// one of ten page layouts, optionally as a 16:10 box, and layout 5 prints
// the picture info box beneath it.
#pragma once

#include <cstdint>
#include <string_view>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "plot/plot_view.h"
#include "settings/curve_styles.h"
#include "settings/program_options.h"

namespace quorbit {

// Where a drawing goes. Only the main window publishes its PlotView, and a
// derivative window always scales to its data.
enum class PlotTarget : std::uint8_t { MainWindow, DerivativeWindow, Printer };

// Results of DrawPicture.
constexpr int kPictureDrawn = 0;
constexpr int kPictureHasNoCurves = -1; // nothing drawn
constexpr int kPictureNoArea = -2;      // nothing drawn

// The page layouts of the Page Setup: which part of the area inside the
// margins the plot takes.
enum PageLayout : std::uint16_t {
    PageWhole = 0,
    PageUpperHalf = 1,
    PageLowerHalf = 2,
    PageLeftHalf = 3,
    PageRightHalf = 4,
    PageUpperHalfWithInfo = 5, // the lower half holds the picture info box
    PageUpperLeftQuarter = 6,
    PageUpperRightQuarter = 7,
    PageLowerLeftQuarter = 8,
    PageLowerRightQuarter = 9,
};

// Everything a drawing reads besides the set. The references must outlive
// the call.
struct PlotSettings {
    PlotSettings(const AxesOptions& a, const PageSetupOptions& p, const CurveStyleTable& s)
        : axes(a), pageSetup(p), curveStyles(s) {}

    const AxesOptions& axes;
    const PageSetupOptions& pageSetup;
    const CurveStyleTable& curveStyles;
    bool autoScale = true;      // AutoScale
    FixedViewRange fixedView{}; // the main window's and the printer's range while autoScale is off
    // What the picture info box prints besides the picture's own info.
    std::string_view dataFileName;      // the current data file, empty when none
    float icHCriterion = 5e-6f;         // "Ic(H)Criterion", volts
    std::uint16_t icHNumberOfTimes = 1; // "Ic(H)NumberOfTimes"
};

// The area a drawing lays its plot out in: lower-left corner and size in
// pixels, and on a page of layout 5 the rectangle of the info box.
struct PlotArea {
    int left = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;
    bool hasInfoBox = false;
    platform::Rect infoBox; // valid when hasInfoBox
    friend bool operator==(const PlotArea&, const PlotArea&) = default;
};

// The drawing area of a window (its client rectangle) or of a page (the
// whole page less the margins, then the page layout and the aspect).
// Millimetres go to pixels by each axis's resolution, truncated.
PlotArea LayOutPlotArea(PlotTarget target, const platform::DeviceCaps& caps,
                        const platform::Rect& windowArea, const PageSetupOptions& page);

// Draws the set. Returns kPictureDrawn, kPictureHasNoCurves (a set without
// curves), or kPictureNoArea (a window or page area without width or
// height, or margins that leave no room). plotView is rewritten only by a
// successful drawing of the main window.
int DrawPicture(PlotTarget target, platform::Canvas& canvas, const CurveSet& set,
                const PlotSettings& settings, PlotView& plotView);

} // namespace quorbit
