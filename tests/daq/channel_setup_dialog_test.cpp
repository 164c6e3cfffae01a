#include "daq/channel_setup_dialog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fakes/failing_file_calls.h"
#include "settings/settings_file.h"

#include <string>
#include <vector>

#include "fakes/fake_host.h"
#include "settings/temp_dir.h"

namespace quorbit::daq {
namespace {

using fakes::FakeDialog;
using fakes::FakeHost;
using platform::BeepKind;
using quorbit::testing::ReadBytes;
using quorbit::testing::TempDir;

BoardInfo Board(const char* name, int channels, std::uint16_t max, std::vector<float> gains) {
    BoardInfo b;
    b.name.Assign(name);
    b.channels = static_cast<std::int16_t>(channels);
    b.readingMax = max;
    b.readingMid = static_cast<std::uint16_t>(max / 2 + 1);
    b.voltsMin = -10;
    b.voltsMax = 10;
    b.gains = std::move(gains);
    return b;
}

VirtualCurrent Current(int kind, int dacSlot, int dacChan, int adcSlot = 0, int adcChan = 0) {
    VirtualCurrent c = DefaultVirtualCurrent();
    c.kind = static_cast<std::int16_t>(kind);
    c.DACSlot = static_cast<std::int16_t>(dacSlot);
    c.DACChan = static_cast<std::int16_t>(dacChan);
    c.ADCSlot = static_cast<std::int16_t>(adcSlot);
    c.ADCChan = static_cast<std::int16_t>(adcChan);
    return c;
}

VirtualVoltage Voltage(int kind, int adcSlot, int adcChan) {
    VirtualVoltage v = DefaultVirtualVoltage();
    v.kind = static_cast<std::int16_t>(kind);
    v.ADCSlot = static_cast<std::int16_t>(adcSlot);
    v.ADCChan = static_cast<std::int16_t>(adcChan);
    return v;
}

// Two DAC boards (2 and 6 channels) and two ADC boards (8 channels with four
// gains, 16 channels with one); every record starts unconnected on board 0.
class ChannelSetupDialogTest : public ::testing::Test {
protected:
    FakeHost host;
    Ui ui{host};
    DaqDriver driver{};
    BoardTables boards;
    std::uint16_t maxDacStep = 4;
    DaqState daq{ui, driver, boards, maxDacStep};
    TempDir dir;
    std::string path = dir.File("kyn.ini");
    int currentNumber = 0;
    int voltageNumber = 0;

    void SetUp() override {
        ui.mainWindow = host.NewWindow({0, 0, 800, 600});
        boards.DacBoards[0] = Board("AT-MIO-16XE-50", 2, 65535, {});
        boards.DacBoards[1] = Board("AT-AO-6", 6, 4095, {});
        boards.dacCount = 2;
        boards.AdcBoards[0] = Board("AT-MIO-16XE-50", 8, 65535, {1, 2, 10, 100});
        boards.AdcBoards[1] = Board("PC-LPM-16", 16, 4095, {1});
        boards.adcCount = 2;
        for (auto& c : daq.EditChannels().VirtualCurrents)
            c = Current(0, 0, 0);
        for (auto& v : daq.EditChannels().VirtualVoltages)
            v = Voltage(0, 0, 0);
    }

    int RunCurrents(FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunVirtualChannelSetup(daq, kVirtualCurrentsTemplate, ui.mainWindow, path,
                                      currentNumber);
    }
    int RunVoltages(FakeHost::DialogScript script) {
        host.dialogScripts.push_back(std::move(script));
        return RunVirtualChannelSetup(daq, kVirtualVoltagesTemplate, ui.mainWindow, path,
                                      voltageNumber);
    }

