#include "daq/analog_io.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "settings/settings_registry.h"
#include "shell/message.h"

namespace quorbit::daq {

using detail::kNoAcquisition;
using detail::LineNumerator;
using detail::OnLine;
using detail::Quotient;

namespace {

bool ValidIndex(int i) {
    return i >= 0 && i < kVirtualChannelCount;
}

void Beep(DaqState& daq) {
    daq.ui.host.Beep(platform::BeepKind::Default);
}

const VirtualCurrent& CurrentOf(const DaqState& daq, int i) {
    return daq.channels.VirtualCurrents[static_cast<std::size_t>(i)];
}

const VirtualVoltage& VoltageOf(const DaqState& daq, int v) {
    return daq.channels.VirtualVoltages[static_cast<std::size_t>(v)];
}

const BoardInfo* AdcBoard(const DaqState& daq, int index) {
    if (index < 0 || index >= std::min<int>(daq.boards.adcCount, kMaxBoards))
        return nullptr;
    return &daq.boards.AdcBoards[static_cast<std::size_t>(index)];
}

const BoardInfo* DacBoard(const DaqState& daq, int index) {
    if (index < 0 || index >= std::min<int>(daq.boards.dacCount, kMaxBoards))
        return nullptr;
    return &daq.boards.DacBoards[static_cast<std::size_t>(index)];
}

// The driver takes integer gains, and 0.5 as -1.
std::int16_t GainCode(double gain) {
    if (gain == 0.5)
        return -1;
    if (!(gain > -32769.0 && gain < 32768.0))
        return gain > 0 ? INT16_MAX : (gain < 0 ? INT16_MIN : 0);
    return static_cast<std::int16_t>(gain);
}

std::uint16_t ClampToBoard(const BoardInfo* board, std::uint16_t reading) {
    if (board == nullptr)
        return reading;
    return std::clamp(reading, board->readingMin, std::max(board->readingMin, board->readingMax));
}

// The binary conversion shared by voltmeters and check inputs: the line
// through (readingMin, voltsMin) and (readingMax, voltsMax), divided by the
// gains in front of the converter. Samples and gains are single precision,
// the board voltages double. The division is done by the divisor's
// reciprocal when that gives the same float, which it nearly always does;
// else by the division itself.
inline float LineDivisor(const BoardInfo& board, float gain1, float gain2, float gain3) {
    return static_cast<float>(static_cast<int>(board.readingMax) -
                              static_cast<int>(board.readingMin)) *
           gain1 * gain2 * gain3;
}

// The reciprocal kept for the conversion is renewed whenever its divisor
// changed.
float LinearVolts(const BoardInfo& board, float x, DaqState::Reciprocal& reciprocal, float gain1,
                  float gain2 = 1.0f, float gain3 = 1.0f) {
    const double numerator =
        LineNumerator(static_cast<float>(board.readingMin), static_cast<float>(board.readingMax),
                      board.voltsMin, board.voltsMax, x);
    const auto d = static_cast<double>(LineDivisor(board, gain1, gain2, gain3));
    if (d != reciprocal.divisor) {
        reciprocal.divisor = d;
        reciprocal.inverse = 1.0 / d;
    }
    return Quotient(numerator, d, reciprocal.inverse);
}

DaqState::Line MakeLine(const BoardInfo& board, float gain1, float gain2 = 1.0f,
                        float gain3 = 1.0f) {
    DaqState::Line line;
    line.readingMin = static_cast<float>(board.readingMin);
    line.readingMax = static_cast<float>(board.readingMax);
    line.voltsMin = board.voltsMin;
    line.voltsMax = board.voltsMax;
    line.divisor = static_cast<double>(LineDivisor(board, gain1, gain2, gain3));
    line.inverse = 1.0 / line.divisor;
    line.normalQuotients = detail::QuotientsStayNormal(line);
    return line;
}

DaqState::Reciprocal& VoltsReciprocal(const DaqState& daq, int voltmeter) {
    return daq.reciprocals[static_cast<std::size_t>(voltmeter)];
}

DaqState::Reciprocal& AmpsReciprocal(const DaqState& daq, int current) {
    return daq.reciprocals[static_cast<std::size_t>(kVirtualChannelCount + current)];
}

inline std::uint16_t ReadAdcSample(DaqState& daq, int adcBoard, int channel, double gain) {
    const BoardInfo* board = AdcBoard(daq, adcBoard);
    if (board == nullptr || daq.driver.AI_Read == nullptr) {
        Beep(daq);
        ++daq.failures.voltageReads;
        return board != nullptr ? board->readingMid : 0;
    }
    std::int16_t value = 0;
    if (daq.driver.AI_Read(board->device, static_cast<std::int16_t>(channel), GainCode(gain),
                           &value) != 0) {
        Beep(daq);
        ++daq.failures.voltageReads;
        return board->readingMid;
    }
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(value) + board->zeroOffset);
}

struct TrimmedMean {
    std::uint32_t sum = 0;
    std::uint32_t count = 1;

