// The points of a DAT file whose info file says how many each curve has,
// read in one pass. The numbers are taken exactly as the number-by-number
// reader takes them (scanf's float read, separators skipped the same way),
// so the values and the counts are the same; only the work is done in one
// tight loop over a large window of the text, and for a large file in
// pieces split at line ends on several threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_store.h"

namespace quorbit {

struct AnnouncedPoints {
    std::uint16_t first = 0;           // index of the file's first curve in the picture
    std::vector<std::uint16_t> counts; // points announced for each of the file's curves
    float xFactor = 1.0f;              // unit prefixes
    float yFactor = 1.0f;
};

// Where the text of the points is: in memory, or in a regular file open for
// reading, whose bytes from offset 0 to its end are read (with pread, so
// the descriptor's position does not matter and is not moved).
struct DatText {
    std::string_view memory;
    int fd = -1;            // >= 0: the file
    std::uint64_t size = 0; // the file's size when it was opened (it may change)
};

// Line k holds point k of every curve announced with more than k points, in
// curve order; reading stops at the first number that is missing. The
// point arrays are reserved for the announced counts, but never for more
// points than the text can hold. Returns 0, or -1 when memory was refused.
int ReadAnnouncedPoints(CurveSet& picture, const AnnouncedPoints& layout, const DatText& text,
                        unsigned threads);
int ReadAnnouncedPoints(CurveSet& picture, const AnnouncedPoints& layout, std::string_view text,
                        unsigned threads);

} // namespace quorbit
