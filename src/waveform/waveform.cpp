/*
 * Computes the voltage of a waveform program at a given sample and sends it to the currents that
 * play one. OutputWaveformSample takes each waveform current, gets its volts from WaveformValue,
 * converts them with VoltsToDacReading and sets the current. Programs, clock and random seed share
 * one WaveformState, and unknown characters advance the seed as they are evaluated. The rest loads
 * and saves the programs and the clock under numbered keys.
 */
#include "waveform/waveform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "daq/analog_io.h"
#include "daq/virtual_channels.h"
#include "settings/settings_file.h"
#include "settings/settings_registry.h"

namespace quorbit::waveform {

namespace {

bool ValidProgram(int n) {
    return n >= 0 && n < kWaveformCount;
}

// The format must hold exactly one %d: "Seq%d" with 3 gives "Seq3".
std::string Key(const char* format, int n) {
    char key[32];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

// The random level of an unknown character: 0-32767, as the C library's
// rand() gives it, but from the program's own seed so that runs repeat.
int NextRandom(std::uint32_t& seed) {
    // The unsigned arithmetic is meant to wrap at 32 bits. From seed 1 the new seed is 1103527590,
    // and its upper bits give 16838.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed / 65536u) % 32768u);
}

} // namespace

// With 16 samples per unit, a stretch of 1.5 gives 24 samples, while 0.05 gives 0.8 and so 1. The
// result is at least 1 on each path, which lets WaveformValue divide by it.
std::uint32_t SamplesPerCharacter(const WaveformState& state, int n) {
    if (!ValidProgram(n))
        return 1;
    const double samples =
        static_cast<double>(state.profiles[static_cast<std::size_t>(n)].stretch) *
        state.general.SamplesPerLogUnit;
    // A stretch that leaves a character no sample (or is not a number) is
    // taken as one sample: every character keeps its place in the program.
    if (!(samples >= 1.0))
        return 1;
    // Converting a double beyond the 32-bit range is undefined, so large products stop at the
    // maximum.
    if (samples >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(samples);
}

float WaveformValue(WaveformState& state, int n, std::uint16_t sample) {
    if (!ValidProgram(n))
        return 0.0f;
    const WaveformProfile& p = state.profiles[static_cast<std::size_t>(n)];
    const double Z = p.zeroValue, O = p.oneValue;
    const std::uint32_t L = SamplesPerCharacter(state, n);
    // m is the character's position and k the sample inside it: with L = 16, sample 37 gives m = 2
    // and k = 5.
    const std::uint32_t k = sample % L, m = sample / L;
    const std::string_view sequence = p.sequence.view();
    if (p.prolong == 0 && m >= sequence.size())
        return p.zeroValue;
    // Reached by an empty program only when it is set to repeat; without this the remainder below
    // would divide by zero.
    if (sequence.empty())
        return p.zeroValue;
    // As doubles, the differences below can go negative, which the unsigned k and L cannot.
    const double kk = k, LL = L;
    // The remainder repeats the program: with 3 characters, m = 7 plays character 1. Without
    // prolong, m is already below the size.
    switch (sequence[m % sequence.size()]) {
    case '0':
    case '_':
        return p.zeroValue;
    case '1':
        return p.oneValue;
    case '-':
        return static_cast<float>((Z + O) * 0.5);
    case '/':
        // The ramp stops one step short of "1": from 0 to 1 V with L = 16, k = 15 gives 0.9375,
        // and the next character starts at its own level.
        return static_cast<float>(Z + kk * (O - Z) / LL);
    case '\\':
        return static_cast<float>(O + (Z - O) / LL * kk);
    case 'T':
        // From 0 to 1 V with L = 16, k = 0 gives 0, k = 4 gives 0.5 and k = 8 gives the peak of 1.
        return static_cast<float>(O - 2.0 * (O - Z) * std::abs(kk - 0.5 * LL) / LL);
    case '|':
        // Both ends count: with L = 16 the pulse covers k = 4 to 12, nine samples.
        return k >= L / 4 && k <= (3 * L) / 4 ? p.oneValue : p.zeroValue;
    default:
        // Each call draws a new number, so asking twice for the same sample gives different draws;
        // this is why the state is not const.
        return static_cast<float>(Z + (O - Z) * NextRandom(state.randomSeed) / 32767.0);
    }
}

std::uint16_t WaveformLength(const WaveformState& state, int n) {
    if (!ValidProgram(n))
        return 0;
    const WaveformProfile& p = state.profiles[static_cast<std::size_t>(n)];
    // A stretch of 0.5 over 5 characters is 2.5 units; adding 0.5 and truncating gives 3.
    const double units = static_cast<double>(p.stretch) * p.sequence.view().size() + 0.5;
    // Written as a negation so that a stretch that is not a number also ends here, as a negative
    // one does.
    if (!(units >= 0.0))
        return 0;
    if (units >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(units);
}

std::uint16_t LongestWaveform(const WaveformState& state, const daq::VirtualChannels& channels) {
    std::uint16_t longest = 0;
    for (int i = 0; i < daq::kVirtualChannelCount; ++i) {
        if (!daq::IsWaveformCurrent(channels, i))
            continue;
        // The kind's offset from the first waveform kind is the program number; one outside the
        // range has length 0 and cannot win.
        const int n =
            channels.VirtualCurrents[static_cast<std::size_t>(i)].kind - daq::CurrentWaveformFirst;
        const std::uint16_t length = WaveformLength(state, n);
        if (length > longest)
            longest = length;
    }
    return longest;
}

std::uint16_t VoltsToDacReading(const daq::DaqState& daq, int current, double volts) {
    if (current < 0 || current >= daq::kVirtualChannelCount)
        return 0;
    const daq::BoardInfo* board = daq::DacBoardOf(
        daq.boards, daq.channels.VirtualCurrents[static_cast<std::size_t>(current)]);
    if (board == nullptr)
        return 0;
    const double span = board->voltsMax - board->voltsMin;
    // An empty or reversed voltage scale would spoil the division, and volts that are not finite
    // have no place on it; both give the middle reading.
    if (!(span > 0.0) || !std::isfinite(volts))
        return board->readingMid;
    // On a board of -10 to 10 V with readings 0 to 4095, 2.5 V gives 2559.375, rounded to 2559.
    const double reading = board->readingMin + (volts - board->voltsMin) / span *
                                                   (board->readingMax - board->readingMin);
    // Clamping comes before the rounding, so lround only sees values between the board's limits.
    if (reading <= board->readingMin)
        return board->readingMin;
    if (reading >= board->readingMax)
        return board->readingMax;
    return static_cast<std::uint16_t>(std::lround(reading));
}

void OutputWaveformSample(WaveformState& state, daq::DaqState& daq, std::uint16_t sample) {
    // All currents get the same sample number, which keeps their programs on one clock. The order
    // matters when several programs hold unknown characters, since they draw from the same seed.
    for (int i = 0; i < daq::kVirtualChannelCount; ++i) {
        if (!daq::IsWaveformCurrent(daq.channels, i))
            continue;
        const int n = daq.channels.VirtualCurrents[static_cast<std::size_t>(i)].kind -
                      daq::CurrentWaveformFirst;
        const float volts = WaveformValue(state, n, sample);
        daq::SetCurrentRaw(daq, static_cast<std::int16_t>(i), VoltsToDacReading(daq, i, volts));
    }
}

void LoadWaveformProgram(WaveformProfile& profile, int n, std::string_view path) {
    // A fresh profile supplies the fallbacks, so values left from an earlier load do not survive a
    // missing key.
    const WaveformProfile defaults;
    char text[64];
    // The buffer matches the sequence's capacity: 63 characters and the terminator.
    ReadStringSetting(kWaveformSection, Key("Seq%d", n), "", text, sizeof text, path);
    profile.sequence.Assign(text);
    profile.zeroValue = NarrowToFloat(
        ReadRealSetting(kWaveformSection, Key("0-Value%d", n), defaults.zeroValue, path));
    profile.oneValue = NarrowToFloat(
        ReadRealSetting(kWaveformSection, Key("1-Value%d", n), defaults.oneValue, path));
    profile.stretch = NarrowToFloat(
        ReadRealSetting(kWaveformSection, Key("Stretch%d", n), defaults.stretch, path));
    profile.prolong = ReadIntSetting(kWaveformSection, Key("Prolong%d", n), 0, path);
}

void SaveWaveformProgram(const WaveformProfile& profile, int n, std::string_view path) {
    WriteStringSetting(kWaveformSection, Key("Seq%d", n), profile.sequence.view(), path);
    // "%f" keeps six decimals, so a third comes back as 0.333333 and a value below 0.0000005 as 0.
    WriteSettingFormatted(kWaveformSection, Key("0-Value%d", n), "%f",
                          static_cast<double>(profile.zeroValue), path);
    WriteSettingFormatted(kWaveformSection, Key("1-Value%d", n), "%f",
                          static_cast<double>(profile.oneValue), path);
    WriteSettingFormatted(kWaveformSection, Key("Stretch%d", n), "%f",
                          static_cast<double>(profile.stretch), path);
    WriteSettingFormatted(kWaveformSection, Key("Prolong%d", n), "%d", profile.prolong, path);
}

void LoadWaveformGeneral(WaveformGeneral& general, std::string_view path) {
    // The value held is passed as the fallback, so unlike a program's keys a missing one changes
    // nothing.
    general.NumberOfCycles = static_cast<std::uint16_t>(
        ReadIntSetting(kWaveformSection, "NumberOfCycles", general.NumberOfCycles, path));
    general.SamplesPerLogUnit = static_cast<std::uint16_t>(
        ReadIntSetting(kWaveformSection, "SamplesPerLogUnit", general.SamplesPerLogUnit, path));
    general.Frequency =
        NarrowToFloat(ReadRealSetting(kWaveformSection, "Frequency", general.Frequency, path));
}

void SaveWaveformGeneral(const WaveformGeneral& general, std::string_view path) {
    WriteSettingFormatted(kWaveformSection, "SamplesPerLogUnit", "%d",
                          static_cast<std::int32_t>(general.SamplesPerLogUnit), path);
    WriteSettingFormatted(kWaveformSection, "NumberOfCycles", "%d",
                          static_cast<std::int32_t>(general.NumberOfCycles), path);
    WriteSettingFormatted(kWaveformSection, "Frequency", "%f",
                          static_cast<double>(general.Frequency), path);
}

void LoadWaveformSettings(WaveformState& state, std::string_view path) {
    for (int n = 0; n < kWaveformCount; ++n)
        LoadWaveformProgram(state.profiles[static_cast<std::size_t>(n)], n, path);
    LoadWaveformGeneral(state.general, path);
}

void JoinWaveformSettings(SettingsRegistry& registry, WaveformState& state) {
    // The callback holds state by reference, so it must outlive the registry's use of it. No save
    // callback is given.
    registry.Join(
        SettingsSlot::WaveformPrograms,
        [&state](std::string_view path) { LoadWaveformSettings(state, path); }, nullptr);
}

} // namespace quorbit::waveform
