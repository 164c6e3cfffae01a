/*
 * Formats a C time as a local date, with fixed English month names that do not follow the locale.
 */
#include "shell/date_text.h"

#include <cstdio>
#include <ctime>

namespace quorbit {

int DateText(std::string& dest, std::int32_t time) {
    dest.clear();
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = time;
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_mon < 0 || local.tm_mon > 11)
        return 0;
    char buf[64];
    // tm_year counts from 1900, so 126 prints as 2026; tm_mon counts from 0 and indexes the table
    // directly.
    std::snprintf(buf, sizeof buf, "%d-%3s-%d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year + 1900);
    dest = buf;
    return 1;
}

} // namespace quorbit
