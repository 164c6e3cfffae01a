/*
 * Checks the data file options from their defaults, through the table that binds them to dialog
 * controls and settings keys, to the values the writer derives from them. The table holds pointers
 * to the members of one DataFileOptions, so loading and saving through it act directly on that
 * object, which must outlive the table. A registry runs the load and save steps by slot, and a
 * temporary settings file shows what is read and what is written back.
 */
#include "files/data_file_options.h"

#include <string>

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "file_fixture.h"
#include "settings/settings_file.h"

namespace quorbit {
namespace {

TEST(DataFileOptions, RowsOfDialog157) {
    DataFileOptions options;
    EXPECT_EQ(options.DelimitterID, 1);
    EXPECT_EQ(options.ColumnWidth, 12);
    EXPECT_EQ(options.sort, 1);
    const SettingTable table = MakeDataFileOptionsTable(options);
    // The loop below indexes three rows, so a wrong count has to end the test here.
    ASSERT_EQ(table.RowCount(), 3);
    struct Row {
        std::uint16_t control;
        SettingType type;
        const char* key;
        std::uint16_t* target;
        // Only the column width carries a range; the radio group and the check box have 0 for both
        // limits.
        std::uint16_t low, high;
    } rows[] = {
        {1228, SettingType::RadioGroup, "DelimitterID", &options.DelimitterID, 0, 0},
        {1100, SettingType::UnsignedInt, "ColumnWidth", &options.ColumnWidth, 6, 32},
        {1098, SettingType::CheckBox, "sort", &options.sort, 0, 0},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const SettingField& f = table.rows[i];
        EXPECT_EQ(f.control, rows[i].control);
        EXPECT_EQ(f.type, rows[i].type);
        EXPECT_EQ(f.section, "DataFile");
        EXPECT_EQ(f.key, rows[i].key);
        EXPECT_EQ(std::get<std::uint16_t*>(f.target), rows[i].target);
        EXPECT_EQ(CellUnsigned(f.low), rows[i].low);
        EXPECT_EQ(CellUnsigned(f.high), rows[i].high);
    }
}

TEST(DataFileOptions, LoadAndSaveAtTheirPlaceInTheLists) {
    testing::TempDir dir;
    const std::string path = dir.File("kyn.ini");
    fakes::FakeHost host;
    Ui ui{host};
    DataFileOptions options;
    SettingTable table = MakeDataFileOptionsTable(options);
    SettingsRegistry registry;
    // Each load callback pushes its own number, which records the sequence in which the registry
    // calls them.
    std::vector<int> order;
    // Neighbours in the lists: the curve styles before, the waveforms after.
    registry.Join(SettingsSlot::WaveformPrograms, [&](std::string_view) { order.push_back(11); },
                  {});
    JoinDataFileOptions(registry, ui, table);
    registry.Join(SettingsSlot::CurveStyles, [&](std::string_view) { order.push_back(9); }, {});
    // A second entry joins the slot the options already occupy. The joins run in the order 11,
    // options, 9, 10, yet loading must give 9, 10, 11, so the slot decides and not the order of
    // joining.
    registry.Join(SettingsSlot::DataFileOptions, [&](std::string_view) { order.push_back(10); },
                  {});

    testing::WriteBytes(path, "[DataFile]\r\nDelimitterID=2\r\nColumnWidth=20\r\n");
    LoadAllSettings(registry, path);
    EXPECT_EQ(order, (std::vector<int>{9, 10, 11}));
    EXPECT_EQ(options.DelimitterID, 2);
    EXPECT_EQ(options.ColumnWidth, 20);
    EXPECT_EQ(options.sort, 1); // missing: unchanged

    // The value differs from the default 1, so the line `sort=0` can only come from this object.
    // The key was absent from the file and is added after the two that were there.
    options.sort = 0;
    SaveAllSettings(registry, path);
    EXPECT_EQ(testing::ReadBytes(path),
              "[DataFile]\r\nDelimitterID=2\r\nColumnWidth=20\r\nsort=0\r\n");
}

TEST(DataFileOptions, DelimiterAndWidthAsTheWriterUsesThem) {
    EXPECT_EQ(DelimiterCharacter(0), ' ');
    EXPECT_EQ(DelimiterCharacter(1), '\t');
    EXPECT_EQ(DelimiterCharacter(2), ',');
    // An id beyond the three choices falls back to the tab.
    EXPECT_EQ(DelimiterCharacter(3), '\t');
    // Widths are clamped to 6 through 32, so 0 gives 6 and 65535 gives 32.
    EXPECT_EQ(EffectiveColumnWidth(0), 6);
    EXPECT_EQ(EffectiveColumnWidth(6), 6);
    EXPECT_EQ(EffectiveColumnWidth(32), 32);
    EXPECT_EQ(EffectiveColumnWidth(65535), 32);
}

} // namespace
} // namespace quorbit
