// Program values, lengths and the settings of the waveform programs.
#include "waveform/waveform.h"

#include <gtest/gtest.h>

#include <string>

#include "daq/virtual_channels.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"
#include "settings/temp_dir.h"
#include "wfm_recording_driver.h"

namespace quorbit::waveform {
namespace {

struct ValueCase {
    const char* what;
    const char* sequence;
    float stretch;
    std::uint16_t samplesPerUnit;
    float zero, one;
    std::int16_t prolong;
    std::uint16_t sample;
    float expected;
};

class WaveformValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WaveformValues, GiveTheLevelOfTheCharacterAtTheSample) {
    const ValueCase& c = GetParam();
    WaveformState state;
    WaveformProfile& p = state.profiles[3];
    p.sequence.Assign(c.sequence);
    p.stretch = c.stretch;
    p.zeroValue = c.zero;
    p.oneValue = c.one;
    p.prolong = c.prolong;
    state.general.SamplesPerLogUnit = c.samplesPerUnit;
    EXPECT_FLOAT_EQ(WaveformValue(state, 3, c.sample), c.expected) << c.what;
}

constexpr ValueCase kValueCases[] = {
    {"\"01\": first character", "01", 1, 16, 0, 5, 0, 0, 0},
    {"\"01\": end of the first character", "01", 1, 16, 0, 5, 0, 15, 0},
    {"\"01\": second character", "01", 1, 16, 0, 5, 0, 16, 5},
    {"\"01\": end of the second", "01", 1, 16, 0, 5, 0, 31, 5},
    {"\"01\" prolong 0: after the end", "01", 1, 16, 0, 5, 0, 32, 0},
    {"\"01\" prolong 0: stays at zero", "01", 1, 16, 0, 5, 0, 48, 0},
    {"\"01\" prolong 1: repeats, \"0\"", "01", 1, 16, 0, 5, 1, 32, 0},
    {"\"01\" prolong 1: repeats, \"1\"", "01", 1, 16, 0, 5, 1, 48, 5},
    {"\"01\" prolong 0 with Z 2: after the end", "01", 1, 16, 2, 5, 0, 40, 2},
    {"\"|\" before the pulse", "|", 1, 16, 0, 1, 0, 3, 0},
    {"\"|\" pulse starts at L/4", "|", 1, 16, 0, 1, 0, 4, 1},
    {"\"|\" pulse ends at 3L/4", "|", 1, 16, 0, 1, 0, 12, 1},
    {"\"|\" after the pulse", "|", 1, 16, 0, 1, 0, 13, 0},
    {"\"|\" last sample", "|", 1, 16, 0, 1, 0, 15, 0},
    {"\"T\" start", "T", 1, 16, 0, 1, 0, 0, 0},
    {"\"T\" top in the middle", "T", 1, 16, 0, 1, 0, 8, 1},
    {"\"T\" three quarters", "T", 1, 16, 0, 1, 0, 12, 0.5f},
    {"\"/\" rises from Z", "/", 1, 16, -1, 3, 0, 0, -1},
    {"\"/\" half-way", "/", 1, 16, -1, 3, 0, 8, 1},
    {"\"\\\" falls from O", "\\", 1, 16, -1, 3, 0, 0, 3},
    {"\"\\\" a quarter down", "\\", 1, 16, -1, 3, 0, 4, 2},
    {"\"-\" half-way level", "-", 1, 16, 1, 2, 0, 7, 1.5f},
    {"\"_\" is zero", "1_", 1, 16, 1, 2, 0, 16, 1},
    {"empty program", "", 1, 16, 0.5f, 2, 1, 0, 0.5f},
    {"stretch 2: a character lasts 32 samples", "01", 2, 16, 0, 5, 0, 31, 0},
    {"stretch 2: the second character at 32", "01", 2, 16, 0, 5, 0, 32, 5},
    {"stretch 1.5: 24 samples per character", "010", 1.5f, 16, 0, 5, 0, 24, 5},
    // A stretch that leaves a character no sample: one sample each.
    {"stretch 0: one sample per character", "0110", 0, 16, 0, 5, 0, 1, 5},
    {"stretch 0: the fourth character", "0110", 0, 16, 0, 5, 0, 3, 0},
    {"negative stretch: one sample per character", "01", -2, 16, 0, 5, 0, 1, 5},
    {"no sample per unit (a settings file): one sample", "01", 1, 0, 0, 5, 0, 1, 5},
};
INSTANTIATE_TEST_SUITE_P(Alphabet, WaveformValues, ::testing::ValuesIn(kValueCases));

TEST(WaveformValue, UnknownCharacterGivesRandomLevelsBetweenTheVoltages) {
    WaveformState state;
    WaveformProfile& p = state.profiles[0];
    p.sequence.Assign("x");
    p.zeroValue = 1.0f;
    p.oneValue = 2.0f;
    float low = 3.0f, high = 0.0f;
    for (std::uint16_t j = 0; j < 16; ++j) {
        const float v = WaveformValue(state, 0, j);
        EXPECT_GE(v, 1.0f);
        EXPECT_LE(v, 2.0f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, high) << "every sample draws a fresh level";
}

TEST(WaveformValue, ProgramOutsideTheSixteenIsZero) {
    WaveformState state;
    EXPECT_EQ(WaveformValue(state, 16, 0), 0.0f);
    EXPECT_EQ(WaveformValue(state, -1, 0), 0.0f);
}

struct LengthCase {
    const char* sequence;
    float stretch;
    std::uint16_t expected;
};

TEST(WaveformLength, IsStretchTimesCharactersRounded) {
    const LengthCase cases[] = {{"010", 1.5f, 5},  {"01", 1.0f, 2}, {"", 3.0f, 0},
                                {"0101", 0.2f, 1}, {"01", 1.2f, 2}, {"0", 0.4f, 0}};
    for (const LengthCase& c : cases) {
        WaveformState state;
        state.profiles[15].sequence.Assign(c.sequence);
        state.profiles[15].stretch = c.stretch;
        EXPECT_EQ(WaveformLength(state, 15), c.expected) << c.sequence << " x " << c.stretch;
    }
    WaveformState state;
    EXPECT_EQ(WaveformLength(state, 16), 0);
}

TEST(LongestWaveform, TakesOnlyTheProgramsOfWaveformCurrents) {
    testing::RecordingFixture f;
    WaveformState state;
    state.profiles[0].sequence.Assign("0101010101"); // 10, played by nobody
    state.profiles[2].sequence.Assign("010");
    state.profiles[5].sequence.Assign("01010");
    EXPECT_EQ(LongestWaveform(state, f.daq.channels), 0);
    f.BindCurrent(4, daq::CurrentWaveformFirst + 2);
    f.BindCurrent(9, daq::CurrentWaveformFirst + 5);
    f.BindCurrent(1, daq::CurrentDefineIcPlus);
    EXPECT_EQ(LongestWaveform(state, f.daq.channels), 5);
}

TEST(VoltsToDacReading, UsesTheBoardsVoltScaleClamped) {
    testing::RecordingFixture f;
    f.BindCurrent(0, daq::CurrentWaveformFirst);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, 0.0), 2048);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, -10.0), 0);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, 9.9951171875), 4095);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, 5.0), 3072);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, 50.0), 4095);
    EXPECT_EQ(VoltsToDacReading(f.daq, 0, -50.0), 0);
}

