// The averaging settings, their table and check, the shared sample buffer
// and the trimmed mean.
#include "daq/averaging.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "analog_support.h"
#include "daq/analog_io.h"
#include "settings/settings_registry.h"

namespace quorbit::daq {
namespace {

using ::testing::HasSubstr;
using testing::ReadWholeFile;
using testing::ScratchDir;
using testing::WriteWholeFile;

// The definition: sort ascending, sum entries drop .. n - drop - 1.
std::uint32_t SortedTrimmedSum(std::vector<std::uint16_t> samples, std::size_t drop) {
    std::sort(samples.begin(), samples.end());
    std::uint32_t sum = 0;
    for (std::size_t k = drop; k + drop < samples.size(); ++k)
        sum += samples[k];
    return sum;
}

TEST(TrimmedSum, EqualsTheSortedDefinitionOnRandomSamples) {
    std::mt19937 random(20240611);
    struct Range {
        int low, high;
    };
    // Wide spread, heavy ties, and a noisy plateau like a real reading.
    const Range ranges[] = {{0, 65535}, {0, 3}, {32700, 32800}};
    for (const Range& range : ranges) {
        std::uniform_int_distribution<int> value(range.low, range.high);
        for (std::size_t n = 1; n <= 40; ++n) {
            std::vector<std::uint16_t> samples(n);
            for (auto& s : samples)
                s = static_cast<std::uint16_t>(value(random));
            for (std::size_t drop = 0; 2 * drop < n; ++drop) {
                std::vector<std::uint16_t> work = samples;
                ASSERT_EQ(TrimmedSum(work.data(), n, drop), SortedTrimmedSum(samples, drop))
                    << "n " << n << " drop " << drop << " range " << range.high;
            }
        }
    }
}

TEST(TrimmedSum, EqualsTheSortedDefinitionOnTheLargestBuffers) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 65535);
    for (std::size_t drop :
         {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{32767}}) {
        std::vector<std::uint16_t> samples(65535);
        for (auto& s : samples)
            s = static_cast<std::uint16_t>(value(random));
        std::vector<std::uint16_t> work = samples;
        EXPECT_EQ(TrimmedSum(work.data(), work.size(), drop), SortedTrimmedSum(samples, drop))
            << drop;
    }
    // All samples at full scale: the 32-bit sum holds them.
    std::vector<std::uint16_t> full(65535, 65535);
    EXPECT_EQ(TrimmedSum(full.data(), full.size(), 0), 65535u * 65535u);
}

TEST(TrimmedSum, NothingToSumWhenNoSampleRemains) {
    std::uint16_t samples[4] = {1, 2, 3, 4};
    EXPECT_EQ(TrimmedSum(samples, 4, 2), 0u);
    EXPECT_EQ(TrimmedSum(samples, 0, 0), 0u);
    EXPECT_EQ(TrimmedSum(nullptr, 4, 0), 0u);
}

TEST(AveragingCheck, CountsOf1To32766AndStartsUpToHalfBelowThem) {
    struct Case {
        std::uint16_t ct, cs, vt, vs;
        int bad;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0},
        {32766, 16382, 32766, 16382, 0},
        {5, 2, 4, 1, 0},
        {0, 0, 1, 0, ControlCurrentTimes},
        {32767, 0, 1, 0, ControlCurrentTimes},
        {65535, 0, 1, 0, ControlCurrentTimes},
        {32766, 16383, 1, 0, ControlCurrentStart},
        {5, 3, 1, 0, ControlCurrentStart},
        {4, 2, 1, 0, ControlCurrentStart},
        {1, 1, 1, 0, ControlCurrentStart},
        {1, 0, 0, 0, ControlVoltageTimes},
        {1, 0, 32767, 0, ControlVoltageTimes},
        {1, 0, 10, 5, ControlVoltageStart},
        {0, 0, 0, 0, ControlCurrentTimes}, // currents are looked at first
        {3, 2, 0, 0, ControlCurrentStart},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.ct << " " << tc.cs << " " << tc.vt << " " << tc.vs);
        EXPECT_EQ(CheckAveragingCounts(tc.ct, tc.cs, tc.vt, tc.vs), tc.bad);
        AveragingSettings s;
        s.GetCurrentAveragingTimes = tc.ct;
        s.GetCurrentAveragingStart = tc.cs;
        s.GetVoltageAveragingTimes = tc.vt;
        s.GetVoltageAveragingStart = tc.vs;
        EXPECT_EQ(CheckAveragingSettings(s), tc.bad);
        // After the repair of a load every set passes.
        EXPECT_EQ(RepairAveragingCounts(s), tc.bad == 0);
        EXPECT_EQ(CheckAveragingSettings(s), 0);
    }
}

