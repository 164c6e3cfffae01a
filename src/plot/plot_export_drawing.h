// The picture drawn into a file the window system makes: a PDF page laid
// out as the printer lays out its page (margins, page layout, the info box
// of layout 5), a PNG or SVG image drawn as a main window of the image's
// size would show it, with the main window's zoom.
#pragma once

#include <string_view>

#include "curves/curve_store.h"
#include "platform/canvas.h"
#include "platform/plot_export.h"
#include "plot/renderer.h"

namespace quorbit {

// The set into the file at `path` in `format`; `windowSize` is the image's
// size in pixels (a PDF page has its own). False when the file cannot be
// made or written. An empty set gives an empty page or a white image.
bool ExportPicture(platform::PlotExporter& exporter, std::string_view path,
                   platform::PlotFileFormat format, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize);

// The same in the format the path's extension names; false for any other
// extension, without making a file.
bool ExportPicture(platform::PlotExporter& exporter, std::string_view path, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize);

// The set drawn as the main window draws it, into a file of exactly
// `pixels` at `dotsPerInch` (PlotExporter::ExportAtSize), with a border of
// one caption height around the plot so that no label reaches the edge.
bool ExportPictureAtSize(platform::PlotExporter& exporter, std::string_view path,
                         platform::PlotFileFormat format, const CurveSet& set,
                         const PlotSettings& settings, platform::Extent pixels, int dotsPerInch);

// The border ExportPictureAtSize leaves on a device: one caption height.
int ExportBorderPixels(const PlotSettings& settings, const platform::DeviceCaps& caps);

} // namespace quorbit
