// What a picture says about itself besides its curves: when and how long it
// was measured, the names of graph, sample and designer, the axis units and
// a free comment. The text sizes are those of the info file and the Picture
// Info window (usable length one less than the size).
#pragma once

#include <cstdint>

#include "platform/fixed_text.h"

namespace quorbit {

struct PictureInfo {
    std::int32_t date = 0;  // seconds since 1970-01-01 00:00 (C time()); 0 = no date
    float timeSpent = 0.0f; // duration of the measurement in seconds
    FixedText<64> graphName;
    FixedText<16> xUnit;
    FixedText<16> yUnit;
    FixedText<64> designer;
    FixedText<64> chipName;
    FixedText<64> circuitName;
    FixedText<512> comment; // several lines separated by CR LF
};

} // namespace quorbit