    static std::vector<std::string> Items(const FakeDialog& d, int id) {
        std::vector<std::string> items;
        for (int i = 0; i < d.ListCount(id); ++i)
            items.push_back(d.ListItem(id, i));
        return items;
    }
};

TEST_F(ChannelSetupDialogTest, TheTemplateDecidesWhatIsEdited) {
    struct Case {
        int templateNumber;
        const char* caption;
        int kinds;
        const char* lastKind;
    };
    const Case cases[] = {
        {kVirtualCurrentsTemplate, "Current#0", 22, "WaveForm 15"},
        {kVirtualVoltagesTemplate, "Voltage#0", 4, "T-sensor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateNumber);
        host.dialogScripts.push_back([&](FakeDialog& d) {
            EXPECT_EQ(d.Template().number, c.templateNumber);
            EXPECT_EQ(d.Caption(), c.caption);
            ASSERT_EQ(d.ListCount(ControlKindList), c.kinds);
            EXPECT_EQ(d.ListItem(ControlKindList, c.kinds - 1), c.lastKind);
            EXPECT_EQ(d.ListSelection(ControlKindList), 0);
            EXPECT_EQ(Items(d, ControlAdcCard),
                      (std::vector<std::string>{"AT-MIO-16XE-50", "PC-LPM-16"}));
            EXPECT_EQ(Items(d, ControlAdcGain), (std::vector<std::string>{"1", "2", "10", "100"}));
            EXPECT_EQ(d.TextLimit(ControlDescription), kDescriptionLimit);
            // Unconnected: only the kind list can be used.
            EXPECT_TRUE(d.IsEnabled(ControlKindList));
            EXPECT_FALSE(d.IsEnabled(ControlDescription));
            EXPECT_FALSE(d.IsEnabled(ControlAdcCard));
            // Every list is chosen from, never typed into, and all in plain type.
            for (int id : {ControlKindList, ControlAdcCard, ControlAdcChannel, ControlAdcGain}) {
                const auto* t = d.Template().Find(id);
                ASSERT_NE(t, nullptr);
                EXPECT_NE(t->style & platform::style::DropDownList, 0u) << id;
                EXPECT_EQ(d.ControlFont(id)->weight, 400) << id;
            }
            EXPECT_EQ(d.ControlFont(platform::IdOk)->weight, 400);
            d.Type(ControlKindList, "Garbage");
            EXPECT_EQ(d.Text(ControlKindList), d.ListItem(ControlKindList, 0));
            d.Click(platform::IdOk);
        });
        int number = 0;
        EXPECT_EQ(RunVirtualChannelSetup(daq, c.templateNumber, ui.mainWindow, path, number), 1);
    }
}

TEST_F(ChannelSetupDialogTest, ChannelListsNameTheOtherUsers) {
    auto& currents = daq.EditChannels().VirtualCurrents;
    auto& voltages = daq.EditChannels().VirtualVoltages;
    currents[2] = Current(CurrentDefineIcPlus, 0, 0); // no check input: on no ADC line
    currents[4] = Current(CurrentSweep2Plus, 0, 0, 0, 6);
    currents[5] = Current(CurrentConstant, 1, 3, 1, 7);
    currents[6] = Current(CurrentNotConnected, 0, 0, 1, 7); // unconnected: never listed
    currents[7] = Current(CurrentConstant, 2, 0, 0, 6);     // check input off: not on line 6
    for (int i : {4, 5, 6})
        currents[static_cast<std::size_t>(i)].flag = kCurrentCheckInput;
    voltages[1] = Voltage(VoltagePositive, 0, 6);
    voltages[3] = Voltage(VoltageNegative, 1, 7);
    voltages[8] = Voltage(VoltageTSensor, 1, 7);

    struct Case {
        bool currentDialog;
        int number;
        int list;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {true, 2, ControlDacChannel, 0, "0: i4"},
        {true, 4, ControlDacChannel, 0, "0: i2"},
        {true, 2, ControlDacChannel, 1, "1:"},
        {true, 4, ControlAdcChannel, 6, "6: v1"},
        {true, 2, ControlAdcChannel, 6, "6: i4 v1"},
        {false, 1, ControlAdcChannel, 6, "6: i4"},
        {false, 0, ControlAdcChannel, 6, "6: i4 v1"},
        // The check input of current 5 beside the other voltmeter.
        {false, 3, ControlAdcChannel, 7, "7: i5 v8"},
        {true, 5, ControlAdcChannel, 7, "7: v3 v8"},
        {true, 5, ControlDacChannel, 3, "3:"},
        // ADC channel 0 is used by no current whose Check Current is off.
        {true, 4, ControlAdcChannel, 0, "0:"},
        {false, 1, ControlAdcChannel, 0, "0:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currentDialog ? "current " : "voltage ") +
                     std::to_string(c.number) + " line " + std::to_string(c.line));
        auto script = [&](FakeDialog& d) {
            ASSERT_GT(d.ListCount(c.list), c.line);
            EXPECT_EQ(d.ListItem(c.list, c.line), c.text);
        };
        if (c.currentDialog) {
            currentNumber = c.number;
            RunCurrents(script);
        } else {
            voltageNumber = c.number;
            RunVoltages(script);
        }
    }
}

TEST_F(ChannelSetupDialogTest, CardChoiceRebuildsItsLists) {
    daq.EditChannels().VirtualCurrents[0] = Current(CurrentConstant, 0, 1);
    RunCurrents([&](FakeDialog& d) {
        EXPECT_EQ(Items(d, ControlDacChannel), (std::vector<std::string>{"0:", "1:"}));
        EXPECT_EQ(d.ListSelection(ControlDacChannel), 1);
        d.SelectItem(ControlDacCard, 1);
        EXPECT_EQ(d.ListCount(ControlDacChannel), 6);
        EXPECT_EQ(d.ListSelection(ControlDacChannel), 1);
        d.Click(ControlCheckCurrent);
        d.SelectItem(ControlAdcGain, 3);
        d.SelectItem(ControlAdcCard, 1);
        EXPECT_EQ(d.ListCount(ControlAdcChannel), 16);
        EXPECT_EQ(Items(d, ControlAdcGain), std::vector<std::string>{"1"});
        EXPECT_EQ(d.ListSelection(ControlAdcGain), 0);
        d.Click(platform::IdOk);
    });
    const VirtualCurrent& c = daq.channels.VirtualCurrents[0];
    EXPECT_EQ(c.DACSlot, 1);
    EXPECT_EQ(c.DACChan, 1);
    EXPECT_EQ(c.ADCSlot, 1);
    EXPECT_EQ(c.ADCGain, 1.0f);
    EXPECT_EQ(c.flag & kCurrentCheckInput, kCurrentCheckInput);
}

// The edits of one session: kind, channel, description, resistance and the
// check input with its gains.
void EditCurrent(FakeDialog& d) {
    d.SelectItem(ControlKindList, CurrentDefineIcMinus);
    d.SelectItem(ControlDacChannel, 1);
    d.Type(ControlDescription, "junction bias");
    d.Type(ControlResistance, "1000");
    d.Click(ControlCheckCurrent);
    d.SelectItem(ControlAdcChannel, 5);
    d.SelectItem(ControlAdcGain, 2);
    d.Type(ControlExtGain, "2.5");
}

TEST_F(ChannelSetupDialogTest, OkAppliesAndCancelDiscards) {
    const VirtualCurrent before = daq.channels.VirtualCurrents[0];
    struct Case {
        int button;
        int result;
        bool applied;
    };
    const Case cases[] = {{platform::IdOk, 1, true}, {platform::IdCancel, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        daq.EditChannels().VirtualCurrents[0] = before;
        EXPECT_EQ(RunCurrents([&](FakeDialog& d) {
                      EditCurrent(d);
                      d.Click(c.button);
                      EXPECT_TRUE(d.Ended());
                  }),
                  c.result);
        const VirtualCurrent& now = daq.channels.VirtualCurrents[0];
        if (!c.applied) {
            EXPECT_EQ(now, before);
            continue;
        }
        EXPECT_EQ(now.kind, CurrentDefineIcMinus);
        EXPECT_EQ(now.DACChan, 1);
        EXPECT_EQ(now.comment, "junction bias");
        EXPECT_EQ(now.R, 1000.0f);
        EXPECT_EQ(now.ADCChan, 5);
        EXPECT_EQ(now.ADCGain, 10.0f);
        EXPECT_EQ(now.extGain, 2.5f);
        EXPECT_EQ(now.flag & kCurrentCheckInput, kCurrentCheckInput);
    }
}

TEST_F(ChannelSetupDialogTest, ApplyWritesTheTableAndCancelKeepsIt) {
    RunVoltages([&](FakeDialog& d) {
        d.SelectItem(ControlKindList, VoltageNegative);
        d.SelectItem(ControlAdcChannel, 4);
        d.Click(ControlApply);
        EXPECT_FALSE(d.Ended());
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(daq.channels.VirtualVoltages[0].kind, VoltageNegative);
    EXPECT_EQ(daq.channels.VirtualVoltages[0].ADCChan, 4);
}

// Paging and Discard refill from the table: what was not applied is gone.
TEST_F(ChannelSetupDialogTest, PagingAndDiscardDropUnappliedEdits) {
    daq.EditChannels().VirtualCurrents[1] = Current(CurrentConstant, 1, 5);
    RunCurrents([&](FakeDialog& d) {
        EditCurrent(d);
        d.Click(ControlNext);
        EXPECT_EQ(d.Caption(), "Current#1");
        EXPECT_EQ(d.ListSelection(ControlKindList), CurrentConstant);
        EXPECT_EQ(d.ListSelection(ControlDacCard), 1);
        EXPECT_EQ(d.ListSelection(ControlDacChannel), 5);
        d.Click(ControlPrevious);
        EXPECT_EQ(d.Caption(), "Current#0");
        EXPECT_EQ(d.ListSelection(ControlKindList), CurrentNotConnected);
        EXPECT_EQ(d.Text(ControlDescription), "");
        EditCurrent(d);
        d.Click(ControlDiscard);
        EXPECT_EQ(d.ListSelection(ControlKindList), CurrentNotConnected);
        EXPECT_EQ(d.Text(ControlResistance), "1");
        d.Click(platform::IdOk);
    });
    EXPECT_EQ(daq.channels.VirtualCurrents[0], Current(0, 0, 0));
    EXPECT_EQ(daq.channels.VirtualCurrents[1], Current(CurrentConstant, 1, 5));
}

TEST_F(ChannelSetupDialogTest, PagingStopsAtTheEndsWithABeep) {
    struct Case {
        int from;
        int button;
        int to;
        bool beep;
    };
    const Case cases[] = {
        {29, ControlLastPage, 31, true},  {3, ControlFirstPage, 0, true},
        {26, ControlLastPage, 31, false}, {10, ControlFirstPage, 5, false},
        {0, ControlPrevious, 0, true},    {31, ControlNext, 31, true},
        {30, ControlNext, 31, false},     {1, ControlPrevious, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " button " + std::to_string(c.button));
        host.beeps.clear();
        voltageNumber = c.from;
        RunVoltages([&](FakeDialog& d) {
            d.Click(c.button);
            EXPECT_EQ(d.Caption(), "Voltage#" + std::to_string(c.to));
        });
        EXPECT_EQ(host.beeps.empty(), !c.beep);
        // The next run opens where this one stopped.
        EXPECT_EQ(voltageNumber, c.to);
    }
}

TEST_F(ChannelSetupDialogTest, KindAndCheckBoxSwitchTheFields) {
    RunCurrents([&](FakeDialog& d) {
        EXPECT_FALSE(d.IsEnabled(ControlDacCard));
        EXPECT_FALSE(d.IsEnabled(ControlCheckCurrent));
        d.SelectItem(ControlKindList, CurrentConstant);
        EXPECT_TRUE(d.IsEnabled(ControlDacCard));
        EXPECT_TRUE(d.IsEnabled(ControlResistance));
        EXPECT_TRUE(d.IsEnabled(ControlCheckCurrent));
        EXPECT_FALSE(d.IsEnabled(ControlAdcCard));
        d.Click(ControlCheckCurrent);
        EXPECT_TRUE(d.IsEnabled(ControlAdcCard));
        EXPECT_TRUE(d.IsEnabled(ControlExtGain));
        // Switching the group off keeps what was typed into it.
        d.Type(ControlExtGain, "7");
        d.Click(ControlCheckCurrent);
        EXPECT_FALSE(d.IsEnabled(ControlExtGain));
        EXPECT_EQ(d.Text(ControlExtGain), "7");
        d.Type(ControlResistance, "50");
        d.SelectItem(ControlKindList, CurrentNotConnected);
        EXPECT_FALSE(d.IsEnabled(ControlResistance));
        d.Click(platform::IdOk);
    });
    const VirtualCurrent& c = daq.channels.VirtualCurrents[0];
    EXPECT_EQ(c.kind, CurrentNotConnected);
    EXPECT_EQ(c.extGain, 7.0f);
    EXPECT_EQ(c.R, 50.0f);
    EXPECT_EQ(c.flag & kCurrentCheckInput, 0);
}

// The conversions divide by the resistance and the external gain, so a field
// without a number, or with 0, is refused.
TEST_F(ChannelSetupDialogTest, BadNumbersAreFlaggedAndNothingIsApplied) {
    struct Case {
        int button;
        int field;
        const char* text;
    };
    const Case cases[] = {
        {platform::IdOk, ControlResistance, "abc"}, {platform::IdOk, ControlResistance, "0"},
        {ControlApply, ControlExtGain, ""},         {platform::IdOk, ControlExtGain, "-0"},
        {ControlSetupSave, ControlResistance, "x"}, {platform::IdOk, ControlResistance, "1e300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "'");
        SetUp();
        host.beeps.clear();
        const VirtualCurrent before = daq.channels.VirtualCurrents[0];
        RunCurrents([&](FakeDialog& d) {
            d.SelectItem(ControlKindList, CurrentConstant);
            d.Click(ControlCheckCurrent);
            d.Type(c.field, c.text);
            d.Click(c.button);
            EXPECT_FALSE(d.Ended());
            EXPECT_EQ(d.FocusedControl(), c.field);
            int start = -1, end = -1;
            d.GetSelection(c.field, start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, static_cast<int>(d.Text(c.field).size()));
        });
        EXPECT_EQ(host.beeps, std::vector<BeepKind>{BeepKind::Error});
        EXPECT_EQ(daq.channels.VirtualCurrents[0], before);
        EXPECT_EQ(ReadBytes(path).find("VirtCurr"), std::string::npos);
    }
}

TEST_F(ChannelSetupDialogTest, SaveWritesTheEditCopyOnly) {
    currentNumber = 3;
    RunCurrents([&](FakeDialog& d) {
        EditCurrent(d);
        d.Click(ControlSetupSave);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(daq.channels.VirtualCurrents[3], Current(0, 0, 0));
    const std::string file = ReadBytes(path);
    for (const char* line :
         {"[Virtual Currents]", "VirtCurr[003].kind=3", "VirtCurr[003].comment=junction bias",
          "VirtCurr[003].DACSlot=0", "VirtCurr[003].DACChan=1", "VirtCurr[003].ADCSlot=0",
          "VirtCurr[003].ADCChan=5", "VirtCurr[003].ADCGain=10", "VirtCurr[003].extGain=2.5",
          "VirtCurr[003].R=1000", "VirtCurr[003].flag=1"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(file.find("VirtCurr[000]"), std::string::npos);

    voltageNumber = 7;
    RunVoltages([&](FakeDialog& d) {
        d.SelectItem(ControlKindList, VoltageTSensor);
        d.SelectItem(ControlAdcCard, 1);
        d.SelectItem(ControlAdcChannel, 12);
        d.Click(ControlSetupSave);
    });
    const std::string again = ReadBytes(path);
    for (const char* line :
         {"[Virtual Voltages]", "VirtVolt[007].kind=3", "VirtVolt[007].ADCSlot=1",
          "VirtVolt[007].ADCChan=12", "VirtVolt[007].ADCGain=1", "VirtVolt[007].extGain=1"}) {
        EXPECT_NE(again.find(line), std::string::npos) << line;
    }
}

// The channel's keys go into the file in one write; a write that fails is
// said with the file and the reason, and the file keeps its bytes.
TEST_F(ChannelSetupDialogTest, SaveIsOneWriteAndAFailureIsSaid) {
    quorbit::testing::WriteBytes(path, "[Setup]\r\nGridX=5\r\n");
    currentNumber = 3;
    {
        quorbit::testing::FailingFileCalls calls;
        RunCurrents([&](FakeDialog& d) {
            EditCurrent(d);
            d.Click(ControlSetupSave);
            d.Click(platform::IdCancel);
        });
        EXPECT_EQ(calls.Renames(), 1u);
    }
    host.messages.clear();
    const std::string saved = ReadBytes(path);
    quorbit::testing::FailingFileCalls calls;
    calls.FailAt(quorbit::testing::FileCall::Write, 1, ENOSPC);
    RunCurrents([&](FakeDialog& d) {
        d.Click(ControlSetupSave);
        d.Click(platform::IdCancel);
    });
    EXPECT_EQ(ReadBytes(path), saved);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              std::string(kSettingsNotSaved) + path + ": " + std::strerror(ENOSPC));
}

TEST_F(ChannelSetupDialogTest, LoadRepairsTheCopyAndLeavesTheTable) {
    quorbit::testing::WriteBytes(path, "[Virtual Currents]\n"
                                       "VirtCurr[002].kind=1\n"
                                       "VirtCurr[002].DACSlot=1\n"
                                       "VirtCurr[002].DACChan=9\n"
                                       "VirtCurr[002].ADCGain=3\n"
                                       "VirtCurr[002].R=470\n");
    currentNumber = 2;
    for (int button : {platform::IdCancel, platform::IdOk}) {
        SCOPED_TRACE(button);
        RunCurrents([&](FakeDialog& d) {
            d.Click(ControlSetupLoad);
            EXPECT_EQ(d.ListSelection(ControlKindList), CurrentConstant);
            EXPECT_EQ(d.ListSelection(ControlDacCard), 1);
            EXPECT_EQ(d.ListSelection(ControlDacChannel), 0); // 9 is beyond the 6 channels
            EXPECT_EQ(d.ListSelection(ControlAdcGain), 0);    // 3 is no gain of the board
            EXPECT_EQ(d.Text(ControlResistance), "470");
            d.Click(button);
        });
        if (button == platform::IdCancel) {
            EXPECT_EQ(daq.channels.VirtualCurrents[2], Current(0, 0, 0));
        } else {
            EXPECT_EQ(daq.channels.VirtualCurrents[2].kind, CurrentConstant);
            EXPECT_EQ(daq.channels.VirtualCurrents[2].DACSlot, 1);
            EXPECT_EQ(daq.channels.VirtualCurrents[2].DACChan, 0);
            EXPECT_EQ(daq.channels.VirtualCurrents[2].ADCGain, 1.0f);
            EXPECT_EQ(daq.channels.VirtualCurrents[2].R, 470.0f);
        }
    }
}

} // namespace
} // namespace quorbit::daq
