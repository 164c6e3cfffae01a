#include "daq/virtual_channels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analog_support.h"
#include "settings/settings_file.h"

namespace quorbit::daq {
namespace {

using ::testing::HasSubstr;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// ADC 0: 8 channels with gains 1, 2, 10, 100; ADC 1: 16 channels, gain 1.
// DAC 0: 16-bit, 2 channels; DAC 1: 12-bit, 6 channels.
BoardTables SmallBoards() {
    BoardTables t;
    t.AdcBoards[0].channels = 8;
    t.AdcBoards[0].readingMax = 65535;
    t.AdcBoards[0].gains = {1.0f, 2.0f, 10.0f, 100.0f};
    t.AdcBoards[1].channels = 16;
    t.AdcBoards[1].readingMax = 4095;
    t.AdcBoards[1].gains = {1.0f};
    t.adcCount = 2;
    t.DacBoards[0].channels = 2;
    t.DacBoards[0].readingMax = 65535;
    t.DacBoards[1].channels = 6;
    t.DacBoards[1].readingMax = 4095;
    t.dacCount = 2;
    return t;
}

VirtualCurrent ValidCurrent() {
    VirtualCurrent c;
    c.kind = CurrentConstant;
    c.DACSlot = 1;
    c.DACChan = 5;
    c.comment.Assign("bias");
    c.ADCSlot = 1;
    c.ADCChan = 15;
    c.ADCGain = 1.0f;
    c.extGain = 2.0f;
    c.R = 1000.0f;
    c.flag = 1;
    return c;
}

struct CurrentRepairCase {
    const char* name;
    std::function<void(VirtualCurrent&)> change;
    unsigned bits;
    std::function<void(VirtualCurrent&)> expected; // applied to ValidCurrent()
};

TEST(VirtualCurrentRepair, ResetsWhatNamesNoBoardAndReportsEachRule) {
    const BoardTables boards = SmallBoards();
    const CurrentRepairCase cases[] = {
        {"valid record", [](VirtualCurrent&) {}, 0, [](VirtualCurrent&) {}},
        {"last waveform kind", [](VirtualCurrent& c) { c.kind = 21; }, 0,
         [](VirtualCurrent& c) { c.kind = 21; }},
        {"kind above 21", [](VirtualCurrent& c) { c.kind = 22; }, RepairKind,
         [](VirtualCurrent& c) { c.kind = 0; }},
        {"negative kind", [](VirtualCurrent& c) { c.kind = -1; }, RepairKind,
         [](VirtualCurrent& c) { c.kind = 0; }},
        {"DAC slot past the table", [](VirtualCurrent& c) { c.DACSlot = 2; },
         RepairDacSlot | RepairDacChan, [](VirtualCurrent& c) { c.DACSlot = 0, c.DACChan = 0; }},
        {"negative DAC slot", [](VirtualCurrent& c) { c.DACSlot = -1, c.DACChan = 1; },
         RepairDacSlot, [](VirtualCurrent& c) { c.DACSlot = 0, c.DACChan = 1; }},
        {"DAC channel past the board", [](VirtualCurrent& c) { c.DACChan = 6; }, RepairDacChan,
         [](VirtualCurrent& c) { c.DACChan = 0; }},
        {"unset DAC channel", [](VirtualCurrent& c) { c.DACChan = -1; }, RepairDacChan,
         [](VirtualCurrent& c) { c.DACChan = 0; }},
        {"ADC slot past the table", [](VirtualCurrent& c) { c.ADCSlot = 7, c.ADCChan = 3; },
         RepairAdcSlot, [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCChan = 3; }},
        {"ADC channel past the board", [](VirtualCurrent& c) { c.ADCChan = 16; }, RepairAdcChan,
         [](VirtualCurrent& c) { c.ADCChan = 0; }},
        {"ADC channel checked on the repaired slot",
         [](VirtualCurrent& c) { c.ADCSlot = -3, c.ADCChan = 10; }, RepairAdcSlot | RepairAdcChan,
         [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCChan = 0; }},
        {"gain the board offers",
         [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCChan = 3, c.ADCGain = 10.0f; }, 0,
         [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCChan = 3, c.ADCGain = 10.0f; }},
        {"gain the board lacks", [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCGain = 3.0f; },
         RepairAdcChan, [](VirtualCurrent& c) { c.ADCSlot = 0, c.ADCChan = 0, c.ADCGain = 1.0f; }},
        {"external gain 0", [](VirtualCurrent& c) { c.extGain = 0.0f; }, RepairExtGain,
         [](VirtualCurrent& c) { c.extGain = 1.0f; }},
        {"negative external gain kept", [](VirtualCurrent& c) { c.extGain = -2.0f; }, 0,
         [](VirtualCurrent& c) { c.extGain = -2.0f; }},
        {"resistance 0", [](VirtualCurrent& c) { c.R = 0.0f; }, RepairR,
         [](VirtualCurrent& c) { c.R = 1.0f; }},
        {"every rule at once",
         [](VirtualCurrent& c) {
             c = VirtualCurrent{};
             c.kind = 99, c.DACSlot = 9, c.DACChan = 9, c.ADCSlot = 9, c.ADCChan = 99;
         },
         RepairKind | RepairDacSlot | RepairDacChan | RepairAdcSlot | RepairAdcChan |
             RepairExtGain | RepairR,
         [](VirtualCurrent& c) {
             c = VirtualCurrent{};
             c.ADCGain = 1.0f, c.extGain = 1.0f, c.R = 1.0f;
         }},
    };
    for (const CurrentRepairCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        VirtualCurrent record = ValidCurrent();
        tc.change(record);
        VirtualCurrent expected = ValidCurrent();
        tc.expected(expected);
        EXPECT_EQ(RepairVirtualCurrent(boards, record), tc.bits);
        EXPECT_TRUE(record == expected);
    }
}

TEST(VirtualVoltageRepair, ResetsKindBindingAndExternalGain) {
    const BoardTables boards = SmallBoards();
    struct Case {
        const char* name;
        std::function<void(VirtualVoltage&)> change;
        unsigned bits;
        std::function<void(VirtualVoltage&)> expected;
    };
    const auto valid = [] {
        VirtualVoltage v;
        v.kind = VoltageTSensor;
        v.ADCSlot = 0;
        v.ADCChan = 7;
        v.ADCGain = 100.0f;
        v.extGain = 1000.0f;
        return v;
    };
    const Case cases[] = {
        {"valid record", [](VirtualVoltage&) {}, 0, [](VirtualVoltage&) {}},
        {"kind 4", [](VirtualVoltage& v) { v.kind = 4; }, RepairKind,
         [](VirtualVoltage& v) { v.kind = 0; }},
        {"negative kind", [](VirtualVoltage& v) { v.kind = -2; }, RepairKind,
         [](VirtualVoltage& v) { v.kind = 0; }},
        {"ADC slot 2", [](VirtualVoltage& v) { v.ADCSlot = 2; }, RepairAdcSlot,
         [](VirtualVoltage&) {}},
        {"ADC channel 8", [](VirtualVoltage& v) { v.ADCChan = 8; }, RepairAdcChan,
         [](VirtualVoltage& v) { v.ADCChan = 0; }},
        {"gain 3 on gains 1, 2, 10, 100", [](VirtualVoltage& v) { v.ADCGain = 3.0f; }, 0,
         [](VirtualVoltage& v) { v.ADCGain = 1.0f; }},
        {"gain snapped on the other board", [](VirtualVoltage& v) { v.ADCSlot = 1; }, 0,
         [](VirtualVoltage& v) { v.ADCSlot = 1, v.ADCGain = 1.0f; }},
        {"external gain 0", [](VirtualVoltage& v) { v.extGain = 0.0f; }, RepairExtGain,
         [](VirtualVoltage& v) { v.extGain = 1.0f; }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        VirtualVoltage record = valid();
        tc.change(record);
        VirtualVoltage expected = valid();
        tc.expected(expected);
        EXPECT_EQ(RepairVirtualVoltage(boards, record), tc.bits);
        EXPECT_TRUE(record == expected);
    }
}

TEST(VirtualCurrentRepair, CountBeyondTheTableNamesNoBoard) {
    BoardTables boards = SmallBoards();
    boards.dacCount = 40;
    boards.adcCount = 17;
    VirtualCurrent c = ValidCurrent();
    c.DACSlot = 16;
    c.ADCSlot = 16;
    EXPECT_EQ(RepairVirtualCurrent(boards, c) & (RepairDacSlot | RepairAdcSlot),
              RepairDacSlot | RepairAdcSlot);
    EXPECT_EQ(c.DACSlot, 0);
    EXPECT_EQ(c.ADCSlot, 0);
}

TEST(VirtualVoltageRepair, BoardWithoutGainListGivesUnityGain) {
    BoardTables boards = SmallBoards();
    boards.AdcBoards[1].gains.clear();
    VirtualVoltage v;
    v.ADCSlot = 1;
    v.ADCGain = 10.0f;
    v.extGain = 1.0f;
    EXPECT_EQ(RepairVirtualVoltage(boards, v), 0u);
    EXPECT_EQ(v.ADCGain, 1.0f);
}

TEST(VirtualChannelsFile, NoSettingsFileGivesUnconnectedChannelsOnBoardZero) {
    const BoardTables boards = SmallBoards();
    VirtualChannels channels(boards);
    // Before the first load every field is zero.
    EXPECT_EQ(channels.VirtualCurrents[3].R, 0.0f);
    ScratchDir dir;
    LoadVirtualChannels(channels, dir.File("missing.ini"));
    for (const VirtualCurrent& c : channels.VirtualCurrents) {
        EXPECT_EQ(c.kind, CurrentNotConnected);
        EXPECT_EQ(c.DACSlot, 0);
        EXPECT_EQ(c.DACChan, 0);
        EXPECT_EQ(c.ADCSlot, 0);
        EXPECT_EQ(c.ADCChan, 0);
        EXPECT_EQ(c.ADCGain, 1.0f);
        EXPECT_EQ(c.extGain, 1.0f);
        EXPECT_EQ(c.R, 1.0f);
        EXPECT_EQ(c.flag, 0);
        EXPECT_TRUE(c.comment.empty());
    }
    for (const VirtualVoltage& v : channels.VirtualVoltages) {
        EXPECT_EQ(v.kind, VoltageNotConnected);
        EXPECT_EQ(v.ADCSlot, 0);
        EXPECT_EQ(v.ADCChan, 0);
        EXPECT_EQ(v.ADCGain, 1.0f);
        EXPECT_EQ(v.extGain, 1.0f);
        EXPECT_TRUE(v.comment.empty());
    }
}

TEST(VirtualChannelsFile, LoadingRepairsWhatTheFileHolds) {
    const BoardTables boards = SmallBoards();
    ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    WriteWholeFile(path, "[Virtual Currents]\r\n"
                         "VirtCurr[004].kind=1\r\n"
                         "VirtCurr[004].DACSlot=0\r\n"
                         "VirtCurr[004].DACChan=7\r\n"
                         "VirtCurr[004].R=?5\r\n"
                         "VirtCurr[004].extGain=5abc\r\n"
                         "VirtCurr[004].ADCGain=?\r\n"
                         "[Virtual Voltages]\r\n"
                         "VirtVolt[009].kind=2\r\n"
                         "VirtVolt[009].ADCGain=3\r\n"
                         "VirtVolt[010].kind=7\r\n"
                         "VirtVolt[010].extGain=0\r\n");
    VirtualChannels channels(boards);
    LoadVirtualChannels(channels, path);
    const VirtualCurrent& c = channels.VirtualCurrents[4];
    EXPECT_EQ(c.kind, CurrentConstant);
    EXPECT_EQ(c.DACChan, 0) << "DAC board 0 has 2 channels";
    EXPECT_EQ(c.R, 1.0f) << "a text starting with '?' counts as absent";
    EXPECT_EQ(c.extGain, 5.0f);
    EXPECT_EQ(c.ADCGain, 1.0f);
    EXPECT_EQ(channels.VirtualVoltages[9].kind, VoltageNegative);
    EXPECT_EQ(channels.VirtualVoltages[9].ADCGain, 1.0f) << "gains are 1, 2, 10, 100";
    EXPECT_EQ(channels.VirtualVoltages[10].kind, VoltageNotConnected);
    EXPECT_EQ(channels.VirtualVoltages[10].extGain, 1.0f);
}

// Every record different, every field away from its default.
void FillDistinct(VirtualChannels& channels) {
    const float gains[] = {1.0f, 2.0f, 10.0f, 100.0f};
    for (int i = 0; i < kVirtualChannelCount; ++i) {
        VirtualCurrent& c = channels.VirtualCurrents[static_cast<std::size_t>(i)];
        c.kind = static_cast<std::int16_t>(i % 22);
        c.DACSlot = static_cast<std::int16_t>(i % 2);
        c.DACChan = static_cast<std::int16_t>(c.DACSlot == 0 ? i % 2 : i % 6);
        c.comment.Assign("current " + std::to_string(i) + ": coil; R=" + std::to_string(i * 10));
        c.ADCSlot = static_cast<std::int16_t>((i + 1) % 2);
        c.ADCChan = static_cast<std::int16_t>(c.ADCSlot == 0 ? i % 8 : i % 16);
        c.ADCGain = c.ADCSlot == 0 ? gains[i % 4] : 1.0f;
        c.extGain = 0.5f * static_cast<float>(i + 1);
        // Values of few digits, which the file's "%G" keeps exactly.
        c.R = std::stof(std::to_string(15 * (i + 1)) + "e-8");
        c.flag = static_cast<std::int16_t>(i % 2);
        VirtualVoltage& v = channels.VirtualVoltages[static_cast<std::size_t>(i)];
        v.kind = static_cast<std::int16_t>((i + 1) % 4);
        v.comment.Assign(i % 3 == 0 ? "" : "voltmeter " + std::to_string(i));
        v.ADCSlot = static_cast<std::int16_t>(i % 2);
        v.ADCChan = static_cast<std::int16_t>(v.ADCSlot == 0 ? (i + 3) % 8 : (i + 3) % 16);
        v.ADCGain = v.ADCSlot == 0 ? gains[(i + 1) % 4] : 1.0f;
        v.extGain = -250.0f * static_cast<float>(i + 1);
    }
}

TEST(VirtualChannelsFile, SaveThenLoadLeavesAllRecordsUnchanged) {
    const BoardTables boards = SmallBoards();
    VirtualChannels saved(boards);
    FillDistinct(saved);
    ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    SaveVirtualChannels(saved, path);

    VirtualChannels loaded(boards);
    LoadVirtualChannels(loaded, path);
    for (int i = 0; i < kVirtualChannelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(loaded.VirtualCurrents[static_cast<std::size_t>(i)] ==
                    saved.VirtualCurrents[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(loaded.VirtualVoltages[static_cast<std::size_t>(i)] ==
                    saved.VirtualVoltages[static_cast<std::size_t>(i)]);
    }
}

TEST(VirtualChannelsFile, KeysAndFormatsAsTheFileHoldsThem) {
    const BoardTables boards = SmallBoards();
    VirtualChannels channels(boards);
    FillDistinct(channels);
    VirtualCurrent& c = channels.VirtualCurrents[7];
    c.kind = CurrentDefineIcMinus;
    c.DACChan = -1;
    c.ADCGain = 0.5f;
    c.R = 1000.0f;
    c.extGain = 1.5e-7f;
    c.comment.Assign("Ic sweep, 10 kOhm");
    ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    SaveVirtualChannels(channels, path);
    const std::string text = ReadWholeFile(path);

    EXPECT_THAT(text, HasSubstr("VirtCurr[007].kind=3\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[007].comment=Ic sweep, 10 kOhm\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[007].DACChan=-1\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[007].ADCGain=0.5\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[007].extGain=1.5E-07\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[007].R=1000\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[031].flag=1\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtVolt[000].comment=\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtVolt[031].extGain=-8000\r\n"));
    // Voltages are written first, so in a new file their section leads.
    EXPECT_EQ(text.rfind("[Virtual Voltages]\r\nVirtVolt[000].kind=1\r\n", 0), 0u);
    EXPECT_LT(text.find("VirtVolt[000].kind"), text.find("VirtVolt[000].comment"));
    EXPECT_LT(text.find("VirtCurr[000].kind"), text.find("VirtCurr[000].comment"));
    EXPECT_LT(text.find("VirtCurr[000].comment"), text.find("VirtCurr[000].DACSlot"));
    EXPECT_LT(text.find("VirtCurr[000].R="), text.find("VirtCurr[000].flag"));
    EXPECT_EQ(ReadIntSetting("Virtual Currents", "VirtCurr[007].DACChan", 5, path), -1);
}

TEST(VirtualChannelsFile, SingleRecordsTouchOnlyTheirOwnKeys) {
    const BoardTables boards = SmallBoards();
    VirtualChannels channels(boards);
    FillDistinct(channels);
    ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    SaveVirtualCurrent(channels, 5, path);
    SaveVirtualVoltage(channels, 6, path);
    SaveVirtualCurrent(channels, 32, path);
    SaveVirtualVoltage(channels, -1, path);
    const std::string text = ReadWholeFile(path);
    EXPECT_THAT(text, HasSubstr("VirtCurr[005].kind="));
    EXPECT_THAT(text, HasSubstr("VirtVolt[006].kind="));
    EXPECT_EQ(text.find("VirtCurr[004]"), std::string::npos);
    EXPECT_EQ(text.find("[032]"), std::string::npos);

    VirtualChannels loaded(boards);
    LoadVirtualCurrent(loaded, 5, path);
    LoadVirtualVoltage(loaded, 6, path);
    LoadVirtualCurrent(loaded, -1, path);
    EXPECT_TRUE(loaded.VirtualCurrents[5] == channels.VirtualCurrents[5]);
    EXPECT_TRUE(loaded.VirtualVoltages[6] == channels.VirtualVoltages[6]);
    EXPECT_EQ(loaded.VirtualCurrents[4].R, 0.0f) << "record 4 was not loaded";
}

TEST(VirtualChannelsFile, OverlongCommentIsCutTo127Characters) {
    const BoardTables boards = SmallBoards();
    ScratchDir dir;
    const std::string path = dir.File("kyn.ini");
    const std::string longText(300, 'c');
    WriteWholeFile(path, "[Virtual Voltages]\r\nVirtVolt[002].comment=" + longText + "\r\n");
    VirtualChannels channels(boards);
    LoadVirtualChannels(channels, path);
    EXPECT_EQ(channels.VirtualVoltages[2].comment.view(), longText.substr(0, 127));
}

TEST(VirtualChannelLookups, FindTheRolesByKind) {
    const BoardTables boards = SmallBoards();
    VirtualChannels channels(boards);
    EXPECT_EQ(FindDefineIcCurrent(channels), -1);
    EXPECT_EQ(FindSweep2Current(channels), -1);
    EXPECT_EQ(FirstWaveformCurrent(channels), -1);
    EXPECT_EQ(CountWaveformCurrents(channels), 0);
    EXPECT_EQ(FindConnectedVoltage(channels), -1);
    EXPECT_EQ(ListConnectedVoltages(channels), 0);
    EXPECT_EQ(FindTSensorVoltage(channels), -1);

    auto& cur = channels.VirtualCurrents;
    cur[2].kind = CurrentConstant;
    cur[4].kind = CurrentDefineIcMinus;
    cur[9].kind = CurrentDefineIcPlus;
    cur[11].kind = CurrentSweep2Minus;
    cur[12].kind = CurrentSweep2Plus;
    cur[3].kind = CurrentWaveformLast;
    cur[20].kind = CurrentWaveformFirst;
    cur[31].kind = 10;
    auto& volt = channels.VirtualVoltages;
    volt[1].kind = VoltageTSensor;
    volt[5].kind = VoltageNegative;
    volt[6].kind = VoltageTSensor;
    volt[8].kind = VoltagePositive;
    volt[31].kind = VoltagePositive;

    EXPECT_EQ(FindDefineIcCurrent(channels), 4);
    EXPECT_EQ(FindSweep2Current(channels), 11);
    EXPECT_EQ(FirstWaveformCurrent(channels), 3);
    EXPECT_EQ(CountWaveformCurrents(channels), 3);
    EXPECT_EQ(FindConnectedVoltage(channels), 5);
    EXPECT_EQ(FindTSensorVoltage(channels), 1);
    std::int16_t list[kVirtualChannelCount] = {};
    ASSERT_EQ(ListConnectedVoltages(channels, list), 3);
    EXPECT_THAT(std::vector<std::int16_t>(list, list + 3), ::testing::ElementsAre(5, 8, 31));

    struct Case {
        int i;
        bool waveform, defineIc, sweep2;
    };
    for (const Case& tc :
         {Case{2, false, false, false}, Case{3, true, false, false}, Case{4, false, true, false},
          Case{9, false, true, false}, Case{11, false, false, true}, Case{12, false, false, true},
          Case{-1, false, false, false}, Case{32, false, false, false}}) {
        SCOPED_TRACE(tc.i);
        EXPECT_EQ(IsWaveformCurrent(channels, tc.i), tc.waveform);
        EXPECT_EQ(IsDefineIcCurrent(channels, tc.i), tc.defineIc);
        EXPECT_EQ(IsSweep2Current(channels, tc.i), tc.sweep2);
    }
    EXPECT_TRUE(IsConnectedVoltage(channels, 5));
    EXPECT_FALSE(IsConnectedVoltage(channels, 1)) << "the thermometer is no voltmeter";
    EXPECT_FALSE(IsConnectedVoltage(channels, 32));
}

TEST(VirtualChannelLookups, NegativeMembersGetTheMirroredReading) {
    BoardTables boards = SmallBoards();
    VirtualChannels channels(boards);
    const auto bind = [&](int i, std::int16_t kind, std::int16_t slot) {
        channels.VirtualCurrents[static_cast<std::size_t>(i)].kind = kind;
        channels.VirtualCurrents[static_cast<std::size_t>(i)].DACSlot = slot;
    };
    bind(0, CurrentDefineIcMinus, 1);
    bind(1, CurrentSweep2Minus, 0);
    bind(2, CurrentDefineIcPlus, 1);
    bind(3, CurrentConstant, 1);
    bind(4, CurrentDefineIcMinus, 5); // names no board

    struct Case {
        int i;
        std::uint16_t r, output, mirror;
    };
    for (const Case& tc : {
             Case{0, 1000, 3095, 3095},
             Case{0, 0, 4095, 4095},
             Case{1, 1000, 64535, 64535},
             Case{2, 1000, 1000, 3095},
             Case{3, 4095, 4095, 0},
             Case{4, 1000, 1000, 1000},
             Case{-1, 1234, 1234, 1234},
             Case{32, 1234, 1234, 1234},
         }) {
        SCOPED_TRACE(tc.i);
        EXPECT_EQ(OutputReading(channels, tc.i, tc.r), tc.output);
        EXPECT_EQ(MirrorReading(channels, tc.i, tc.r), tc.mirror);
    }
}

TEST(VirtualChannelKinds, DisplayTexts) {
    EXPECT_EQ(CurrentKindText(1), "Contsant");
    EXPECT_EQ(CurrentKindText(3), "-Sweep/Define Ic");
    EXPECT_EQ(CurrentKindText(6), "WaveForm 0");
    EXPECT_EQ(CurrentKindText(21), "WaveForm 15");
    EXPECT_EQ(CurrentKindText(22), "");
    EXPECT_EQ(VoltageKindText(0), "Not Connected");
    EXPECT_EQ(VoltageKindText(3), "T-sensor");
    EXPECT_EQ(VoltageKindText(-1), "");
}

// The program's tables count every write, and a loan gives the borrower the
// tables of the moment it was made, whoever copies them: the borrower when
// it comes first, the program before a write when it does.
TEST(ChannelStore, EveryEditCounts) {
    const BoardTables boards = SmallBoards();
    ChannelStore store(boards);
    const std::uint64_t start = store.Changes();
    store.Edit().VirtualCurrents[0].R = 5.0f;
    store.Edit();
    EXPECT_EQ(store.Changes(), start + 2);
    EXPECT_EQ(store.Tables().VirtualCurrents[0].R, 5.0f);
}

TEST(ChannelStore, ALoanHoldsTheTablesOfItsMomentWhoeverCopiesThem) {
    const BoardTables boards = SmallBoards();
    for (const bool borrowerFirst : {true, false}) {
        SCOPED_TRACE(borrowerFirst ? "the borrower copies" : "the program copies");
        ChannelStore store(boards);
        store.Edit().VirtualCurrents[3].comment.Assign("lent");
        store.Edit().VirtualVoltages[31].extGain = 7.0f;
        VirtualChannels copy(boards);
        store.Lend(copy);
        if (borrowerFirst)
            store.TakeLoan(copy);
        store.Edit().VirtualCurrents[3].comment.Assign("written after");
        store.Edit().VirtualVoltages[31].extGain = 8.0f;
        // A loan already settled is not copied again, with the newer tables.
        store.TakeLoan(copy);
        EXPECT_EQ(copy.VirtualCurrents[3].comment.view(), "lent");
        EXPECT_EQ(copy.VirtualVoltages[31].extGain, 7.0f);
        EXPECT_EQ(store.Tables().VirtualCurrents[3].comment.view(), "written after");
    }
}

// The borrower on a thread of its own, as the catalog's is, racing the
// program's next write: every copy holds the tables as they were lent.
TEST(ChannelStore, ABorrowerOnAnotherThreadGetsTheLentTables) {
    const BoardTables boards = SmallBoards();
    ChannelStore store(boards);
    constexpr int kRounds = 200;
    std::vector<VirtualChannels> copies(kRounds, VirtualChannels(boards));
    std::atomic<int> lent{0};
    std::thread borrower([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (lent.load(std::memory_order_acquire) <= i)
                std::this_thread::yield();
            store.TakeLoan(copies[static_cast<std::size_t>(i)]);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        store.Edit().VirtualCurrents[1].R = static_cast<float>(i);
        store.Lend(copies[static_cast<std::size_t>(i)]);
        lent.store(i + 1, std::memory_order_release);
        // At once: mostly before the borrower has taken it.
        store.Edit().VirtualCurrents[1].R = -1.0f;
    }
    borrower.join();
    for (int i = 0; i < kRounds; ++i)
        ASSERT_EQ(copies[static_cast<std::size_t>(i)].VirtualCurrents[1].R, static_cast<float>(i))
            << i;
}

} // namespace
} // namespace quorbit::daq