    // A division by 1 changes nothing, and one sample is the usual count.
    float AsFloat() const {
        return count == 1 ? static_cast<float>(sum)
                          : static_cast<float>(sum) / static_cast<float>(count);
    }
    std::uint32_t Reading() const { return count == 1 ? sum : sum / count; }
};

// N samples of one ADC channel, by one buffered acquisition when turbo is on
// and N > 3, else one by one; then the S lowest and S highest dropped.
TrimmedMean AverageChannel(DaqState& daq, int adcSlot, int channel, float gain, std::uint16_t times,
                           std::uint16_t start) {
    AveragingSettings& settings = daq.averaging;
    settings.AveragingStatus = kNoAcquisition;

    // Counts the check after loading would not let through are made
    // harmless rather than read outside the buffer or divide by zero.
    std::size_t n = std::min<std::size_t>(times, daq.averagingArray.capacity());
    n = std::max<std::size_t>(n, 1);
    std::size_t drop = start;
    if (2 * drop >= n)
        drop = (n - 1) / 2;

    std::uint16_t* samples = daq.averagingArray.data();
    TrimmedMean mean;
    if (n == 1) {
        // One sample is its own mean; no buffered acquisition below 4.
        samples[0] = ReadAdcSample(daq, adcSlot, channel, gain);
        mean.sum = samples[0];
        return mean;
    }
    const BoardInfo* board = AdcBoard(daq, adcSlot);
    if (settings.TurboAveraging != 0 && n > 3 && board != nullptr && daq.driver.DAQ_Op != nullptr) {
        // Signed and unsigned 16-bit values may share storage.
        settings.AveragingStatus = daq.driver.DAQ_Op(
            board->device, static_cast<std::int16_t>(channel), GainCode(gain),
            reinterpret_cast<std::int16_t*>(samples), static_cast<std::uint32_t>(n),
            static_cast<double>(settings.TA_SampleRate));
        if (settings.AveragingStatus >= 0)
            for (std::size_t k = 0; k < n; ++k)
                samples[k] = static_cast<std::uint16_t>(samples[k] + board->zeroOffset);
    }
    if (settings.AveragingStatus < 0)
        for (std::size_t k = 0; k < n; ++k)
            samples[k] = ReadAdcSample(daq, adcSlot, channel, gain);

    mean.sum = TrimmedSum(samples, n, drop);
    mean.count = static_cast<std::uint32_t>(n - 2 * drop);
    return mean;
}

// The ramp goes on after a failed write (it would never arrive otherwise),
// but the current reported is the one the board last accepted.
void NoteDacWrite(DaqState& daq, int current, std::uint16_t before, bool written) {
    const auto i = static_cast<std::size_t>(current);
    if (written) {
        daq.writeFailed[i] = false;
    } else if (!daq.writeFailed[i]) {
        daq.writeFailed[i] = true;
        daq.lastWritten[i] = before;
    }
}

} // namespace

std::string DriverFailureText(const DriverFailures& failures) {
    if (!failures.Any())
        return {};
    return std::to_string(failures.voltageReads) + " voltage reads and " +
           std::to_string(failures.currentWrites) +
           " current writes failed; those points are not measured values";
}

void InitCurrentReadings(DaqState& daq) {
    for (int i = 0; i < kVirtualChannelCount; ++i) {
        const BoardInfo* board = DacBoardOf(daq.boards, CurrentOf(daq, i));
        daq.CurrentReadings[static_cast<std::size_t>(i)] = board != nullptr ? board->readingMid : 0;
    }
}

std::uint16_t ReadAdc(DaqState& daq, int adcBoard, int channel, double gain) {
    return ReadAdcSample(daq, adcBoard, channel, gain);
}

