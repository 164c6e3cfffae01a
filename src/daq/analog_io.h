// The only way measurements touch the boards: currents are commanded as DAC
// readings of a virtual current and always changed in small steps, the two
// swept groups moving together with their negative members mirrored;
// voltages are read as a trimmed mean of many ADC samples. Driver failures
// are soft: a beep and a substitute value, and the measurement goes on. The
// busy-wait timers that pace the procedures live here too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "daq/averaging.h"
#include "daq/boards.h"
#include "daq/daq_driver.h"
#include "daq/virtual_channels.h"
#include "shell/ui.h"

namespace quorbit {
class SettingsRegistry;
}

namespace quorbit::daq {

struct VoltageSample {
    double volts = 0.0;
    std::uint16_t reading = 0; // mean binary reading
};

// The driver calls that failed since the counts were last cleared (at the
// start of each measurement). Each failure gave a substitute value, so the
// points measured with it are not measured values.
struct DriverFailures {
    std::uint32_t voltageReads = 0;  // ADC reads: voltmeters and check inputs
    std::uint32_t currentWrites = 0; // DAC writes
    bool Any() const { return voltageReads != 0 || currentWrites != 0; }
};

// Everything the hardware layer keeps for the life of the program.
struct DaqState {
    // maxDacStep is the "MaxDACStep" setting of the Delays Options
    // (DelaysOptions::MaxDACStep), which must outlive the state.
    DaqState(Ui& u, const DaqDriver& d, const BoardTables& b, const std::uint16_t& maxDacStep)
        : ui(u), driver(d), boards(b), MaxDACStep(maxDacStep) {}
    DaqState(const DaqState&) = delete;
    DaqState& operator=(const DaqState&) = delete;

    Ui& ui; // beeps, messages and the tick count
    const DaqDriver& driver;
    const BoardTables& boards;
    // The largest change of a DAC reading in one step; 0 is taken as 1.
    const std::uint16_t& MaxDACStep;

