#pragma once

#include <cstdint>
#include <string>

namespace quorbit {

// "21-Dec-2026": the local date of a C time value, day without a leading
// zero. Returns 0 and leaves dest empty when the time cannot be converted.
int DateText(std::string& dest, std::int32_t time);

} // namespace quorbit
