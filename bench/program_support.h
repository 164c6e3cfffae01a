// What the benchmarks that run the program object share: Benchsim loaded as
// the program's driver, with the boards it shows.
#pragma once

#include <string>

#include "app/program.h"
#include "daq/discovery.h"
#include "daq/driver_loader.h"

namespace quorbit::bench {

// Empty when Benchsim loaded and showed its boards, else what went wrong.
inline std::string LoadBenchsim(app::Program& p, const char* path) {
    std::string error;
    p.driverLibrary = daq::LoadDaqDriver(path, p.driver, error);
    if (!p.driverLibrary.IsLoaded())
        return error.empty() ? "Benchsim did not load" : error;
    if (daq::DiscoverBoards(p.driver, p.boards, p.discoveryReport, "/nonexistent/") != 0)
        return "Benchsim shows no boards";
    return {};
}

} // namespace quorbit::bench
