// Writing the picture into a file: a PDF page laid out like the printed
// page, or a PNG or SVG image of the main window. The program picks the file
// and does the drawing; the window system makes the surface and writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/canvas.h"

namespace quorbit::platform {

enum class PlotFileFormat : std::uint8_t { Pdf, Png, Svg };

// The format a file name asks for by its extension, in any letter case;
// none for any other name.
inline std::optional<PlotFileFormat> PlotFileFormatOf(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    const std::string_view ext = path.substr(dot + 1);
    const auto is = [ext](std::string_view lower) {
        if (ext.size() != lower.size())
            return false;
        for (std::size_t i = 0; i < ext.size(); ++i) {
            const char c = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] + 32) : ext[i];
            if (c != lower[i])
                return false;
        }
        return true;
    };
    if (is("pdf"))
        return PlotFileFormat::Pdf;
    if (is("png"))
        return PlotFileFormat::Png;
    if (is("svg"))
        return PlotFileFormat::Svg;
    return std::nullopt;
}

class PlotExporter {
public:
    virtual ~PlotExporter() = default;
    // Makes the file and has `draw` paint it once. A PDF is one page of A4
    // paper, drawn as a printer page (onPage true: margins and layout
    // apply). PNG and SVG are images of `size` pixels on white, drawn as a
    // window of that size (onPage false). False when the file cannot be
    // made or written; `draw` is then not called, or its drawing is lost.
    virtual bool Export(std::string_view path, PlotFileFormat format, Extent size,
                        const std::function<void(Canvas& canvas, bool onPage)>& draw) = 0;
    // Makes a file of exactly `pixels` at `dotsPerInch` and has `draw` paint
    // it once, as a window of that size: a PNG image, an SVG drawing, or a
    // PDF page of the size the pixels and the resolution make. Millimetres
    // reported by the canvas follow the resolution, so text and ticks keep
    // their size in print. By default an image or a drawing of the pixels.
    virtual bool ExportAtSize(std::string_view path, PlotFileFormat format, Extent pixels,
                              int dotsPerInch, const std::function<void(Canvas& canvas)>& draw) {
        (void)dotsPerInch;
        return Export(path, format, pixels, [&draw](Canvas& canvas, bool) { draw(canvas); });
    }
    // Why the last Export failed ("<path>: <reason>"), when the exporter
    // knows; empty otherwise.
    virtual std::string LastError() const { return {}; }
    // Whether files can be made now (asked before the user is asked for a
    // name); when not, `why` says so to the user.
    virtual bool Ready(std::string& why) {
        (void)why;
        return true;
    }
};

} // namespace quorbit::platform