bool WriteDac(DaqState& daq, int dacBoard, int channel, std::uint16_t reading) {
    const BoardInfo* board = DacBoard(daq, dacBoard);
    if (board == nullptr) {
        Beep(daq);
        ++daq.failures.currentWrites;
        return false;
    }
    const auto value = static_cast<std::int16_t>(reading - board->zeroOffset);
    const auto chan = static_cast<std::int16_t>(channel);
    std::int16_t status = -1;
    if (board->chassis == 0) {
        if (daq.driver.AO_Write != nullptr)
            status = daq.driver.AO_Write(board->device, chan, value);
    } else if (daq.driver.SCXI_AO_Write != nullptr) {
        std::int16_t written = 0;
        status = daq.driver.SCXI_AO_Write(board->chassis, board->device, chan, 1, 5, 0.0, value,
                                          &written);
    }
    if (status != 0) {
        Beep(daq);
        ++daq.failures.currentWrites;
        return false;
    }
    return true;
}

namespace {

// One step of a ramp from d towards the target.
std::uint16_t StepTowards(std::uint16_t d, std::uint16_t target, std::uint16_t maxStep) {
    if (d < target)
        return static_cast<std::uint16_t>(d + std::min<int>(target - d, maxStep));
    return static_cast<std::uint16_t>(d - std::min<int>(maxStep, d - target));
}

// A current being ramped, with everything its steps need looked up once:
// its reading, the reading it goes to, where the reading is kept and how it
// reaches its DAC. A plug-in board is written straight through AO_Write; an
// SCXI module, a missing function or a slot that names no board takes the
// general path of WriteDac, beep included.
struct RampedCurrent {
    std::uint16_t* kept;
    std::uint16_t reading;
    std::uint16_t target;
    std::int16_t device;
    std::int16_t chan;
    std::uint16_t zeroOffset;
    std::int16_t slot;
    bool direct;
};

// Filled in place: a record built elsewhere and copied would be read back
// before its narrow stores have landed.
inline void Ramped(DaqState& daq, int i, std::uint16_t target, RampedCurrent& r) {
    const VirtualCurrent& c = CurrentOf(daq, i);
    r.kept = &daq.CurrentReadings[static_cast<std::size_t>(i)];
    r.reading = *r.kept;
    r.target = target;
    r.chan = c.DACChan;
    r.slot = c.DACSlot;
    r.device = 0;
    r.zeroOffset = 0;
    r.direct = false;
    if (const BoardInfo* board = DacBoard(daq, c.DACSlot)) {
        r.device = board->device;
        r.zeroOffset = board->zeroOffset;
        r.direct = board->chassis == 0 && daq.driver.AO_Write != nullptr;
    }
}

// One step, written also when the reading did not change; true while the
// target is not reached. The write function is passed in so that it stays
// in a register across the driver calls.
inline bool Step(DaqState& daq, AoWriteFn write, RampedCurrent& r, std::uint16_t maxStep) {
    const std::uint16_t before = r.reading;
    const std::uint16_t d = StepTowards(r.reading, r.target, maxStep);
    r.reading = d;
    *r.kept = d;
    bool written = true;
    if (r.direct) {
        if (write(r.device, r.chan, static_cast<std::int16_t>(d - r.zeroOffset)) != 0) {
            Beep(daq);
            ++daq.failures.currentWrites;
            written = false;
        }
    } else {
        written = WriteDac(daq, r.slot, r.chan, d);
    }
    if (!written || daq.writeFailed[static_cast<std::size_t>(r.kept - daq.CurrentReadings.data())])
        NoteDacWrite(daq, static_cast<int>(r.kept - daq.CurrentReadings.data()), before, written);
    return d != r.target;
}

} // namespace

void detail::RampWriteFailed(DaqState& daq, int current, std::uint16_t reading,
                             std::uint16_t before) {
    daq.CurrentReadings[static_cast<std::size_t>(current)] = reading;
    Beep(daq);
    ++daq.failures.currentWrites;
    NoteDacWrite(daq, current, before, false);
}

