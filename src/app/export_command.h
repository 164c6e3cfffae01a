// The File menu's Export As "PDF, PNG, SVG..." (207): the picture written
// as a PDF page, laid out as the printer would print it, or as a PNG or SVG
// image of the main window as it is shown now, at its size and zoom.
#pragma once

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

} // namespace quorbit::app