TEST(AveragingCheck, RepairKeepsAGoodCountAndDropsABadStart) {
    AveragingSettings s;
    s.GetCurrentAveragingTimes = 10;
    s.GetCurrentAveragingStart = 6;
    s.GetVoltageAveragingTimes = 40000;
    s.GetVoltageAveragingStart = 3;
    EXPECT_FALSE(RepairAveragingCounts(s));
    EXPECT_EQ(s.GetCurrentAveragingTimes, 10);
    EXPECT_EQ(s.GetCurrentAveragingStart, 0);
    EXPECT_EQ(s.GetVoltageAveragingTimes, 1);
    EXPECT_EQ(s.GetVoltageAveragingStart, 0);
}

TEST(AveragingTable, RowsOfSectionMathAndTheShownStatus) {
    AveragingSettings s;
    const SettingTable table = MakeAveragingTable(s);
    struct Row {
        std::uint16_t control;
        SettingType type;
        std::string_view key;
    };
    const Row expected[] = {
        {1010, SettingType::UnsignedInt, "GetCurrentAveragingTimes"},
        {1001, SettingType::UnsignedInt, "GetCurrentAveragingStart"},
        {1002, SettingType::UnsignedInt, "GetVoltageAveragingTimes"},
        {1003, SettingType::UnsignedInt, "GetVoltageAveragingStart"},
        {1098, SettingType::CheckBox, "TurboAveraging"},
        {1231, SettingType::Real, "TA_SampleRate"},
        {1233, SettingType::SignedInt, ""},
    };
    ASSERT_EQ(table.RowCount(), 7);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table.rows[k].control, expected[k].control);
        EXPECT_EQ(table.rows[k].type, expected[k].type);
        EXPECT_EQ(table.rows[k].key, expected[k].key);
        EXPECT_EQ(table.rows[k].section, k < 6 ? "Math" : "");
    }
    EXPECT_EQ(CellUnsigned(table.rows[0].low), 1);
    EXPECT_EQ(CellUnsigned(table.rows[0].high), 65535);
    EXPECT_EQ(CellUnsigned(table.rows[1].low), 0);
    EXPECT_EQ(CellUnsigned(table.rows[1].high), 32767);
    EXPECT_EQ(CellReal(table.rows[5].low), 0.00153f);
    EXPECT_EQ(CellReal(table.rows[5].high), 500000.0f);
    EXPECT_EQ(CellSigned(table.rows[6].low), -32768);
    EXPECT_EQ(CellSigned(table.rows[6].high), 32767);
    EXPECT_EQ(s.TA_SampleRate, 1000.0f);
    EXPECT_EQ(s.GetVoltageAveragingTimes, 0);

    const SettingTable file = MakeAveragingFileTable(s);
    ASSERT_EQ(file.RowCount(), 6) << "the status has no key to be stored under";
    for (const SettingField& row : file.rows)
        EXPECT_FALSE(row.key.empty());
}

class AveragingState : public ::testing::Test {
protected:
    DaqDriver none{};
    testing::DaqFixture f{none, BoardTables{}};
    DaqState& daq = f.daq;
    ScratchDir dir;
    std::string path = dir.File("kyn.ini");
};

