#include "plot/plot_export_drawing.h"

#include <optional>

namespace quorbit {

bool ExportPicture(platform::PlotExporter& exporter, std::string_view path,
                   platform::PlotFileFormat format, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize) {
    return exporter.Export(path, format, windowSize, [&](platform::Canvas& canvas, bool onPage) {
        // Only the main window's own paint may move the mapping the mouse
        // works through; a file is not what the screen shows.
        PlotView unused;
        DrawPicture(onPage ? PlotTarget::Printer : PlotTarget::MainWindow, canvas, set, settings,
                    unused);
    });
}

bool ExportPicture(platform::PlotExporter& exporter, std::string_view path, const CurveSet& set,
                   const PlotSettings& settings, platform::Extent windowSize) {
    const std::optional<platform::PlotFileFormat> format = platform::PlotFileFormatOf(path);
    if (!format)
        return false;
    return ExportPicture(exporter, path, *format, set, settings, windowSize);
}

} // namespace quorbit
