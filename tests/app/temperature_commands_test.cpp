// The thermometer's commands: the Temperature window (134) with its check
// mark, the TermoMeter Setup (166), Ic(T) (152, key F8), V(T) (153) and the
// V(T) Options (219), and the sensor settings in the settings file.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "measure/measure_dialog.h"
#include "measure/measurement.h"
#include "resources/accelerators.h"
#include "settings/settings_file.h"

namespace quorbit::app {
namespace {

// No start-up sequence runs here, so the constructor sets the settings path itself. It may use p
// although p is declared below it, since members are initialised before the constructor body runs.
class TemperatureCommandsTest : public ::testing::Test {
protected:
    TemperatureCommandsTest() { p.SettingsPath.Assign(f.dir.File("kyn.ini")); }
    testing::ProgramFixture f;
    Program& p = f.program;
};

// Command 134 is a toggle: the first call creates the modeless dialog 173, the second closes it,
// and both return 1. The mark has to follow the window itself and not the number of calls, which
// is why the last part closes the window without the command.
TEST_F(TemperatureCommandsTest, TheCheckMarkFollowsTheTemperatureWindow) {
    EXPECT_FALSE(MenuItemChecked(p, 134));
    EXPECT_EQ(DispatchCommand(p, 134), 1);
    EXPECT_TRUE(MenuItemChecked(p, 134));
    ASSERT_EQ(f.host.modelessCreated.size(), 1u);
    EXPECT_EQ(f.host.modelessCreated[0].number, 173);
    EXPECT_EQ(DispatchCommand(p, 134), 1);
    EXPECT_FALSE(MenuItemChecked(p, 134));

    // Closed by its own close box, the window takes the mark with it.
    DispatchCommand(p, 134);
    // Fetched only after the command has opened the window again. The cast relies on the fixture's
    // host making its dialogs as FakeDialog.
    auto* window = static_cast<fakes::FakeDialog*>(p.temperatureWindow.Window());
    ASSERT_NE(window, nullptr);
    window->Close();
    EXPECT_FALSE(MenuItemChecked(p, 134));
    EXPECT_EQ(resources::AcceleratorCommand('T', resources::key_mod::Control), 134);
}

// Both commands use the same dialog template, so the caption and the chosen sweep are what tell
// them apart. The run is meant to fail: no channel is bound, the command returns 0 and one message
// says that it cannot start.
TEST_F(TemperatureCommandsTest, SweepsOpenTheDialogOfPointsWithTheirTitles) {
    struct Case {
        int command;
        const char* caption;
        int slot;
    } const cases[] = {{152, "Measurements -- Ic(T)", measure::kSweepIcT},
                       {153, "Measurements -- V(T)", measure::kSweepVT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared for each case, since the checks below expect exactly one dialog and one message.
        f.host.messages.clear();
        f.host.dialogsRun.clear();
        std::string caption, display;
        // The caption and display are copied out while the dialog is up and compared after it has
        // closed. The timer is fired by hand before the temperature field is read, so the test
        // does not wait for a real clock.
        f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
            caption = d.Caption();
            d.Timer(measure::kMeasureTimer);
            display = d.Text(measure::ctl::Temperature);
            d.Click(platform::IdOk);
        });
        EXPECT_EQ(DispatchCommand(p, c.command), 0) << "nothing is bound";
        ASSERT_EQ(f.host.dialogsRun.size(), 1u);
        EXPECT_EQ(f.host.dialogsRun[0].number, measure::kPointsTemplate);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(display, "V not def");
        // Compares addresses, not contents: another slot holding equal values would not pass.
        EXPECT_EQ(p.measure.descriptor.sweep1, &p.measure.sweeps[static_cast<std::size_t>(c.slot)]);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].title, measure::kCannotStartTitle);
    }
    // F8 runs Ic(T), whatever the menu shows beside V(T).
    EXPECT_EQ(resources::AcceleratorCommand(resources::vk::F8, 0), 152);
}

// Each script types into one field and presses OK; the checks after it look at the program's own
// settings, so they prove that OK carried the text over. For the sensor, OK also reads the named
// file, which therefore has to exist first: its two lines become two table entries and the count
// in the message.
TEST_F(TemperatureCommandsTest, SetupDialogsEditTheirSettings) {
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(1244), "100");
        EXPECT_EQ(d.Text(1165), "0.1");
        d.Type(1244, "250");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(DispatchCommand(p, 219), 1);
    EXPECT_EQ(f.host.dialogsRun.back().number, 1557);
    EXPECT_EQ(p.vtSettings.Delay, 250);

    const std::string sensor = f.dir.File("sensor.t");
    testing::WriteBytes(sensor, "300 1.0\n4.2 2.0\n");
    f.host.dialogScripts.push_back([&sensor](fakes::FakeDialog& d) {
        d.Type(996, sensor);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(DispatchCommand(p, 166), 1);
    EXPECT_EQ(f.host.dialogsRun.back().number, 172);
    EXPECT_EQ(p.thermometer.table.count, 2);
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back().text, "2 entries were read from file \n" + sensor);
}

// A round trip in three steps: save, spoil the live values, load. Without the middle step the
// final checks would pass even if loading did nothing.
TEST_F(TemperatureCommandsTest, SavedAndLoadedWithTheOtherSettings) {
    const std::string sensor = f.dir.File("sensor.t");
    testing::WriteBytes(sensor, "300 1.0\n77 1.5\n4.2 2.0\n");
    p.thermometer.settings.FileName.Assign(sensor);
    p.thermometer.settings.TR = 0;
    p.vtSettings.DeltaT = 0.5f;
    SaveAllSettings(p.settings, p.SettingsPath.view());

    // Read back through the plain settings functions, which ties the test to the section and key
    // names in the file. A key renamed in both saving and loading would survive the round trip but
    // fail here. The value 0.5 is exact in binary, so its text has no rounding tail.
    char buffer[300];
    ReadStringSetting("TermoMeter", "FileName", "", buffer, sizeof buffer, p.SettingsPath.view());
    EXPECT_EQ(std::string(buffer), sensor);
    ReadStringSetting("Measure:V(T)", "V(T)_DeltaT", "", buffer, sizeof buffer,
                      p.SettingsPath.view());
    EXPECT_EQ(std::string(buffer), "0.5");

    p.thermometer.settings.FileName.Assign("nul");
    p.thermometer.settings.TR = 1;
    p.vtSettings.DeltaT = 0.1f;
    LoadAllSettings(p.settings, p.SettingsPath.view());
    EXPECT_EQ(p.thermometer.settings.FileName, sensor);
    EXPECT_EQ(p.thermometer.settings.TR, 0);
    EXPECT_EQ(p.thermometer.table.count, 3) << "loading the settings reads the calibration";
    EXPECT_FLOAT_EQ(p.vtSettings.DeltaT, 0.5f);
}

} // namespace
} // namespace quorbit::app