TEST_F(AveragingState, LoadingWithoutAFileGivesOnePlainSample) {
    LoadAveragingSettings(daq, path);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 0);
    EXPECT_EQ(daq.averaging.TA_SampleRate, 1000.0f);
    EXPECT_GE(daq.averagingArray.capacity(), 1u);
    EXPECT_TRUE(f.host.messages.empty());
}

TEST_F(AveragingState, LoadingReadsTheKeysChecksThemAndSizesTheBuffer) {
    WriteWholeFile(path, "[Math]\r\n"
                         "GetCurrentAveragingTimes=50\r\n"
                         "GetCurrentAveragingStart=30\r\n"
                         "GetVoltageAveragingTimes=1000\r\n"
                         "GetVoltageAveragingStart=100\r\n"
                         "TurboAveraging=1\r\n"
                         "TA_SampleRate=2.5E+04\r\n");
    LoadAveragingSettings(daq, path);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 50);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingStart, 0) << "30 leaves no sample of 50";
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 1000);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 100);
    EXPECT_EQ(daq.averaging.TurboAveraging, 1);
    EXPECT_EQ(daq.averaging.TA_SampleRate, 25000.0f);
    EXPECT_EQ(daq.averagingArray.capacity(), 1000u);
}

TEST_F(AveragingState, SavedKeysReadBack) {
    daq.averaging.GetCurrentAveragingTimes = 7;
    daq.averaging.GetCurrentAveragingStart = 3;
    daq.averaging.GetVoltageAveragingTimes = 32766;
    daq.averaging.GetVoltageAveragingStart = 16382;
    daq.averaging.TurboAveraging = 1;
    daq.averaging.TA_SampleRate = 0.00153f;
    daq.averaging.AveragingStatus = -13;
    SaveAveragingSettings(daq, path);
    const std::string text = ReadWholeFile(path);
    EXPECT_THAT(text, HasSubstr("[Math]\r\nGetCurrentAveragingTimes=7\r\n"));
    EXPECT_THAT(text, HasSubstr("GetVoltageAveragingStart=16382\r\n"));
    EXPECT_THAT(text, HasSubstr("TA_SampleRate=0.00153\r\n"));
    EXPECT_EQ(text.find("-13"), std::string::npos) << "the status is not a setting";

    testing::DaqFixture g(none, BoardTables{});
    LoadAveragingSettings(g.daq, path);
    EXPECT_EQ(g.daq.averaging.GetCurrentAveragingTimes, 7);
    EXPECT_EQ(g.daq.averaging.GetCurrentAveragingStart, 3);
    EXPECT_EQ(g.daq.averaging.GetVoltageAveragingTimes, 32766);
    EXPECT_EQ(g.daq.averaging.GetVoltageAveragingStart, 16382);
    EXPECT_EQ(g.daq.averaging.TurboAveraging, 1);
    EXPECT_EQ(g.daq.averaging.TA_SampleRate, 0.00153f);
    EXPECT_EQ(g.daq.averagingArray.capacity(), 32766u);
}

TEST_F(AveragingState, RefusedBufferSaysSoAndFallsBackToOneSample) {
    daq.averaging.GetCurrentAveragingTimes = 9;
    daq.averaging.GetCurrentAveragingStart = 4;
    daq.averaging.GetVoltageAveragingTimes = 500;
    daq.averaging.GetVoltageAveragingStart = 20;
    daq.averagingArray.refuseAllocation = [](std::size_t) { return true; };
    EXPECT_EQ(ResizeAveragingArray(daq), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "Insufisient memory for AveragingArray");
    EXPECT_EQ(f.host.messages[0].title, "Avaraging");
    EXPECT_EQ(f.host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    EXPECT_THAT(f.host.beeps, ::testing::ElementsAre(platform::BeepKind::Error));
    EXPECT_EQ(daq.averaging.GetCurrentAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetCurrentAveragingStart, 0);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 1);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingStart, 0);
    EXPECT_FALSE(daq.averagingArray.allocated());
    EXPECT_EQ(daq.averagingArray.capacity(), 1u) << "the built-in entry";
}

