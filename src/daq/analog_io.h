// The only way measurements touch the boards: currents are commanded as DAC
// readings of a virtual current and always changed in small steps, the two
// swept groups moving together with their negative members mirrored;
// voltages are read as a trimmed mean of many ADC samples. Driver failures
// are soft: a beep and a substitute value, and the measurement goes on. The
// busy-wait timers that pace the procedures live here too.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

    // VirtualCurrents and VirtualVoltages: read through `channels`, written
    // through EditChannels() at the moment of the write (see ChannelStore).
    ChannelStore channelStore{boards};
    const VirtualChannels& channels = channelStore.Tables();
    VirtualChannels& EditChannels() { return channelStore.Edit(); }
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
        // Every reading's quotient is zero or of a normal float's size, so
        // that only its nearness to a half has to be looked at
        // (detail::QuotientsStayNormal).
        bool normalQuotients = false;
        // Every 16-bit reading r gives the float of its quotient as
        // float((r - zeroReading + fraction) * scale) too: the reading
        // nearest the line's zero, the line's value there in steps, and the
        // value of a step after the gains. Found by trying all 65536
        // readings when the line is fixed (detail::CheckShortForm), so that
        // a reading of a sweep costs an addition and a multiplication
        // instead of the line's products and rounding checks. Counting from
        // the zero keeps the small values near it exact, and a sum times a
        // factor cannot be fused into a multiply-add, so what was tried is
        // what every caller computes.
        bool shortForm = false;
        std::int32_t zeroReading = 0;
        double fraction = 0.0;
        double scale = 0.0;
    };
    // The lines tried for the short form, each with its answer: a few ranges
    // and gains are in use, and each is tried once for the life of the state
    // (about 40 us). Lines beyond the last kept are converted reading by
    // reading.
    std::vector<Line> triedLines;
    static constexpr std::size_t kMostTriedLines = 64;
    static constexpr std::uint32_t kLineReadings = 65536;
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

