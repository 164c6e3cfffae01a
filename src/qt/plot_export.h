// The picture as a file: a PDF page (QPdfWriter), a PNG image (QImage) or
// an SVG drawing (QSvgGenerator), all drawn through the plot renderer on a
// QPainter canvas, like the window and the printer.
#pragma once

#include <QSize>
#include <string_view>

#include "curves/curve_store.h"
#include "platform/plot_export.h"
#include "plot/renderer.h"

namespace quorbit::qt {

class QtPlotExporter : public platform::PlotExporter {
public:
    // A PDF page is A4 portrait at this many dots per inch, without margins
    // of its own: the Page Setup margins are the only ones.
    static constexpr int kPdfResolution = 600;

    bool Export(std::string_view path, platform::PlotFileFormat format, platform::Extent size,
                const std::function<void(platform::Canvas& canvas, bool onPage)>& draw) override;
};

// The picture into the file named by `path`, in the format its extension
// names: a PDF as the printer would print it (margins, page layout, aspect,
// the info box of layout 5), a PNG or SVG as a main window of `windowSize`
// would show it. False for another extension or a file that cannot be
// written. An empty picture gives an empty page or a white image.
bool ExportPicture(platform::PlotExporter& exporter, std::string_view path, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize);

} // namespace quorbit::qt