// The ramp of a current that moves alone on a plug-in board: the steps of
// Step, counted out in advance and written as driver values, with the
// reading stored once at the end and the failure record touched only when
// a write fails or the last one had.
void detail::RampAlone(DaqState& daq, AoWriteFn write, int current, const DaqState::FixedCurrent& f,
                       std::uint16_t target, std::uint16_t maxStep) {
    const auto i = static_cast<std::size_t>(current);
    const std::uint16_t start = daq.CurrentReadings[i];
    const std::int16_t device = f.device;
    const std::int16_t chan = f.chan;
    const std::uint16_t zero = f.zeroOffset;
    // Full steps while more than one is left, then the last one, which
    // lands on the target; a reading that does not change is written once.
    int left = std::abs(static_cast<int>(target) - static_cast<int>(start));
    const auto step = static_cast<std::uint16_t>(target >= start ? maxStep : -maxStep);
    auto value = static_cast<std::uint16_t>(start - zero);
    // While the writes succeed there is nothing to note; after a failed
    // one, the next that succeeds clears the failure mark.
    bool failed = daq.writeFailed[i];
    for (; left > maxStep; left -= maxStep) {
        value = static_cast<std::uint16_t>(value + step);
        if (write(device, chan, static_cast<std::int16_t>(value)) != 0) [[unlikely]] {
            const auto reading = static_cast<std::uint16_t>(value + zero);
            RampWriteFailed(daq, current, reading, static_cast<std::uint16_t>(reading - step));
            failed = true;
        } else if (failed) [[unlikely]] {
            daq.writeFailed[i] = false;
            failed = false;
        }
    }
    const auto before = static_cast<std::uint16_t>(value + zero);
    if (write(device, chan, static_cast<std::int16_t>(target - zero)) != 0) [[unlikely]] {
        RampWriteFailed(daq, current, target, before);
    } else if (failed) [[unlikely]] {
        daq.writeFailed[i] = false;
    }
    daq.CurrentReadings[i] = target;
}

int RampStep(DaqState& daq, std::uint16_t target, std::uint16_t maxStep, std::int16_t current) {
    if (!ValidIndex(current))
        return 0;
    std::uint16_t& d = daq.CurrentReadings[static_cast<std::size_t>(current)];
    const std::uint16_t before = d;
    d = StepTowards(d, target, maxStep);
    const VirtualCurrent& c = CurrentOf(daq, current);
    NoteDacWrite(daq, current, before, WriteDac(daq, c.DACSlot, c.DACChan, d));
    return d != target ? 1 : 0;
}

void detail::RampLookingUp(DaqState& daq, std::int16_t current, std::uint16_t reading,
                           std::uint16_t step) {
    const AoWriteFn write = daq.driver.AO_Write;
    const VirtualCurrent& commanded = CurrentOf(daq, current);
    reading = ClampToBoard(DacBoardOf(daq.boards, commanded), reading);

    const bool defineIc = IsDefineIcKind(commanded.kind);
    const bool sweep2 = IsSweep2Kind(commanded.kind);
    if (!defineIc && !sweep2) {
        RampedCurrent r;
        Ramped(daq, current, reading, r);
        while (Step(daq, write, r, step)) {
        }
        return;
    }

    // The members of the group and their targets are found once; the ramp
    // then visits them in index order, one step each per pass. Nothing that
    // runs during the ramp changes the channel tables.
    std::uint32_t group = 0;
    if (daq.fixed.known)
        group = defineIc ? daq.fixed.defineIc : daq.fixed.sweep2;
    else
        group = FindGroupMembers(daq.channels, defineIc);
    if (group == std::uint32_t{1} << current) {
        // The commanded current alone: its reading is already clamped to its
        // board.
        RampedCurrent r;
        Ramped(daq, current, reading, r);
        while (Step(daq, write, r, step)) {
        }
        return;
    }
    RampedCurrent members[kVirtualChannelCount];
    int count = 0;
    for (; group != 0; group &= group - 1) {
        const int j = std::countr_zero(group);
        const VirtualCurrent& c = CurrentOf(daq, j);
        std::uint16_t target =
            c.kind == commanded.kind ? reading : MirrorReading(daq.channels, j, reading);
        // A member on a board of another range stops at its own limit
        // instead of being driven with values its board refuses.
        target = ClampToBoard(DacBoardOf(daq.boards, c), target);
        Ramped(daq, j, target, members[count++]);
    }

    if (count == 1) {
        while (Step(daq, write, members[0], step)) {
        }
        return;
    }
    bool moving = true;
    while (moving) {
        moving = false;
        for (int m = 0; m < count; ++m)
            moving |= Step(daq, write, members[m], step);
    }
}

