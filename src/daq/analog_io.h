// The only way measurements touch the boards: currents are commanded as DAC
// readings of a virtual current and always changed in small steps, the two
// swept groups moving together with their negative members mirrored;
// voltages are read as a trimmed mean of many ADC samples. Driver failures
// are soft: a beep and a substitute value, and the measurement goes on. The
// busy-wait timers that pace the procedures live here too.
#pragma once

#include <array>
#include <cstdint>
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
    // The members of the two swept groups, one bit per virtual current,
    // known once for the length of a measurement (SweptGroupsScope) so that
    // a ramp step does not search the 32 currents again. Outside a
    // measurement the channel tables may change at any time, and the ramp
    // looks the members up itself.
    struct SweptGroups {
        bool known = false;
        std::uint32_t defineIc = 0;
        std::uint32_t sweep2 = 0;
    } sweptGroups;
    // The reciprocal of the last divisor of each conversion, voltmeters
    // first, then currents: a multiplication stands in for the division
    // whenever it rounds to the same single-precision value.
    struct Reciprocal {
        double divisor = 0.0;
        double inverse = 0.0;
    };
    mutable std::array<Reciprocal, 2 * kVirtualChannelCount> reciprocals{};
};

// The members of a group: Define Ic (kinds 2, 3) or Sweep 2 (kinds 4, 5).
std::uint32_t FindGroupMembers(const VirtualChannels& channels, bool defineIc);

// Keeps the swept groups known while a measurement procedure runs; nothing
// changes the channel tables meanwhile.
class SweptGroupsScope {
public:
    explicit SweptGroupsScope(DaqState& daq);
    ~SweptGroupsScope();
    SweptGroupsScope(const SweptGroupsScope&) = delete;
    SweptGroupsScope& operator=(const SweptGroupsScope&) = delete;

private:
    DaqState& daq_;
    DaqState::SweptGroups saved_;
};

// Start-up, right after discovery and before the settings are read: each
// current remembers the 0 V reading of the DAC board its slot names now.
// Nothing is written to the boards.
void InitCurrentReadings(DaqState& daq);

// Board access by table index. A failed driver call beeps; ReadAdc then
// gives the board's mid-scale reading. A board index that names no board
// beeps too, and reads 0.
std::uint16_t ReadAdc(DaqState& daq, int adcBoard, int channel, double gain);
void WriteDac(DaqState& daq, int dacBoard, int channel, std::uint16_t reading);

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
