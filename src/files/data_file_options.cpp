/*
 * Ties the DAT writing options to their dialog controls and their keys in the settings file, and
 * turns stored numbers into values a writer can use. The one table built here serves the dialog
 * rows as well as the load and save steps that the join registers, so a new option needs a field
 * and a row but no further code.
 */
#include "files/data_file_options.h"

#include <string_view>

namespace quorbit {

namespace {
constexpr std::string_view kSection = "DataFile";
} // namespace

char DelimiterCharacter(std::uint16_t delimitterId) {
    switch (delimitterId) {
    case 0:
        return ' ';
    case 2:
        return ',';
    default:
        return '\t';
    }
}

int EffectiveColumnWidth(std::uint16_t columnWidth) {
    // Both limits are themselves allowed: 5 gives 6, 32 stays 32.
    if (columnWidth < kMinColumnWidth)
        return kMinColumnWidth;
    if (columnWidth > kMaxColumnWidth)
        return kMaxColumnWidth;
    return columnWidth;
}

SettingTable MakeDataFileOptionsTable(DataFileOptions& options) {
    SettingTable table;
    table.rows.push_back(RadioGroupRow(1228, options.DelimitterID, kSection, "DelimitterID"));
    table.rows.push_back(UnsignedIntRow(1100, options.ColumnWidth, kSection, "ColumnWidth",
                                        kMinColumnWidth, kMaxColumnWidth));
    table.rows.push_back(CheckBoxRow(1098, options.sort, kSection, "sort"));
    return table;
}

void JoinDataFileOptions(SettingsRegistry& registry, Ui& ui, SettingTable& table) {
    registry.Join(
        SettingsSlot::DataFileOptions,
        [&ui, &table](std::string_view path) { LoadTable(ui, table, path); },
        [&ui, &table](std::string_view path) { SaveTable(ui, table, path); });
}

} // namespace quorbit