std::uint32_t FindGroupMembers(const VirtualChannels& channels, bool defineIc) {
    // The kinds are tested without a branch.
    const std::int16_t plus = defineIc ? CurrentDefineIcPlus : CurrentSweep2Plus;
    std::uint32_t group = 0;
    for (int j = 0; j < kVirtualChannelCount; ++j) {
        const auto offset = static_cast<std::uint16_t>(
            channels.VirtualCurrents[static_cast<std::size_t>(j)].kind - plus);
        group |= static_cast<std::uint32_t>(offset <= 1) << j;
    }
    return group;
}

namespace {

// The same line to the bit (a NaN of a board table included).
bool SameLine(const DaqState::Line& a, const DaqState::Line& b) {
    const auto same = [](auto x, auto y) {
        using Bits = std::conditional_t<sizeof x == 4, std::uint32_t, std::uint64_t>;
        return std::bit_cast<Bits>(x) == std::bit_cast<Bits>(y);
    };
    return same(a.readingMin, b.readingMin) && same(a.readingMax, b.readingMax) &&
           same(a.voltsMin, b.voltsMin) && same(a.voltsMax, b.voltsMax) &&
           same(a.divisor, b.divisor) && same(a.inverse, b.inverse);
}

// The numerator is (x - zero) (voltsMax - voltsMin), zero at
// x = zero = (readingMin voltsMax - readingMax voltsMin) / (voltsMax -
// voltsMin); each step of x is scale volts after the gains. The fraction is
// the numerator at the reading nearest the zero, as the conversion works it
// out, in steps. All are near what the division gives, not exact: the short
// form is taken only where every reading's float comes out the same, bit
// for bit, as the division's.
bool TakesShortForm(DaqState::Line& line) {
    const double span = line.voltsMax - line.voltsMin;
    const double zero = (static_cast<double>(line.readingMin) * line.voltsMax -
                         static_cast<double>(line.readingMax) * line.voltsMin) /
                        span;
    const double scale = span / line.divisor;
    if (!std::isfinite(zero) || !std::isfinite(scale))
        return false;
    DaqState::Line tried = line;
    tried.zeroReading = static_cast<std::int32_t>(std::clamp(std::nearbyint(zero), 0.0, 65535.0));
    const auto x0 = static_cast<float>(tried.zeroReading);
    tried.fraction =
        LineNumerator(line.readingMin, line.readingMax, line.voltsMin, line.voltsMax, x0) / span;
    tried.scale = scale;
    // Every reading is tried, without stopping at a miss: the loop then has
    // no branch, and the compiler does several readings at once.
    const DaqState::Line fixed = line;
    std::uint32_t misses = 0;
    for (std::uint32_t r = 0; r < DaqState::kLineReadings; ++r) {
        const auto x = static_cast<float>(r);
        const auto exact = static_cast<float>(
            LineNumerator(fixed.readingMin, fixed.readingMax, fixed.voltsMin, fixed.voltsMax, x) /
            fixed.divisor);
        const auto shortForm =
            static_cast<float>(detail::ShortForm(tried, static_cast<std::uint16_t>(r)));
        misses |= std::bit_cast<std::uint32_t>(shortForm) ^ std::bit_cast<std::uint32_t>(exact);
    }
    if (misses != 0)
        return false;
    line = tried;
    return true;
}

DaqState::FixedVoltmeter FixVoltmeter(DaqState& daq, int v) {
    DaqState::FixedVoltmeter f;
    const VirtualVoltage& vm = VoltageOf(daq, v);
    const BoardInfo* board = AdcBoard(daq, vm.ADCSlot);
    if (vm.kind == VoltageNotConnected || board == nullptr)
        return f;
    // The count AverageChannel takes: one sample is read on its own.
    const std::size_t n = std::min<std::size_t>(daq.averaging.GetVoltageAveragingTimes,
                                                daq.averagingArray.capacity());
    if (n > 1)
        return f;
    f.ready = true;
    f.negative = vm.kind == VoltageNegative;
    f.device = board->device;
    f.chan = vm.ADCChan;
    f.gainCode = GainCode(vm.ADCGain);
    f.zeroOffset = board->zeroOffset;
    f.readingMid = board->readingMid;
    f.readingSum = static_cast<std::uint16_t>(board->readingMin + board->readingMax);
    f.line = MakeLine(*board, vm.ADCGain, vm.extGain);
    detail::CheckShortForm(daq, f.line);
    return f;
}

DaqState::FixedCurrent FixCurrent(DaqState& daq, int i) {
    DaqState::FixedCurrent f;
    const VirtualCurrent& c = CurrentOf(daq, i);
    const BoardInfo* board = DacBoard(daq, c.DACSlot);
    if (board == nullptr)
        return f;
    const bool defineIc = IsDefineIcKind(c.kind);
    const bool sweep2 = IsSweep2Kind(c.kind);
    const std::uint32_t group = defineIc ? daq.fixed.defineIc : sweep2 ? daq.fixed.sweep2 : 0;
    const bool alone = (!defineIc && !sweep2) || group == std::uint32_t{1} << i;
    f.direct = alone && board->chassis == 0;
    f.fromReading = c.kind != CurrentNotConnected && (c.flag & kCurrentCheckInput) == 0;
    f.device = board->device;
    f.chan = c.DACChan;
    f.zeroOffset = board->zeroOffset;
    f.readingMin = board->readingMin;
    f.readingMax = std::max(board->readingMin, board->readingMax);
    f.amps = MakeLine(*board, c.R);
    if (f.fromReading)
        detail::CheckShortForm(daq, f.amps);
    return f;
}

} // namespace

