/*
 * Runs the averaging setup dialog on a fake host, with a lambda playing the user, and checks what
 * the controls show, what reaches daq.averaging and what reaches the settings file. Run queues the
 * lambda and then opens the dialog, which hands control to it; a script that returns without
 * ending the dialog counts as a cancel. The edits live in the dialog until OK, so many tests look
 * at the live settings both during and after a run. They also follow daq.averagingArray, whose
 * capacity is set after the dialog from the larger of the two counts.
 */
#include "daq/averaging_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "settings/table_dialog.h"
#include "settings/temp_dir.h"

namespace quorbit::daq {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;
using quorbit::testing::FileExists;
using quorbit::testing::ReadBytes;
using quorbit::testing::TempDir;
using quorbit::testing::WriteBytes;

// The dialog touches no board: a program state without a driver will do.
class AveragingDialogTest : public ::testing::Test {
protected:
    // The order of these members matters: ui is built on host, daq on ui, driver, boards and
    // maxDacStep, path on dir, and owner is a window of host.
    FakeHost host;
    Ui ui{host};
    DaqDriver driver{};
    BoardTables boards;
    std::uint16_t maxDacStep = 4;
    DaqState daq{ui, driver, boards, maxDacStep};
    TempDir dir;
    std::string path = dir.File("kyn.ini");
    platform::WindowHandle owner = host.NewWindow({0, 0, 800, 600});

    // The four counts all differ, so a field wired to the wrong setting shows up. The status of
    // -13 is a value that appears nowhere else, which lets a test search the saved file for it.
    // OkChecksTheCounts calls this again for each case.
    void SetUp() override {
        ui.mainWindow = owner;
        AveragingSettings& s = daq.averaging;
        s.GetCurrentAveragingTimes = 10;
        s.GetCurrentAveragingStart = 2;
        s.GetVoltageAveragingTimes = 20;
        s.GetVoltageAveragingStart = 3;
        s.TurboAveraging = 0;
        s.TA_SampleRate = 1000.0f;
        s.AveragingStatus = -13;
    }

    // The script has to be queued before the dialog opens, since RunAveragingSetup returns only
    // after the dialog has ended. The result is 1 for OK, 0 for cancel and -1 when no dialog could
    // be made.
    int Run(FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunAveragingSetup(daq, owner, path);
    }