// What the calls below share with their inline fast paths, which take what
// FixedChannelsScope looked up.
namespace detail {

// Status of an averaged reading before any buffered acquisition was tried.
constexpr std::int16_t kNoAcquisition = -13;

// True when q, within a few units in the last place of the double quotient
// it stands for, rounds to the same float as that quotient: q is a normal
// float's size and not near a point halfway between two floats.
inline bool NotNearFloatHalf(double q) {
    const auto bits = std::bit_cast<std::uint64_t>(q);
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28; // half a float's last place
    const std::uint64_t below = bits & ((kHalf << 1) - 1);
    return below - (kHalf - 8) > 16;
}
inline bool RoundsLikeQuotient(double q) {
    const auto bits = std::bit_cast<std::uint64_t>(q);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    if (exponent < -120 || exponent > 120)
        return false;
    return NotNearFloatHalf(q);
}

// Whether the quotients of a line stay zero or of a normal float's size for
// every 16-bit reading x, so that OnLine may leave out the size check. The
// ends are readings (0 ... 65535), so x less an end is an integer below
// 2^17. Each product of the numerator is then 0 or a multiple of g, the
// last place of the smaller non-zero voltage, and at least that voltage;
// their rounded sum is 0 or a multiple of g (where the sum is smaller than
// the voltage it is exact). So a non-zero quotient is at least g times the
// reciprocal, and at most 2^17 times the voltages' sum times it, twice over
// for the roundings. A zero gives the same zero as the division: the
// reciprocal has the divisor's sign.
inline bool QuotientsStayNormal(const DaqState::Line& line) {
    const auto reading = [](float r) { return r >= 0.0f && r <= 65535.0f; };
    const double low = std::fabs(line.voltsMin);
    const double high = std::fabs(line.voltsMax);
    const double inverse = std::fabs(line.inverse);
    if (!reading(line.readingMin) || !reading(line.readingMax) || !std::isfinite(low) ||
        !std::isfinite(high) || !std::isfinite(inverse) || inverse == 0.0)
        return false;
    if (low == 0.0 && high == 0.0)
        return true;
    const double smaller = (low == 0.0 || (high != 0.0 && high < low)) ? high : low;
    const int e = std::ilogb(inverse);
    const int least = std::ilogb(smaller) - 52 + e;
    const int most = std::ilogb(low + high) + 1 + 17 + 2 + e;
    return least >= -118 && most <= 118;
}

// The conversion of a binary reading x: the line through (readingMin,
// voltsMin) and (readingMax, voltsMax) divided by the gains in front of the
// converter. Samples and gains are single precision, the board voltages
// double. The division is done by the divisor's reciprocal when that gives
// the same float, which it nearly always does; else by the division itself.
inline double LineNumerator(float readingMin, float readingMax, double voltsMin, double voltsMax,
                            float x) {
    return static_cast<double>(x - readingMin) * voltsMax +
           static_cast<double>(readingMax - x) * voltsMin;
}
inline float Quotient(double numerator, double divisor, double inverse) {
    const double q = numerator * inverse;
    if (RoundsLikeQuotient(q)) [[likely]]
        return static_cast<float>(q);
    return static_cast<float>(numerator / divisor);
}
inline float OnLine(const DaqState::Line& line, float x) {
    const double numerator =
        LineNumerator(line.readingMin, line.readingMax, line.voltsMin, line.voltsMax, x);
    const double q = numerator * line.inverse;
    if ((line.normalQuotients || RoundsLikeQuotient(q)) && NotNearFloatHalf(q)) [[likely]]
        return static_cast<float>(q);
    return static_cast<float>(numerator / line.divisor);
}
inline double ShortForm(const DaqState::Line& line, std::uint16_t reading) {
    const std::int32_t steps = static_cast<std::int32_t>(reading) - line.zeroReading;
    return (static_cast<double>(steps) + line.fraction) * line.scale;
}
// The same for a whole reading, as a fixed channel has it.
inline float OnLine(const DaqState::Line& line, std::uint16_t reading) {
    if (line.shortForm) [[likely]]
        return static_cast<float>(ShortForm(line, reading));
    return OnLine(line, static_cast<float>(reading));
}
// Sets the line's short form when every reading gives its quotient's float
// by it, looking first among the lines already tried.
void CheckShortForm(DaqState& daq, DaqState::Line& line);

// The ramp of a current that moves alone on a plug-in board, to a target
// already held to its board.
void RampAlone(DaqState& daq, AoWriteFn write, int current, const DaqState::FixedCurrent& f,
               std::uint16_t target, std::uint16_t maxStep);
// A write of a lone ramp failed: the reading it was to give is kept, and
// the one before it is what the board still holds.
void RampWriteFailed(DaqState& daq, int current, std::uint16_t reading, std::uint16_t before);
// Every other ramp, every other current and voltmeter: the channels
// looked up at the call.
void RampLookingUp(DaqState& daq, std::int16_t current, std::uint16_t reading,
                   std::uint16_t maxStep);
double CurrentLookingUp(DaqState& daq, std::int16_t current);
VoltageSample VoltageLookingUp(DaqState& daq, std::int16_t voltmeter);
// A fixed voltmeter's read failed: the beep, the count and the reading
// that stands in.
std::uint16_t VoltageReadFailed(DaqState& daq, const DaqState::FixedVoltmeter& f);

// A current that ramps alone on a plug-in board (FixedCurrent::direct),
// brought to the reading by steps of at most `step`.
inline void SetFixedCurrent(DaqState& daq, AoWriteFn write, int current,
                            const DaqState::FixedCurrent& f, std::uint16_t reading,
                            std::uint16_t step) {
    const std::uint16_t target = std::clamp(reading, f.readingMin, f.readingMax);
    const auto i = static_cast<std::size_t>(current);
    const std::uint16_t before = daq.CurrentReadings[i];
    // One step lands on the target: the usual point of a fine sweep.
    if (std::abs(static_cast<int>(target) - static_cast<int>(before)) <= step &&
        !daq.writeFailed[i]) {
        if (write(f.device, f.chan, static_cast<std::int16_t>(target - f.zeroOffset)) == 0)
            [[likely]]
            daq.CurrentReadings[i] = target;
        else
            RampWriteFailed(daq, current, target, before);
        return;
    }
    RampAlone(daq, write, current, f, target, step);
}
// The amperes of a current given by its reading (FixedCurrent::fromReading).
inline double FixedAmps(const DaqState& daq, std::size_t i, const DaqState::FixedCurrent& f) {
    return OnLine(f.amps, daq.writeFailed[i] ? daq.lastWritten[i] : daq.CurrentReadings[i]);
}
// A voltmeter read by one plain sample (FixedVoltmeter::ready): the
// averaging of one sample, step by step.
inline VoltageSample FixedVoltage(DaqState& daq, AiReadFn read, const DaqState::FixedVoltmeter& f) {
    daq.averaging.AveragingStatus = kNoAcquisition;
    std::int16_t value = 0;
    std::uint16_t reading = 0;
    if (read(f.device, f.chan, f.gainCode, &value) == 0) [[likely]]
        reading = static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) + f.zeroOffset);
    else
        reading = VoltageReadFailed(daq, f);
    const float volts = OnLine(f.line, reading);
    VoltageSample result;
    result.volts = f.negative ? -volts : volts;
    result.reading = f.negative ? static_cast<std::uint16_t>(f.readingSum - reading) : reading;
    return result;
}