void detail::CheckShortForm(DaqState& daq, DaqState::Line& line) {
    for (const DaqState::Line& tried : daq.triedLines) {
        if (SameLine(tried, line)) {
            line = tried;
            return;
        }
    }
    // Past the last one kept, a line is not tried: trying it at every
    // measurement would cost more than it saves.
    if (daq.triedLines.size() >= DaqState::kMostTriedLines)
        return;
    line.shortForm = TakesShortForm(line);
    daq.triedLines.push_back(line);
}

FixedChannelsScope::FixedChannelsScope(DaqState& daq) : daq_(daq), saved_(daq.fixed) {
    DaqState::Fixed& fixed = daq.fixed;
    fixed.defineIc = FindGroupMembers(daq.channels, true);
    fixed.sweep2 = FindGroupMembers(daq.channels, false);
    for (int k = 0; k < kVirtualChannelCount; ++k) {
        fixed.voltmeters[static_cast<std::size_t>(k)] = FixVoltmeter(daq, k);
        fixed.currents[static_cast<std::size_t>(k)] = FixCurrent(daq, k);
    }
    fixed.known = true;
}

FixedChannelsScope::~FixedChannelsScope() {
    daq_.fixed = saved_;
}

float ReadingToVolts(const DaqState& daq, float meanReading, int voltmeter) {
    if (!ValidIndex(voltmeter))
        return 0.0f;
    const VirtualVoltage& v = VoltageOf(daq, voltmeter);
    const BoardInfo* board = AdcBoardOf(daq.boards, v);
    if (board == nullptr)
        return 0.0f;
    return LinearVolts(*board, meanReading, VoltsReciprocal(daq, voltmeter), v.ADCGain, v.extGain);
}

float ReadingToAmps(const DaqState& daq, float meanReading, int current) {
    if (!ValidIndex(current))
        return 0.0f;
    const VirtualCurrent& c = CurrentOf(daq, current);
    if ((c.flag & kCurrentCheckInput) != 0) {
        const BoardInfo* board = AdcBoardOf(daq.boards, c);
        if (board == nullptr)
            return 0.0f;
        return LinearVolts(*board, meanReading, AmpsReciprocal(daq, current), c.R, c.ADCGain,
                           c.extGain);
    }
    const BoardInfo* board = DacBoardOf(daq.boards, c);
    if (board == nullptr)
        return 0.0f;
    return LinearVolts(*board, meanReading, AmpsReciprocal(daq, current), c.R);
}

double detail::CurrentLookingUp(DaqState& daq, std::int16_t current) {
    if (!ValidIndex(current) || CurrentOf(daq, current).kind == CurrentNotConnected) {
        Beep(daq);
        return 0.0;
    }
    const VirtualCurrent& c = CurrentOf(daq, current);
    float mean = 0.0f;
    if ((c.flag & kCurrentCheckInput) != 0)
        mean = AverageChannel(daq, c.ADCSlot, c.ADCChan, c.ADCGain,
                              daq.averaging.GetCurrentAveragingTimes,
                              daq.averaging.GetCurrentAveragingStart)
                   .AsFloat();
    else
        mean = static_cast<float>(daq.writeFailed[static_cast<std::size_t>(current)]
                                      ? daq.lastWritten[static_cast<std::size_t>(current)]
                                      : daq.CurrentReadings[static_cast<std::size_t>(current)]);
    return ReadingToAmps(daq, mean, current);
}

