// The gains value of nidaq.ini is outside input: any text must give a list
// of one to a hundred positive finite gains.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "daq/board_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto gains =
        quorbit::daq::ParseGains(std::string_view(reinterpret_cast<const char*>(data), size));
    if (gains.empty() || gains.size() > quorbit::daq::kMaxGains)
        std::abort();
    for (float g : gains)
        if (!(g > 0) || !std::isfinite(g))
            std::abort();
    return 0;
}
