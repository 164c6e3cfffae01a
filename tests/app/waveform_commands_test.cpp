// The waveform and calibration commands reach their dialogs, and the
// waveform programs join the settings lists.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app_fakes.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"

namespace quorbit::testing {
namespace {

// Inherits the fixture instead of holding it, so the tests use program, host and dir directly.
class WaveformCommands : public ::testing::Test, protected ProgramFixture {};

// The command number carries the index of the program: 1003 opens number 3 and 1015 number 15.
// Command 169 opens a different dialog, for the settings shared by all programs.
TEST_F(WaveformCommands, ProgramCommandsOpenTheirProgramsDialog) {
    program.waveforms.profiles[3].sequence.Assign("01");
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Caption(), "Waveform no. 3");
        EXPECT_EQ(d.Text(1152), "01");
        d.Type(1152, "T|");
        d.Click(platform::IdOk);
    });
    app::DispatchCommand(program, 1003);
    ASSERT_EQ(host.dialogsRun.size(), 1u);
    EXPECT_EQ(host.dialogsRun[0].number, 174);
    EXPECT_EQ(program.waveforms.profiles[3].sequence, "T|");

    // This script only checks the caption and presses nothing; the run still counts, as the second
    // of the three dialogs expected below.
    host.dialogScripts.push_back(
        [](fakes::FakeDialog& d) { EXPECT_EQ(d.Caption(), "Waveform no. 15"); });
    app::DispatchCommand(program, 1015);
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Type(1154, "3");
        d.Click(platform::IdOk);
    });
    app::DispatchCommand(program, 169);
    ASSERT_EQ(host.dialogsRun.size(), 3u);
    EXPECT_EQ(host.dialogsRun[2].number, 175);
    EXPECT_EQ(program.waveforms.general.NumberOfCycles, 3);
}

// Both commands run template 156, so only the caption shows which measurement was chosen. Cancel
// ends the dialog without starting one.
TEST_F(WaveformCommands, MeasurementCommandsRunTheMeasurementDialog) {
    for (const auto& [command, caption] : {std::pair{154, "Measurements -- WaveForms Genarators"},
                                           std::pair{209, "Measurements -- Voltage Calibration"}}) {
        // The caption is copied into the lambda under its own name, because a structured binding
        // cannot be captured directly in C++17.
        host.dialogScripts.push_back([caption = std::string(caption)](fakes::FakeDialog& d) {
            EXPECT_EQ(d.Caption(), caption);
            d.Click(platform::IdCancel);
        });
        app::DispatchCommand(program, command);
        ASSERT_FALSE(host.dialogsRun.empty());
        EXPECT_EQ(host.dialogsRun.back().number, 156);
    }
}

// The programs are read with the other settings but not written back with them. Sequence 5 is
// changed in memory after loading, and the file must still hold "1/" after saving; had saving
// included it, the text would be "changed".
TEST_F(WaveformCommands, LoadAllReadsTheProgramsAndSaveAllLeavesThemOut) {
    const std::string path = dir.File("kyn.ini");
    WriteSettingFormatted("WaveForms", "NumberOfCycles", "%d", std::int32_t{9}, path);
    WriteStringSetting("WaveForms", "Seq5", "1/", path);
    LoadAllSettings(program.settings, path);
    EXPECT_EQ(program.waveforms.general.NumberOfCycles, 9);
    EXPECT_EQ(program.waveforms.profiles[5].sequence, "1/");
    program.waveforms.profiles[5].sequence.Assign("changed");
    SaveAllSettings(program.settings, path);
    char text[16];
    ReadStringSetting("WaveForms", "Seq5", "", text, sizeof text, path);
    EXPECT_STREQ(text, "1/");
}

} // namespace
} // namespace quorbit::testing
