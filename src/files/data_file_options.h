// How DAT files are written: the delimiter between columns, the width of
// each number and whether the curves are sorted by their number of points.
// Section "DataFile" of the settings file, edited in the Data File Options
// dialog.
#pragma once

#include <cstdint>

#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit {

constexpr int kDataFileOptionsTemplate = 157;

struct DataFileOptions {
    std::uint16_t DelimitterID = 1; // 0 space, 1 tab, 2 comma
    std::uint16_t ColumnWidth = 12; // characters per number, 6 to 32
    std::uint16_t sort = 1;         // most points first
};

// The narrowest and widest columns the writer makes.
constexpr std::uint16_t kMinColumnWidth = 6;
constexpr std::uint16_t kMaxColumnWidth = 32;

// The delimiter character of DelimitterID; an unknown value, which only a
// hand-edited settings file can hold, gives the default tab.
char DelimiterCharacter(std::uint16_t delimitterId);
// ColumnWidth held to 6..32: a file edited to 60000 would otherwise turn
// every saved picture into gigabytes of blanks.
int EffectiveColumnWidth(std::uint16_t columnWidth);

// The rows of dialog 157: the radio group 1228-1230, the width field 1100
// and the check box 1098. They refer to `options`, which must outlive the
// table.
SettingTable MakeDataFileOptionsTable(DataFileOptions& options);

// Joins the load-all and save-all lists at the position of the Data File
// Options. The Ui and the table must outlive the registry's use of them.
void JoinDataFileOptions(SettingsRegistry& registry, Ui& ui, SettingTable& table);

} // namespace quorbit