TEST(OutputWaveformSample, WritesEveryWaveformCurrentInIndexOrder) {
    testing::RecordingFixture f;
    WaveformState state;
    state.profiles[0].sequence.Assign("1");
    state.profiles[0].oneValue = 5.0f;
    state.profiles[1].sequence.Assign("0");
    state.profiles[1].zeroValue = -5.0f;
    f.BindCurrent(7, daq::CurrentWaveformFirst + 1, 3);
    f.BindCurrent(2, daq::CurrentWaveformFirst + 0, 1);
    f.BindCurrent(3, daq::CurrentConstant, 2);
    OutputWaveformSample(state, f.daq, 0);
    ASSERT_EQ(f.driver.dacWrites.size(), 2u);
    EXPECT_EQ(f.driver.dacWrites[0].chan, 1);
    EXPECT_EQ(f.driver.dacWrites[0].value, 3072 - 2048);
    EXPECT_EQ(f.driver.dacWrites[1].chan, 3);
    EXPECT_EQ(f.driver.dacWrites[1].value, 1024 - 2048);
    EXPECT_EQ(f.daq.CurrentReadings[3], 2048) << "the constant current stays";
}

class WaveformSettings : public ::testing::Test {
protected:
    quorbit::testing::TempDir dir;
    std::string path = dir.File("kyn.ini");
};