    // Also checks that the label is enabled and disabled together with its field, so each use of
    // this helper covers both controls.
    static bool RateUsable(const FakeDialog& d) {
        EXPECT_EQ(d.IsEnabled(ControlSampleRate), d.IsEnabled(ControlSampleRateLabel));
        return d.IsEnabled(ControlSampleRate);
    }
};

TEST_F(AveragingDialogTest, OpensOnTheLiveValuesWithTheRateFieldFollowingTurbo) {
    // Turbo is set directly in the live settings, so this covers the state at opening; switching
    // by a click is tested separately.
    for (std::uint16_t turbo : {0, 1}) {
        SCOPED_TRACE(turbo);
        daq.averaging.TurboAveraging = turbo;
        Run([&](FakeDialog& d) {
            EXPECT_EQ(d.Template().number, kAveragingSetupTemplate);
            EXPECT_EQ(d.Text(ControlCurrentTimes), "10");
            EXPECT_EQ(d.Text(ControlCurrentStart), "2");
            EXPECT_EQ(d.Text(ControlVoltageTimes), "20");
            EXPECT_EQ(d.Text(ControlVoltageStart), "3");
            EXPECT_EQ(d.Text(ControlSampleRate), "1000");
            EXPECT_EQ(d.Text(ControlAveragingStatus), "-13");
            EXPECT_EQ(d.CheckState(ControlTurbo), turbo);
            EXPECT_EQ(RateUsable(d), turbo == 1);
        });
    }
}

TEST_F(AveragingDialogTest, ClickingTurboSwitchesTheRateField) {
    Run([&](FakeDialog& d) {
        // A failed ASSERT inside a script leaves only the lambda, not the test; the dialog then
        // ends as cancelled.
        ASSERT_FALSE(RateUsable(d));
        d.Click(ControlTurbo);
        EXPECT_TRUE(RateUsable(d));
        d.Click(ControlTurbo);
        EXPECT_FALSE(RateUsable(d));
        d.Click(ControlTurbo);
        EXPECT_TRUE(RateUsable(d));
    });
}

// N of 1-32766 and S of at most (N - 1) / 2, currents before voltages; the
// first field that breaks the rule is flagged and nothing is applied.
TEST_F(AveragingDialogTest, OkChecksTheCounts) {
    struct Case {
        const char* currentTimes;
        const char* currentStart;
        const char* voltageTimes;
        const char* voltageStart;
        int flagged; // 0: accepted
    };
    // The division drops the remainder: 32766 points allow a start of (32766 - 1) / 2 = 16382, so
    // 16383 is flagged; 4 points allow 1, so 2 is flagged; 5 points allow 2; a single point allows
    // just 0.
    const Case cases[] = {
        {"1", "0", "1", "0", 0},
        {"32766", "16382", "5", "2", 0},
        {"0", "0", "1", "0", ControlCurrentTimes},
        {"32767", "0", "1", "0", ControlCurrentTimes},
        // Inside the row's own limits, outside the rule.
        {"65535", "0", "1", "0", ControlCurrentTimes},
        {"32766", "16383", "1", "0", ControlCurrentStart},
        {"4", "2", "1", "0", ControlCurrentStart},
        {"5", "2", "5", "3", ControlVoltageStart},
        {"5", "2", "0", "0", ControlVoltageTimes},
        {"5", "2", "32767", "0", ControlVoltageTimes},
        // The first offender wins, in the order of the fields.
        {"10", "5", "0", "9", ControlCurrentStart},
        {"10", "4", "0", "9", ControlVoltageTimes},
        // Fields without a number break the rule too.
        {"many", "0", "1", "0", ControlCurrentTimes},
        {"10", "", "1", "0", ControlCurrentStart},
        {"10", "1", "1", "-1", ControlVoltageStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currentTimes) + " " + c.currentStart + " " + c.voltageTimes +
                     " " + c.voltageStart);
        // An accepted case changes the live settings. Without this reset the next rejected case
        // would not find 10, 2, 20 and 3 in place.
        SetUp();
        host.beeps.clear();
        bool stayedOpen = false;
        const int result = Run([&](FakeDialog& d) {
            d.Type(ControlCurrentTimes, c.currentTimes);
            d.Type(ControlCurrentStart, c.currentStart);
            d.Type(ControlVoltageTimes, c.voltageTimes);
            d.Type(ControlVoltageStart, c.voltageStart);
            d.Click(platform::IdOk);
            // Noted inside the script, because the fake cancels the dialog once the script returns
            // and it would then count as ended in either case.
            stayedOpen = !d.Ended();
            if (c.flagged == 0)
                return;
            EXPECT_EQ(d.FocusedControl(), c.flagged);
            // Starting from -1 shows that GetSelection really filled both in, even for the empty
            // field, where the expected selection is 0 to 0.
            int start = -1, end = -1;
            d.GetSelection(c.flagged, start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, static_cast<int>(d.Text(c.flagged).size()));
        });
        if (c.flagged == 0) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(host.beeps.empty());
            EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, std::stoi(c.currentTimes));
            EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, std::stoi(c.voltageStart));
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, 0); // the script's end: the fake cancels
            // Exactly one beep: the check stops at the first bad field, even where a later one is
            // bad too, as with a start of 5 for 10 points followed by 0 voltage points.
            EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
            EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 10);
            EXPECT_EQ(daq.averaging.GetCurrentAveragingStart, 2);
            EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 20);
            EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 3);
        }
    }
}

