// quorbit-curves --map: the picture's colour map written into a PNG, PDF or
// SVG file without a screen, drawn as the Map window draws it.
#pragma once

#include <string>

#include "app/program.h"
#include "plot/map_model.h"

namespace quorbit::tools {

struct MapRequest {
    bool wanted = false;
    std::string path; // OUT.png, OUT.pdf or OUT.svg
    MapSettings settings;
};

// Takes --map OUT, --map-value, --map-scale, --map-log and --map-limits out
// of the arguments (argc and argv are left with the others, in order).
// False, with the reason on stderr, for a bad value.
bool TakeMapOptions(int& argc, char** argv, MapRequest& request);

// Writes the map of the program's picture: 0, or with the reason on stderr
// 1 when there is nothing to map and 3 when the file cannot be written.
int WriteMapFile(app::Program& program, const MapRequest& request);

} // namespace quorbit::tools
