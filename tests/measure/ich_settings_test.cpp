// The Ic<H> Setup as the settings file and dialog 1540 see it: the keys of
// section "Math", the controls, the limits and the values the program starts
// with. A misspelt key would silently ignore every stored setup.
#include "measure/ich_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "analog_support.h"
#include "fakes/fake_host.h"
#include "settings/settings_file.h"

namespace quorbit::measure {
namespace {

TEST(IcHSetup, KeysControlsLimitsAndBuiltInValues) {
    struct Row {
        std::uint16_t control;
        const char* key;
        const char* written; // the built-in value as saved
        double low, high;
    };
    const Row rows[] = {
        {999, "Ic(H)ForwardStep", "1", 1, 2048},     {998, "Ic(H)BackwardStep", "32", 1, 2048},
        {997, "Ic(H)Criterion", "5E-06", 0, 1e10},   {996, "Ic(H)NumberOfTimes", "1", 1, 128},
        {995, "Ic(H)ZeroStep", "8", 1, 2048},        {994, "Ic(H)ResetVoltage", "0", -1e10, 1e10},
        {993, "Ic(H)StepVoltage", "0", -1e10, 1e10}, {992, "Ic(H)ResetStabStep", "8", 0, 1024},
    };
    IcHSettings settings;
    SettingTable table = MakeIcHSetupTable(settings);
    ASSERT_EQ(table.rows.size(), std::size(rows));

    fakes::FakeHost host;
    Ui ui{host};
    const daq::testing::ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    SaveTable(ui, table, path);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const SettingField& row = table.rows[i];
        SCOPED_TRACE(r.key);
        EXPECT_EQ(row.control, r.control);
        EXPECT_EQ(row.section, "Math");
        EXPECT_EQ(row.key, r.key);
        if (row.type == SettingType::Real) {
            EXPECT_FLOAT_EQ(CellReal(row.low), static_cast<float>(r.low));
            EXPECT_FLOAT_EQ(CellReal(row.high), static_cast<float>(r.high));
        } else {
            EXPECT_EQ(row.type, SettingType::UnsignedInt);
            EXPECT_EQ(CellUnsigned(row.low), r.low);
            EXPECT_EQ(CellUnsigned(row.high), r.high);
        }
        char buffer[32];
        ReadStringSetting("Math", r.key, "<none>", buffer, sizeof buffer, path);
        EXPECT_STREQ(buffer, r.written);
    }
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
} // namespace quorbit::measure