TEST_F(AveragingState, RefusedGrowthKeepsTheOldBuffer) {
    daq.averaging.GetVoltageAveragingTimes = 100;
    ASSERT_EQ(ResizeAveragingArray(daq), 1);
    std::uint16_t* old = daq.averagingArray.data();
    daq.averaging.GetVoltageAveragingTimes = 5000;
    daq.averagingArray.refuseAllocation = [](std::size_t entries) { return entries > 1000; };
    EXPECT_EQ(ResizeAveragingArray(daq), 0);
    EXPECT_EQ(daq.averagingArray.data(), old);
    EXPECT_EQ(daq.averagingArray.capacity(), 100u);
    EXPECT_EQ(daq.averaging.GetVoltageAveragingTimes, 1);
    EXPECT_EQ(f.host.messages.size(), 1u);
    // The next successful resize shrinks to what the counts need.
    daq.averagingArray.refuseAllocation = nullptr;
    daq.averaging.GetCurrentAveragingTimes = 20;
    EXPECT_EQ(ResizeAveragingArray(daq), 1);
    EXPECT_EQ(daq.averagingArray.capacity(), 20u);
}

TEST_F(AveragingState, LoadAllAndSaveAllReachBothSteps) {
    BoardTables boards;
    boards.AdcBoards[0].channels = 4;
    boards.AdcBoards[0].gains = {1.0f};
    boards.adcCount = 1;
    boards.DacBoards[0].channels = 2;
    boards.dacCount = 1;
    testing::DaqFixture g(none, boards);
    SettingsRegistry registry;
    JoinSettingsLists(g.daq, registry);
    EXPECT_EQ(registry.StepCount(), 2u);

    g.daq.EditChannels().VirtualVoltages[12].kind = VoltageNegative;
    g.daq.EditChannels().VirtualCurrents[30].kind = CurrentSweep2Minus;
    g.daq.EditChannels().VirtualCurrents[30].DACChan = 1;
    g.daq.averaging.GetVoltageAveragingTimes = 64;
    g.daq.averaging.GetVoltageAveragingStart = 8;
    EXPECT_EQ(SaveAllSettings(registry, path), 1);
    const std::string text = ReadWholeFile(path);
    EXPECT_THAT(text, HasSubstr("VirtVolt[012].kind=2\r\n"));
    EXPECT_THAT(text, HasSubstr("VirtCurr[030].DACChan=1\r\n"));
    EXPECT_THAT(text, HasSubstr("GetVoltageAveragingStart=8\r\n"));

    testing::DaqFixture h(none, boards);
    SettingsRegistry other;
    JoinSettingsLists(h.daq, other);
    EXPECT_EQ(LoadAllSettings(other, path), 1);
    EXPECT_EQ(h.daq.channels.VirtualVoltages[12].kind, VoltageNegative);
    EXPECT_EQ(h.daq.channels.VirtualCurrents[30].kind, CurrentSweep2Minus);
    EXPECT_EQ(h.daq.channels.VirtualCurrents[30].DACChan, 1);
    EXPECT_EQ(h.daq.channels.VirtualCurrents[0].R, 1.0f) << "every record loaded";
    EXPECT_EQ(h.daq.averaging.GetVoltageAveragingTimes, 64);
    EXPECT_EQ(h.daq.averaging.GetVoltageAveragingStart, 8);
    EXPECT_EQ(h.daq.averaging.GetCurrentAveragingTimes, 1) << "checked after loading";
    EXPECT_EQ(h.daq.averagingArray.capacity(), 64u);
}

} // namespace
} // namespace quorbit::daq