    VirtualChannels channels{boards}; // VirtualCurrents, VirtualVoltages
    // The binary reading last written to each virtual current.
    std::array<std::uint16_t, kVirtualChannelCount> CurrentReadings{};
    // One zero per voltmeter, filled by the auto-zero and subtracted by the
    // measurements.
    std::array<VoltageSample, kVirtualChannelCount> VoltageZeros{};
    AveragingSettings averaging;
    AveragingArray averagingArray;
    // The global mark of MarkTime and WaitSinceMark.
    std::uint32_t mark = 0;
    // A conversion of a binary reading: the line through (readingMin,
    // voltsMin) and (readingMax, voltsMax) of a board, divided by the gains
    // in front of the converter (divisor), with the divisor's reciprocal.
    struct Line {
        float readingMin = 0.0f;
        float readingMax = 0.0f;
        double voltsMin = 0.0;
        double voltsMax = 0.0;
        double divisor = 0.0;
        double inverse = 0.0;
    };
    // What the hardware layer looks up once while a measurement procedure
    // runs (FixedChannelsScope), so that a point does not look up the
    // channel, its board and its conversion again for every driver call.
    // Outside a measurement the channel tables may change at any time, and
    // every call looks everything up itself.
    struct FixedVoltmeter {
        // Read by one plain sample of AI_Read on a board that exists; else
        // the voltmeter takes the general path.
        bool ready = false;
        bool negative = false;
        std::int16_t device = 0;
        std::int16_t chan = 0;
        std::int16_t gainCode = 0;
        std::uint16_t zeroOffset = 0;
        std::uint16_t readingMid = 0;
        std::uint16_t readingSum = 0; // readingMin + readingMax: the mirror of a reading
        Line line;
    };
    struct FixedCurrent {
        // Ramped alone (no other member in its swept group) on a plug-in
        // board, straight through AO_Write.
        bool direct = false;
        // Its amperes come from the reading last written (no check input).
        bool fromReading = false;
        std::int16_t device = 0;
        std::int16_t chan = 0;
        std::uint16_t zeroOffset = 0;
        std::uint16_t readingMin = 0; // the board's range a reading is held to
        std::uint16_t readingMax = 0;
        Line amps;
    };
    struct Fixed {
        bool known = false;
        // The members of the two swept groups, one bit per virtual current.
        std::uint32_t defineIc = 0;
        std::uint32_t sweep2 = 0;
        std::array<FixedVoltmeter, kVirtualChannelCount> voltmeters{};
        std::array<FixedCurrent, kVirtualChannelCount> currents{};
    } fixed;
    // The reciprocal of the last divisor of each conversion, voltmeters
    // first, then currents: a multiplication stands in for the division
    // whenever it rounds to the same single-precision value.
    struct Reciprocal {
        double divisor = 0.0;
        double inverse = 0.0;
    };
    mutable std::array<Reciprocal, 2 * kVirtualChannelCount> reciprocals{};
    DriverFailures failures;
    // Per current: whether its last DAC write failed, and then the reading
    // its last successful write left on the board, which GetCurrent
    // reports instead of the one that could not be written.
    std::array<bool, kVirtualChannelCount> writeFailed{};
    std::array<std::uint16_t, kVirtualChannelCount> lastWritten{};
};

// The members of a group: Define Ic (kinds 2, 3) or Sweep 2 (kinds 4, 5).
std::uint32_t FindGroupMembers(const VirtualChannels& channels, bool defineIc);

// Keeps the channels looked up (DaqState::fixed) while a measurement
// procedure runs: nothing changes the channel tables, the boards or the
// averaging counts meanwhile. Scopes may nest; each gives back what was
// known before it.
class FixedChannelsScope {
public:
    explicit FixedChannelsScope(DaqState& daq);
    ~FixedChannelsScope();
    FixedChannelsScope(const FixedChannelsScope&) = delete;
    FixedChannelsScope& operator=(const FixedChannelsScope&) = delete;

private:
    DaqState& daq_;
    DaqState::Fixed saved_;
};

// "N voltage reads and M current writes failed; those points are not
// measured values", or empty when no call failed.
std::string DriverFailureText(const DriverFailures& failures);

// Start-up, right after discovery and before the settings are read: each
// current remembers the 0 V reading of the DAC board its slot names now.
// Nothing is written to the boards.
void InitCurrentReadings(DaqState& daq);

// Board access by table index. A failed driver call beeps; ReadAdc then
// gives the board's mid-scale reading. A board index that names no board
// beeps too, and reads 0.
// Every failure is counted in daq.failures. WriteDac returns false when the
// value was not written.
std::uint16_t ReadAdc(DaqState& daq, int adcBoard, int channel, double gain);
bool WriteDac(DaqState& daq, int dacBoard, int channel, std::uint16_t reading);

// One step of current i towards the target, written to its DAC also when it
// did not change. Returns 1 while the target is not yet reached, else 0.
int RampStep(DaqState& daq, std::uint16_t target, std::uint16_t maxStep, std::int16_t current);
// Brings current i to the reading, given as the current's own DAC reading,
// ramping by MaxDACStep; a current of a swept group takes its whole group
// along in lock-step. Returns when every affected current has arrived.
void SetCurrentRaw(DaqState& daq, std::int16_t current, std::uint16_t reading);
// The same with the reading given in the polarity of a positive member.
void SetCurrent(DaqState& daq, std::int16_t current, std::uint16_t reading);

// Amperes of current i: from its check input when bit 0 of its flag is set,
// else from the reading last written.
double GetCurrent(DaqState& daq, std::int16_t current);
// The averaged reading of voltmeter v.
VoltageSample GetVoltage(DaqState& daq, std::int16_t voltmeter);

float ReadingToVolts(const DaqState& daq, float meanReading, int voltmeter);
float ReadingToAmps(const DaqState& daq, float meanReading, int current);

// Sizes the shared sample buffer for the larger of the two counts. On
// refusal it says so, and both sets fall back to one plain sample. Returns
// 1 on success, 0 on failure.
int ResizeAveragingArray(DaqState& daq);

// Reads the averaging table from a file (the settings file or a data file's
// info file), makes the counts usable and sizes the buffer.
void LoadAveragingSettings(DaqState& daq, std::string_view path);
void SaveAveragingSettings(DaqState& daq, std::string_view path);

// Joins the load-all and save-all lists: the virtual currents and voltages,
// and the averaging table with its check.
void JoinSettingsLists(DaqState& daq, SettingsRegistry& registry);

// Busy waits on the host's millisecond tick count; nothing else runs while
// they wait.
// Waits until the tick count has advanced by at least ms.
void Delay(DaqState& daq, std::uint16_t ms);
// Stores the tick count in *tick, or in the global mark when tick is null.
void MarkTime(DaqState& daq, std::uint32_t* tick = nullptr);
// Waits until ms have passed since the global mark.
void WaitSinceMark(DaqState& daq, std::int32_t ms);
// 1 when ms have passed since *tick (or the global mark), else 0; always 0
// for a negative ms.
int Elapsed(DaqState& daq, const std::uint32_t* tick, std::int32_t ms);

} // namespace quorbit::daq
