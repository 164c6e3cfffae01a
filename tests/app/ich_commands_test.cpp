// The Ic(H) commands of the program: the three field-sweep measurements
// open the measurement dialog with their titles, command 149 edits the
// Ic<H> Setup, which joins the settings file and the DAT info file.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "measure/measurement.h"
#include "settings/settings_file.h"

namespace quorbit::app {
namespace {

using testing::FakeFileDialogs;

class IcHCommandsTest : public ::testing::Test {
protected:
    IcHCommandsTest() { p.SettingsPath.Assign(f.dir.File("kyn.ini")); }
    std::string Read(const std::string& path, const char* key) {
        char buffer[64];
        ReadStringSetting("Math", key, "<none>", buffer, sizeof buffer, path);
        return buffer;
    }

    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(IcHCommandsTest, FieldSweepsOpenTheMeasurementDialogOverTheirSweep) {
    struct Case {
        int command;
        const char* caption;
        int result; // no channels are bound: the two searches refuse to start
    };
    const Case cases[] = {{213, "Measurements -- Ic(H)", 0},
                          {185, "Measurements -- Super Ic(H) for Step", 0},
                          {151, "Measurements -- Zub", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        f.host.messages.clear();
        f.host.dialogsRun.clear();
        std::string caption;
        f.host.dialogScripts.push_back([&caption](fakes::FakeDialog& d) {
            caption = d.Caption();
            d.Click(platform::IdOk);
        });
        EXPECT_EQ(DispatchCommand(p, c.command), c.result);
        ASSERT_EQ(f.host.dialogsRun.size(), 1u);
        EXPECT_EQ(f.host.dialogsRun[0].number, 156);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(p.measure.descriptor.sweep1, &p.measure.sweeps[measure::kSweepIcH]);
        EXPECT_EQ(p.measure.descriptor.sweep2, nullptr);
        if (c.result == 0) {
            ASSERT_EQ(f.host.messages.size(), 1u);
            EXPECT_EQ(f.host.messages[0].text, measure::kNoDefineIcMessage);
        } else {
            EXPECT_TRUE(f.host.messages.empty());
        }
    }
}

TEST_F(IcHCommandsTest, SetupDialogAppliesOnOk) {
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Text(999), "1");
        EXPECT_EQ(d.Text(998), "32");
        EXPECT_EQ(d.Text(997), "5E-06");
        d.Type(999, "16");
        d.Type(993, "-0.25");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(DispatchCommand(p, 149), 1);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_EQ(f.host.dialogsRun[0].number, 1540);
    EXPECT_EQ(p.icHSettings.ForwardStep, 16);
    EXPECT_FLOAT_EQ(p.icHSettings.StepVoltage, -0.25f);

    // A step outside 1..2048 is refused and nothing is applied.
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) {
        d.Type(998, "4096");
        d.Click(platform::IdOk);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(DispatchCommand(p, 149), 0);
    EXPECT_EQ(p.icHSettings.BackwardStep, 32);
}

TEST_F(IcHCommandsTest, SettingsFileHoldsTheSetupBeforeTheMathTables) {
    const std::string path = p.SettingsPath.str();
    testing::WriteBytes(path, "[Math]\r\nIc(H)ZeroStep=3\r\nIc(H)Criterion=?5\r\n");
    LoadAllSettings(p.settings, path);
    EXPECT_EQ(p.icHSettings.ZeroStep, 3);
    EXPECT_FLOAT_EQ(p.icHSettings.Criterion, 5e-6f) << "a question mark keeps the built-in value";

    const std::string saved = f.dir.File("saved.ini");
    p.icHSettings.ResetStabStep = 12;
    SaveAllSettings(p.settings, saved);
    EXPECT_EQ(Read(saved, "Ic(H)ResetStabStep"), "12");
    EXPECT_EQ(Read(saved, "Ic(H)ForwardStep"), "1");
    const std::string text = testing::ReadBytes(saved);
    EXPECT_LT(text.find("Ic(H)ForwardStep"), text.find("SmoothParameter"));
}

TEST_F(IcHCommandsTest, DataFileInfoKeepsTheSetupBeforeTheAveraging) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}});
    p.icHSettings.NumberOfTimes = 7;
    const std::string path = f.dir.File("run.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    const std::string info = f.dir.File("run.ini");
    EXPECT_EQ(Read(info, "Ic(H)NumberOfTimes"), "7");
    const std::string text = testing::ReadBytes(info);
    ASSERT_NE(text.find("GetVoltageAveragingTimes"), std::string::npos);
    EXPECT_LT(text.find("Ic(H)NumberOfTimes"), text.find("GetVoltageAveragingTimes"));

    // Opening the pair brings the setup of the run back.
    p.icHSettings.NumberOfTimes = 1;
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    EXPECT_EQ(p.icHSettings.NumberOfTimes, 7);
}

} // namespace
} // namespace quorbit::app
