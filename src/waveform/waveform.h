// Digital waveform programs. A virtual current of kind "WaveForm n" plays
// program n: a short text in a small alphabet, each character lasting
// `stretch` logic units and standing for a level or a shape between the
// voltages of "0" and "1". A common clock of SamplesPerLogUnit samples per
// logic unit, Frequency logic units per second, turns a program into a
// sampled voltage sequence.
//
// The alphabet, with L the samples of one character and k the sample inside
// it:
//   0 _   the "0" voltage            1   the "1" voltage
//   -     half-way between them      /   a ramp from "0" up to "1"
//   \     a ramp from "1" down       T   a triangle, "1" at k = L/2
//   |     "1" for L/4 <= k <= 3L/4, else "0" (a pulse over the middle half)
// Any other character (only a hand-edited settings file can hold one) gives
// a random level between the two voltages at every sample.
//
// Settings file, section "WaveForms", n = 0-15: "Seq%d" (the text as it
// stands), "0-Value%d", "1-Value%d", "Stretch%d" ("%f"), "Prolong%d" ("%d");
// and "SamplesPerLogUnit", "NumberOfCycles" ("%d"), "Frequency" ("%f").
// Only the dialogs' Save buttons write them; saving all options does not.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/fixed_text.h"

namespace quorbit {
class SettingsRegistry;
}

namespace quorbit::daq {
struct DaqState;
struct VirtualChannels;
} // namespace quorbit::daq

namespace quorbit::waveform {

constexpr int kWaveformCount = 16;
constexpr std::string_view kWaveformAlphabet = "01_/\\-T|";
constexpr const char* kWaveformSection = "WaveForms";

struct WaveformProfile {
    FixedText<64> sequence; // the program, at most 63 characters
    float stretch = 1.0f;   // logic units per character
    float oneValue = 1.0f;  // volts of "1"
    float zeroValue = 0.0f; // volts of "0"
    // 0: after its end the program stays at zeroValue; otherwise it repeats.
    std::int16_t prolong = 0;
};

// The clock common to all programs.
struct WaveformGeneral {
    std::uint16_t SamplesPerLogUnit = 16; // 1-4096
    std::uint16_t NumberOfCycles = 1;     // 1-128, periods the measurement records
    float Frequency = 100.0f;             // logic units per second of the generator
};

// The board's waveform generator while it plays: where it runs and the
// sample buffer it was loaded with, which must live until it is stopped.
struct WaveformOutput {
    std::int16_t device = 0;
    std::int16_t group = 0;
    std::unique_ptr<std::int16_t[]> buffer; // null while nothing plays
};

struct WaveformState {
    std::array<WaveformProfile, kWaveformCount> profiles{};
    WaveformGeneral general;
    WaveformOutput output;
    std::uint32_t randomSeed = 1; // the random levels of unknown characters
};

// Samples of one character of program n: truncate(stretch x
// SamplesPerLogUnit), at least 1 (a stretch too small for one sample still
// gives each character one).
std::uint32_t SamplesPerCharacter(const WaveformState& state, int n);

// The program's volts at sample j; the "0" voltage for n outside 0-15.
float WaveformValue(WaveformState& state, int n, std::uint16_t sample);
// Length in logic units: stretch x characters, rounded (+0.5 and
// truncated); 0 for n outside 0-15.
std::uint16_t WaveformLength(const WaveformState& state, int n);
// The largest length among the programs the waveform currents play; 0 when
// no current plays one.
std::uint16_t LongestWaveform(const WaveformState& state, const daq::VirtualChannels& channels);

// The reading of current i's DAC board that gives the volts on the board's
// own scale (voltsMin at readingMin, voltsMax at readingMax), rounded and
// clamped to the board's range. readingMid without a board.
std::uint16_t VoltsToDacReading(const daq::DaqState& daq, int current, double volts);

// Sets every waveform current, in index order, to its program's value at the
// sample (SetCurrentRaw, ramping as any current does).
void OutputWaveformSample(WaveformState& state, daq::DaqState& daq, std::uint16_t sample);

// Codes of StartWaveformOutput; a start returns the bits below (0-3).
enum WaveformStartCode : std::int16_t {
    WaveformNoCurrents = -1, // no current plays a waveform
    WaveformNoMemory = -2,   // the sample table or buffer could not be had
    WaveformGroupSetupFailed = -3,
    WaveformLoadFailed = -4,
    WaveformClockFailed = -5,    // WFM_Rate or WFM_ClockRate
    WaveformMixedDevices = -6,   // the currents lie on more than one device
    WaveformCurrentTooHigh = -7, // a current above 11 has no generator channel
    // A period of no sample, or of 65536 or more samples per channel: the
    // generator counts samples in 16 bits.
    WaveformPeriodOutOfRange = -8,
    WaveformScaleFailed = -9,  // the volts could not be converted for the board
    WaveformStartFailed = -10, // the generator did not start
};
constexpr std::int16_t kWaveformUsedGroup2 = 2; // group 1 refused, group 2 taken
constexpr std::int16_t kWaveformUsedMode0 = 1;  // mode 1 refused, mode 0 taken

// Loads one period of every program into the board's waveform generator and
// starts it running continuously. Waveform currents 0 and 1 are channels 0
// and 1 of device 1, currents 2-11 channels 0-9 of device 2. Returns the
// fallback bits, or a negative code with nothing left running.
std::int16_t StartWaveformOutput(WaveformState& state, daq::DaqState& daq);
// Stops the generator and releases its buffer; nothing when none plays.
void StopWaveformOutput(WaveformState& state, daq::DaqState& daq);
bool WaveformOutputRunning(const WaveformState& state);

// Settings. Loading reads every key: a missing "Seq%d" gives the empty
// text, a missing number the profile's default, a missing "Prolong%d" 0; a
// missing general key keeps the value held.
void LoadWaveformProgram(WaveformProfile& profile, int n, std::string_view path);
void SaveWaveformProgram(const WaveformProfile& profile, int n, std::string_view path);
void LoadWaveformGeneral(WaveformGeneral& general, std::string_view path);
void SaveWaveformGeneral(const WaveformGeneral& general, std::string_view path);
void LoadWaveformSettings(WaveformState& state, std::string_view path);
// Joins the load-all list (the save-all list writes nothing of them).
void JoinWaveformSettings(SettingsRegistry& registry, WaveformState& state);

} // namespace quorbit::waveform