VoltageSample detail::VoltageLookingUp(DaqState& daq, std::int16_t voltmeter) {
    VoltageSample result;
    if (!ValidIndex(voltmeter) || VoltageOf(daq, voltmeter).kind == VoltageNotConnected) {
        Beep(daq);
        return result;
    }
    const VirtualVoltage& v = VoltageOf(daq, voltmeter);
    const TrimmedMean mean =
        AverageChannel(daq, v.ADCSlot, v.ADCChan, v.ADCGain, daq.averaging.GetVoltageAveragingTimes,
                       daq.averaging.GetVoltageAveragingStart);
    const BoardInfo* board = AdcBoardOf(daq.boards, v);
    result.volts = board != nullptr
                       ? LinearVolts(*board, mean.AsFloat(), VoltsReciprocal(daq, voltmeter),
                                     v.ADCGain, v.extGain)
                       : 0.0f;
    result.reading = static_cast<std::uint16_t>(mean.Reading());
    if (v.kind == VoltageNegative) {
        result.volts = -result.volts;
        if (board != nullptr)
            result.reading =
                static_cast<std::uint16_t>(board->readingMin + board->readingMax - result.reading);
    }
    return result;
}

std::uint16_t detail::VoltageReadFailed(DaqState& daq, const DaqState::FixedVoltmeter& f) {
    Beep(daq);
    ++daq.failures.voltageReads;
    return f.readingMid;
}

int ResizeAveragingArray(DaqState& daq) {
    AveragingSettings& s = daq.averaging;
    const std::size_t size = std::max(s.GetCurrentAveragingTimes, s.GetVoltageAveragingTimes);
    if (daq.averagingArray.Resize(size))
        return 1;
    ShowMessage(daq.ui.host, daq.ui.mainWindow, "Insufisient memory for AveragingArray",
                "Avaraging", platform::mb::Ok | platform::mb::IconHand);
    s.GetCurrentAveragingTimes = 1;
    s.GetVoltageAveragingTimes = 1;
    s.GetCurrentAveragingStart = 0;
    s.GetVoltageAveragingStart = 0;
    return 0;
}

void LoadAveragingSettings(DaqState& daq, std::string_view path) {
    SettingTable table = MakeAveragingFileTable(daq.averaging);
    LoadTable(daq.ui, table, path);
    RepairAveragingCounts(daq.averaging);
    ResizeAveragingArray(daq);
}

void SaveAveragingSettings(DaqState& daq, std::string_view path) {
    SettingTable table = MakeAveragingFileTable(daq.averaging);
    SaveTable(daq.ui, table, path);
}

void JoinSettingsLists(DaqState& daq, SettingsRegistry& registry) {
    registry.Join(
        SettingsSlot::VirtualChannels,
        [&daq](std::string_view path) { LoadVirtualChannels(daq.EditChannels(), path); },
        [&daq](std::string_view path) { SaveVirtualChannels(daq.channels, path); });
    registry.Join(
        SettingsSlot::Averaging,
        [&daq](std::string_view path) { LoadAveragingSettings(daq, path); },
        [&daq](std::string_view path) { SaveAveragingSettings(daq, path); });
}

void Delay(DaqState& daq, std::uint16_t ms) {
    if (ms == 0)
        return;
    // The wait is at most 65535 ms. The difference is taken on the whole
    // count: on 16 bits alone a clock that advances in coarse steps could
    // wrap past the end of a long wait and never see it.
    const std::uint32_t start = daq.ui.host.TickCount();
    while (daq.ui.host.TickCount() - start < ms) {
    }
}

void MarkTime(DaqState& daq, std::uint32_t* tick) {
    const std::uint32_t now = daq.ui.host.TickCount();
    if (tick != nullptr)
        *tick = now;
    else
        daq.mark = now;
}

void WaitSinceMark(DaqState& daq, std::int32_t ms) {
    while (static_cast<std::int32_t>(daq.ui.host.TickCount() - daq.mark) < ms) {
    }
}

int Elapsed(DaqState& daq, const std::uint32_t* tick, std::int32_t ms) {
    if (ms < 0)
        return 0;
    const std::uint32_t since = tick != nullptr ? *tick : daq.mark;
    return daq.ui.host.TickCount() - since >= static_cast<std::uint32_t>(ms) ? 1 : 0;
}

} // namespace quorbit::daq
