// The sensor settings in the settings file and the TermoMeter Setup dialog.
#include "thermo/thermometer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cryostat_fixture.h"
#include "settings/settings_registry.h"
#include "settings/temp_dir.h"
#include "thermo/thermometer_setup.h"

namespace quorbit::thermo {
namespace {

using quorbit::testing::ReadBytes;
using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

class ScriptedFiles final : public platform::FileDialogs {
public:
    std::deque<platform::FileDialogResult> answers;
    std::vector<platform::FileDialogRequest> requests;
    platform::FileDialogResult Open(const platform::FileDialogRequest& r) override {
        requests.push_back(r);
        if (answers.empty())
            return {};
        platform::FileDialogResult a = answers.front();
        answers.pop_front();
        return a;
    }
    platform::FileDialogResult Save(const platform::FileDialogRequest&) override { return {}; }
};

class ThermometerSettingsTest : public testing::CryostatTest {
protected:
    ThermometerSettingsTest() { JoinThermometerSettings(registry, ui, th); }
    TempDir dir;
    Thermometer th;
    SettingsRegistry registry;
    ScriptedFiles files;
};

TEST_F(ThermometerSettingsTest, DefaultsMeanAResistanceSensorWithoutCalibration) {
    EXPECT_EQ(th.settings.TR, 1);
    EXPECT_FLOAT_EQ(th.settings.SensorCurrent, 1e-5f);
    EXPECT_EQ(th.settings.FileName, "nul");
    LoadAllSettings(registry, dir.File("missing.ini"));
    EXPECT_EQ(th.table.count, 0);
    EXPECT_TRUE(host.messages.empty()) << "no calibration is no error";
}

TEST_F(ThermometerSettingsTest, LoadingTheSettingsReadsTheCalibrationFile) {
    const std::string sensor = dir.File("diode.t");
    WriteBytes(sensor, "300 1.0\n4.2 2.0\n");
    const std::string ini = dir.File("kyn.ini");
    WriteBytes(ini,
               "[TermoMeter]\r\nT(R)?=0\r\nSensorCurrent=2E-06\r\nFileName=" + sensor + "\r\n");
    LoadAllSettings(registry, ini);
    EXPECT_EQ(th.settings.TR, 0);
    EXPECT_FLOAT_EQ(th.settings.SensorCurrent, 2e-6f);
    EXPECT_EQ(th.settings.FileName, sensor);
    EXPECT_EQ(th.table.count, 2);
    SensorShows(1.5);
    EXPECT_NEAR(ReadTemperature(daq, &th), 152.1f, 1e-4);

    // Loading again after the file went away empties the table and says so.
    std::remove(sensor.c_str());
    LoadAllSettings(registry, ini);
    EXPECT_EQ(th.table.count, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Can not open temperature curve file");
}

TEST_F(ThermometerSettingsTest, SavingWritesTheThreeKeys) {
    th.settings.TR = 0;
    th.settings.SensorCurrent = 1e-6f;
    th.settings.FileName.Assign("/data/sensors/dt470.scf");
    const std::string ini = dir.File("saved.ini");
    SaveAllSettings(registry, ini);
    EXPECT_EQ(ReadBytes(ini), "[TermoMeter]\r\nT(R)?=0\r\nSensorCurrent=1E-06\r\n"
                              "FileName=/data/sensors/dt470.scf\r\n");
}

TEST_F(ThermometerSettingsTest, SetupChoosesTheFileAndReportsItsPoints) {
    const std::string sensor = dir.File("chosen.t");
    WriteBytes(sensor, "; three points\n300 1.0\n77 1.5\n4.2 2.0\n");
    platform::FileDialogResult chosen;
    chosen.chosen = true;
    chosen.path = sensor;
    files.answers.push_back(chosen);
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(SetupFileName), "nul");
        EXPECT_EQ(d.CheckState(SetupTR), 1);
        d.Click(SetupBrowse);
        d.Click(SetupTV);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(RunThermometerSetup(ui, files, th, dir.File("kyn.ini")), 1);

    ASSERT_EQ(files.requests.size(), 1u);
    const platform::FileDialogRequest& r = files.requests[0];
    ASSERT_EQ(r.filters.size(), 3u);
    EXPECT_EQ(r.filters[0].description, "Temperature curve  files  (*.t)");
    EXPECT_EQ(r.filters[0].pattern, "*.t");
    EXPECT_EQ(r.filters[1].description, "Sensor calibration files (*.scf)");
    EXPECT_EQ(r.filters[1].pattern, "*.scf");
    EXPECT_EQ(r.filters[2].description, "All files (*.*)");
    EXPECT_EQ(r.filters[2].pattern, "*.*");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_NE(r.flags & platform::ofn::FileMustExist, 0u);
    EXPECT_NE(r.flags & platform::ofn::PathMustExist, 0u);

    EXPECT_EQ(th.settings.FileName, sensor);
    EXPECT_EQ(th.settings.TR, 0);
    EXPECT_EQ(th.table.count, 3);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "3 entries were read from file \n" + sensor);
    EXPECT_EQ(host.messages[0].title, "Information");
    EXPECT_EQ(host.messages[0].style & platform::mb::IconMask, platform::mb::IconAsterisk);
}

TEST_F(ThermometerSettingsTest, AFailedChooserIsReported) {
    platform::FileDialogResult failed;
    failed.errorCode = platform::cderr::BufferTooSmall; // a path beyond 255 characters
    files.answers.push_back(failed);
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Click(SetupBrowse);
        EXPECT_EQ(d.Text(SetupFileName), "nul");
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(RunThermometerSetup(ui, files, th, dir.File("kyn.ini")), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "CommDlg");
}

TEST_F(ThermometerSettingsTest, CancelledChoiceAndCancelKeepEverything) {
    host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Click(SetupBrowse); // the file dialog is cancelled
        EXPECT_EQ(d.Text(SetupFileName), "nul");
        d.Type(SetupSensorCurrent, "0"); // outside 1e-10..1e10
        d.Click(platform::IdOk);
        EXPECT_FALSE(d.Ended()) << "a bad current keeps the dialog open";
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(RunThermometerSetup(ui, files, th, dir.File("kyn.ini")), 0);
    EXPECT_FLOAT_EQ(th.settings.SensorCurrent, 1e-5f);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "This value is not allowed here.\nAllowed: a number from 1e-10 to 1e+10.");
    EXPECT_FALSE(th.setupTable.hook) << "the hook lives only while the dialog runs";
}

} // namespace
} // namespace quorbit::thermo
