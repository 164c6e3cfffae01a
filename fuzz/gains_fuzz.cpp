#include "daq/board_catalog.h"
#include <cstdint>
#include <cstdlib>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto g = quorbit::daq::ParseGains(std::string_view(reinterpret_cast<const char*>(data), size));
    if (g.empty() || g.size() > quorbit::daq::kMaxGains) std::abort();
    for (float x : g) if (!(x > 0) || !std::isfinite(x)) std::abort();
    return 0;
}
