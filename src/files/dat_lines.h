// The lines of a DAT file as text: one line per point index, one field pair
// per curve, numbers as "%*g" in the column width, the delimiter between
// pairs and CR LF at the end (see dat_file.h for the layout). Large pictures
// are formatted in blocks of lines on several threads; the blocks reach the
// sink in file order, so the text is the same as from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "curves/curve_store.h"
#include "files/data_file_options.h"

namespace quorbit {

// Appends lines [first, last) of the picture's DAT text to `out`.
void FormatDatLines(const CurveSet& picture, const DataFileOptions& options, std::uint32_t first,
                    std::uint32_t last, std::vector<char>& out);

// Receives the text in order, a block at a time; false stops the writing.
using DatTextSink = std::function<bool(const char* text, std::size_t size)>;

// The whole text, handed to the sink in pieces of about a megabyte. With
// more than one thread allowed and a picture of many points, blocks of lines
// are formatted side by side. Returns false when the sink refused a piece.
bool FormatDatText(const CurveSet& picture, const DataFileOptions& options, const DatTextSink& sink,
                   unsigned threads);

// The threads worth using: the cores this process may run on, at least 1.
unsigned DatFormatThreads();

} // namespace quorbit
