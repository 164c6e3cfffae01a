// The catalog's texts for people: dates as the list shows and takes them,
// the settings of two runs side by side, and the list sorted by a column.
// Shared by the catalog window and the quorbit-catalog tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace quorbit::catalog {

// "2027-01-03 17:45" in local time; empty for 0 (no date).
std::string FormatTime(std::int64_t seconds);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" in local time; a bare date is the
// start of its day, or with `endOfDay` its last second. None when the text
// is not such a date.
std::optional<std::int64_t> ParseDate(std::string_view text, bool endOfDay);

// The columns of the list, in the order shown.
enum class Column { Date, Kind, Status, Operator, Chip, Circuit, Points, Curves, Path, Comment };
inline constexpr int kColumnCount = 10;
const char* ColumnTitle(Column column);
std::string ColumnText(const Entry& entry, Column column);
// Sorts by the column (numbers as numbers, dates by time), the newest
// first among equals.
void SortEntries(std::vector<Entry>& entries, Column column, bool ascending);

// One key of two settings texts.
struct SettingsDifference {
    std::string section, key, left, right;
    bool differs = false;
};
// Every key of either text, in the order of the first text and then the
// keys only the second has.
std::vector<SettingsDifference> CompareSettings(std::string_view left, std::string_view right);

} // namespace quorbit::catalog