TEST_F(WaveformSettings, SaveWritesTheFiveKeysInTheirFormats) {
    WaveformProfile p;
    p.sequence.Assign("01T|");
    p.zeroValue = -0.5f;
    p.oneValue = 2.0f;
    p.stretch = 1.5f;
    p.prolong = 1;
    SaveWaveformProgram(p, 7, path);
    EXPECT_EQ(quorbit::testing::ReadBytes(path),
              "[WaveForms]\r\nSeq7=01T|\r\n0-Value7=-0.500000\r\n1-Value7=2.000000\r\n"
              "Stretch7=1.500000\r\nProlong7=1\r\n");
    WaveformGeneral g;
    g.SamplesPerLogUnit = 32;
    g.NumberOfCycles = 3;
    g.Frequency = 250.0f;
    SaveWaveformGeneral(g, path);
    EXPECT_EQ(ReadIntSetting("WaveForms", "SamplesPerLogUnit", 0, path), 32);
    EXPECT_EQ(ReadIntSetting("WaveForms", "NumberOfCycles", 0, path), 3);
    char text[32];
    ReadStringSetting("WaveForms", "Frequency", "", text, sizeof text, path);
    EXPECT_STREQ(text, "250.000000");
}

TEST_F(WaveformSettings, LoadGivesDefaultsForMissingProgramKeysAndKeepsGeneralOnes) {
    quorbit::testing::WriteBytes(path, "[WaveForms]\r\nSeq1=1_0\r\nStretch1=2\r\n0-Value2=?5\r\n"
                                       "Seq2=abc\r\nNumberOfCycles=4\r\n");
    WaveformState state;
    for (WaveformProfile& p : state.profiles) {
        p.sequence.Assign("stale");
        p.stretch = 9.0f;
        p.oneValue = 9.0f;
        p.zeroValue = 9.0f;
        p.prolong = 1;
    }
    state.general.SamplesPerLogUnit = 64;
    state.general.Frequency = 7.0f;
    SettingsRegistry registry;
    JoinWaveformSettings(registry, state);
    LoadAllSettings(registry, path);

    EXPECT_EQ(state.profiles[1].sequence, "1_0");
    EXPECT_EQ(state.profiles[1].stretch, 2.0f);
    EXPECT_EQ(state.profiles[1].oneValue, 1.0f);
    EXPECT_EQ(state.profiles[1].zeroValue, 0.0f);
    EXPECT_EQ(state.profiles[1].prolong, 0);
    EXPECT_EQ(state.profiles[2].sequence, "abc") << "the text is taken as it stands";
    EXPECT_EQ(state.profiles[2].zeroValue, 0.0f) << "\"?\" counts as missing";
    EXPECT_EQ(state.profiles[0].sequence, "");
    EXPECT_EQ(state.profiles[0].stretch, 1.0f);
    EXPECT_EQ(state.general.NumberOfCycles, 4);
    EXPECT_EQ(state.general.SamplesPerLogUnit, 64);
    EXPECT_EQ(state.general.Frequency, 7.0f);

    // Saving all options writes nothing of the programs.
    SaveAllSettings(registry, path);
    EXPECT_EQ(ReadIntSetting("WaveForms", "Prolong1", -9, path), -9);
}

TEST_F(WaveformSettings, ProgramsReadBackAsSaved) {
    WaveformState state;
    for (int n = 0; n < kWaveformCount; ++n) {
        WaveformProfile& p = state.profiles[static_cast<std::size_t>(n)];
        p.sequence.Assign(std::string(static_cast<std::size_t>(n) * 4, "01T|"[n % 4]));
        p.stretch = 0.25f * n;
        p.oneValue = 1.5f + n;
        p.zeroValue = -0.125f * n;
        p.prolong = static_cast<std::int16_t>(n % 2);
        SaveWaveformProgram(p, n, path);
    }
    WaveformState loaded;
    LoadWaveformSettings(loaded, path);
    for (int n = 0; n < kWaveformCount; ++n) {
        const WaveformProfile& a = state.profiles[static_cast<std::size_t>(n)];
        const WaveformProfile& b = loaded.profiles[static_cast<std::size_t>(n)];
        EXPECT_EQ(a.sequence, b.sequence.view()) << n;
        EXPECT_EQ(a.stretch, b.stretch) << n;
        EXPECT_EQ(a.oneValue, b.oneValue) << n;
        EXPECT_EQ(a.zeroValue, b.zeroValue) << n;
        EXPECT_EQ(a.prolong, b.prolong) << n;
    }
}

} // namespace
} // namespace quorbit::waveform