// A start of 3 is the most that 7 points allow, (7 - 1) / 2, so the current row sits right on its
// limit. Turbo is clicked on before the rate is typed because the rate field is disabled until
// then.
TEST_F(AveragingDialogTest, OkAppliesEveryRowAndKeepsTheStatus) {
    const int result = Run([&](FakeDialog& d) {
        d.Type(ControlCurrentTimes, "7");
        d.Type(ControlCurrentStart, "3");
        d.Type(ControlVoltageTimes, "300");
        d.Type(ControlVoltageStart, "0");
        d.Click(ControlTurbo);
        // This rate has an exact float value, so the comparison below can be for equality.
        d.Type(ControlSampleRate, "2500.5");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    const AveragingSettings& s = daq.averaging;
    EXPECT_EQ(s.GetCurrentAveragingTimes, 7);
    EXPECT_EQ(s.GetCurrentAveragingStart, 3);
    EXPECT_EQ(s.GetVoltageAveragingTimes, 300);
    EXPECT_EQ(s.GetVoltageAveragingStart, 0);
    EXPECT_EQ(s.TurboAveraging, 1);
    EXPECT_EQ(s.TA_SampleRate, 2500.5f);
    EXPECT_EQ(s.AveragingStatus, -13);
    // The buffer follows the larger count.
    EXPECT_EQ(daq.averagingArray.capacity(), 300u);
}

// With the buffered acquisition off the rate is not read: whatever the field
// holds, the rate keeps its value. With it on, the rate's own limits hold.
TEST_F(AveragingDialogTest, TheRateIsCheckedOnlyWhileTurboIsOn) {
    // The first run is refused and ends as cancelled, so Turbo is still on when the second run
    // opens. The click there switches it off, and the same rate of 0 no longer stands in the way
    // of OK.
    daq.averaging.TurboAveraging = 1;
    bool stayedOpen = false;
    Run([&](FakeDialog& d) {
        d.Type(ControlSampleRate, "0");
        d.Click(platform::IdOk);
        stayedOpen = !d.Ended();
        EXPECT_EQ(d.FocusedControl(), ControlSampleRate);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});

    const int result = Run([&](FakeDialog& d) {
        d.Type(ControlSampleRate, "0");
        d.Click(ControlTurbo);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(daq.averaging.TurboAveraging, 0);
    // Neither the rejected nor the ignored 0 has reached the setting.
    EXPECT_EQ(daq.averaging.TA_SampleRate, 1000.0f);
}

TEST_F(AveragingDialogTest, SaveChecksTheCountsAndWritesWithoutApplying) {
    const int result = Run([&](FakeDialog& d) {
        // The voltage count stays at 20, so the limit is (20 - 1) / 2 = 9. The refused save must
        // not even create the file; the second try, with 9, writes it and leaves the dialog open.
        d.Type(ControlVoltageStart, "10"); // 20 points leave at most 9
        d.Click(kTableDialogSave);
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.FocusedControl(), ControlVoltageStart);
        EXPECT_FALSE(FileExists(path));

        d.Type(ControlVoltageStart, "9");
        d.Click(kTableDialogSave);
        EXPECT_FALSE(d.Ended());
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(result, 0);
    // Cancel after a successful save leaves the live value at 3 while the file says 9.
    EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 3);
    const std::string file = ReadBytes(path);
    EXPECT_NE(file.find("[Math]"), std::string::npos) << file;
    EXPECT_NE(file.find("GetVoltageAveragingStart=9"), std::string::npos) << file;
    EXPECT_NE(file.find("GetCurrentAveragingTimes=10"), std::string::npos) << file;
    // The status is shown, never stored.
    EXPECT_EQ(file.find("-13"), std::string::npos) << file;
}

// A file that switches the buffered acquisition on brings the rate field
// along with the check box.
TEST_F(AveragingDialogTest, LoadKeepsTheRateFieldWithTheCheckBox) {
    // The file leaves out both start values and the current count, so the load has to fill those
    // from somewhere else. The 12 typed below tells the live value of 10 apart from the edit.
    WriteBytes(path, "[Math]\nTurboAveraging=1\nTA_SampleRate=2000\nGetVoltageAveragingTimes=40\n");
    const int result = Run([&](FakeDialog& d) {
        ASSERT_FALSE(RateUsable(d));
        d.Type(ControlCurrentTimes, "12");
        d.Click(kTableDialogLoad);
        EXPECT_EQ(d.CheckState(ControlTurbo), 1);
        EXPECT_TRUE(RateUsable(d));
        EXPECT_EQ(d.Text(ControlSampleRate), "2000");
        EXPECT_EQ(d.Text(ControlVoltageTimes), "40");
        // A key the file lacks gives the live value, not the edit.
        EXPECT_EQ(d.Text(ControlCurrentTimes), "10");
        // Nothing is applied before OK.
        EXPECT_EQ(daq.averaging.TurboAveraging, 0);
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(daq.averaging.TurboAveraging, 1);
    EXPECT_EQ(daq.averaging.TA_SampleRate, 2000.0f);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 40);
    // The larger of 10 current points and 40 voltage points.
    EXPECT_EQ(daq.averagingArray.capacity(), 40u);

    // The other direction: Turbo is now on in the live settings because the run above ended with
    // OK. This script never presses OK, so the loaded 0 affects the controls alone.
    WriteBytes(path, "[Math]\nTurboAveraging=0\n");
    Run([&](FakeDialog& d) {
        ASSERT_TRUE(RateUsable(d));
        d.Click(kTableDialogLoad);
        EXPECT_FALSE(RateUsable(d));
    });
}

TEST_F(AveragingDialogTest, CancelAndTheCloseBoxDiscard) {
    // There is no reset between the two passes. The close box therefore starts from whatever
    // Cancel left behind, which has to be the untouched settings.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        const int result = Run([&](FakeDialog& d) {
            d.Type(ControlCurrentTimes, "99");
            d.Click(ControlTurbo);
            if (closeBox)
                d.Close();
            else
                d.Click(platform::IdCancel);
            EXPECT_TRUE(d.Ended());
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 10);
        EXPECT_EQ(daq.averaging.TurboAveraging, 0);
    }
}

// The buffer is sized after the dialog however it ended; refused memory
// leaves one plain sample per reading, and says so.
TEST_F(AveragingDialogTest, TheBufferIsSizedAfterTheDialog) {
    // Even a cancelled dialog sizes the buffer, here to the larger of the live counts 10 and 20.
    EXPECT_EQ(Run([](FakeDialog& d) { d.Click(platform::IdCancel); }), 0);
    EXPECT_EQ(daq.averagingArray.capacity(), 20u);

    // The hook refuses any size. OK still returns 1, but the counts fall back to 1 and the starts
    // to 0, the smallest pair the rule allows, so nothing relies on a larger buffer.
    daq.averagingArray.refuseAllocation = [](std::size_t) { return true; };
    EXPECT_EQ(Run([](FakeDialog& d) { d.Click(platform::IdOk); }), 1);
    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Insufisient memory for AveragingArray");
    EXPECT_EQ(host.messages[0].title, "Avaraging");
    EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingStart, 0);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 0);
    // The buffer that was there stays in use.
    EXPECT_EQ(daq.averagingArray.capacity(), 20u);
}

TEST_F(AveragingDialogTest, ADialogThatCannotBeMadeReportsMinusOne) {
    // No script is queued, since there will be no dialog to run it; the -1 keeps this case apart
    // from a cancel, which returns 0.
    host.refuseDialogs = true;
    EXPECT_EQ(RunAveragingSetup(daq, owner, path), -1);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 10);
}

} // namespace
} // namespace quorbit::daq