inline bool ValidChannel(int i) {
    return i >= 0 && i < kVirtualChannelCount;
}

} // namespace detail

// Brings current i to the reading, given as the current's own DAC reading,
// ramping by MaxDACStep; a current of a swept group takes its whole group
// along in lock-step. Returns when every affected current has arrived.
inline void SetCurrentRaw(DaqState& daq, std::int16_t current, std::uint16_t reading) {
    if (!detail::ValidChannel(current))
        return;
    // A step of 0 would never arrive.
    const std::uint16_t step = std::max<std::uint16_t>(daq.MaxDACStep, 1);
    const AoWriteFn write = daq.driver.AO_Write;
    if (daq.fixed.known) {
        const DaqState::FixedCurrent& f = daq.fixed.currents[static_cast<std::size_t>(current)];
        if (f.direct && write != nullptr) {
            detail::SetFixedCurrent(daq, write, current, f, reading, step);
            return;
        }
    }
    detail::RampLookingUp(daq, current, reading, step);
}
// The same with the reading given in the polarity of a positive member.
inline void SetCurrent(DaqState& daq, std::int16_t current, std::uint16_t reading) {
    SetCurrentRaw(daq, current, OutputReading(daq.channels, current, reading));
}

// Amperes of current i: from its check input when bit 0 of its flag is set,
// else from the reading last written.
inline double GetCurrent(DaqState& daq, std::int16_t current) {
    if (daq.fixed.known && detail::ValidChannel(current)) {
        const auto i = static_cast<std::size_t>(current);
        const DaqState::FixedCurrent& f = daq.fixed.currents[i];
        if (f.fromReading)
            return detail::FixedAmps(daq, i, f);
    }
    return detail::CurrentLookingUp(daq, current);
}
// The averaged reading of voltmeter v.
inline VoltageSample GetVoltage(DaqState& daq, std::int16_t voltmeter) {
    const AiReadFn read = daq.driver.AI_Read;
    if (daq.fixed.known && detail::ValidChannel(voltmeter) && read != nullptr) {
        const DaqState::FixedVoltmeter& f =
            daq.fixed.voltmeters[static_cast<std::size_t>(voltmeter)];
        if (f.ready)
            return detail::FixedVoltage(daq, read, f);
    }
    return detail::VoltageLookingUp(daq, voltmeter);
}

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
