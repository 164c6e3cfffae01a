// The File menu's Export As "PDF, PNG, SVG..." (207): the picture as the
// main window shows it (its zoom included), written as a PDF page, a PNG
// image or an SVG drawing of a size the user chooses, with a border that
// keeps every label inside.
#pragma once

#include <cstdint>

#include "app/program.h"

namespace quorbit::app {

// The Save dialog's file types, in the order the dialog offers them; the
// first is the default.
constexpr const char* kExportPdfFilter = "PDF document (*.pdf)";
constexpr const char* kExportPngFilter = "PNG image (*.png)";
constexpr const char* kExportSvgFilter = "SVG drawing (*.svg)";

// Asks for the file, then writes it in the format its extension names.
// Returns 1 when the file was written; 0 when there is nothing to export,
// the user cancelled, the name has no known extension or the file could
// not be written (each but the cancel with its message).
int ExportPlotCommand(Program& program);

// Export and Print refuse a picture without curves alike, before any
// dialog: "There is no picture to " and the verb ("export", "print"), with
// the information icon. True when the picture was refused.
bool RefuseEmptyPicture(Program& program, std::string_view verb);

// The Export Size dialog, asked after the file name.
constexpr int kExportSizeTemplate = 2102;
constexpr int kExportWidthField = 1301;
constexpr int kExportHeightField = 1302;
constexpr int kExportUnitLabel = 1303;
// Images are made for print: 300 pixels to the inch.
constexpr int kExportImageDpi = 300;

// The size of an exported picture: pixels of an image, or millimetres of a
// page or drawing, each within [low, high].
struct ExportSize {
    bool inPixels = true;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t low = 1;
    std::uint16_t high = 1;
};

// What the dialog offers first: for a PNG the window's size at 300 dpi
// (its aspect kept), for a PDF or an SVG the window's own size in
// millimetres. `client` is the window's client size in pixels at
// `screenDpi`; 0 when there is no window (then 160 x 100 mm).
ExportSize DefaultExportSize(platform::PlotFileFormat format, platform::Extent client,
                             int screenDpi);
// The pixels of the file for the size, and the resolution it is made at.
platform::Extent ExportPixels(const ExportSize& size, int& dotsPerInch);

} // namespace quorbit::app
