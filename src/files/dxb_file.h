// Import of AutoCAD binary drawing-interchange files (DXB), as made when a
// picture was plotted to a DXB file: each polyline of the drawing becomes a
// curve, mapped back from the drawing's pixels to data with the plot mapping
// stored in the file's last 28 bytes. A trailer behind the drawing carries
// either the program's own picture info or a few texts of other plotters.
#pragma once

#include <string_view>

#include "files/dat_file.h"

namespace quorbit {

// Results of ReadDxbFile besides 0 (read, or not a DXB file at all).
constexpr int kDxbVersionRefused = 1;
constexpr int kDxbNoMemory = -1;
constexpr int kDxbEndedEarly = -2; // the file ends inside the drawing or its trailer
constexpr int kDxbCannotOpen = -3;

// Reads the file at the current file's path into the picture; with `add`
// the curves are appended, else the picture is cleared first (once the file
// could be opened). The curves read before a fault stay.
int ReadDxbFile(DataFileContext& context, bool add);

// The same reader on the file's bytes in memory.
int ReadDxbBytes(DataFileContext& context, bool add, std::string_view bytes);

} // namespace quorbit
