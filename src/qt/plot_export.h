// The surfaces of an exported picture: a PDF page (QPdfWriter), a PNG image
// (QImage) or an SVG drawing (QSvgGenerator), each handed to the program's
// drawing as a QPainter canvas, like the window and the printer.
#pragma once

#include <QSize>
#include <string>
#include <string_view>

#include "platform/plot_export.h"

namespace quorbit::qt {

class QtPlotExporter : public platform::PlotExporter {
public:
    // A PDF page is A4 portrait at this many dots per inch, without margins
    // of its own: the Page Setup margins are the only ones.
    static constexpr int kPdfResolution = 600;

    bool Export(std::string_view path, platform::PlotFileFormat format, platform::Extent size,
                const std::function<void(platform::Canvas& canvas, bool onPage)>& draw) override;
    bool ExportAtSize(std::string_view path, platform::PlotFileFormat format,
                      platform::Extent pixels, int dotsPerInch,
                      const std::function<void(platform::Canvas& canvas)>& draw) override;
    std::string LastError() const override { return lastError_; }

private:
    std::string lastError_;
};

} // namespace quorbit::qt
