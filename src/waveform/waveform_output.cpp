// The board's waveform generator: one period of every program, interleaved
// sample by sample in channel order, converted to the board's binary values
// and played continuously at SamplesPerLogUnit x Frequency samples per
// second until it is stopped.
#include <memory>
#include <new>
#include <vector>

#include "daq/analog_io.h"
#include "daq/virtual_channels.h"
#include "waveform/waveform.h"

namespace quorbit::waveform {

namespace {

constexpr int kMaxChannels = daq::kVirtualChannelCount;

// Generator channels are fixed by the current's index: 0 and 1 on device 1,
// 2-11 on device 2 (its channels 0-9).
bool GeneratorChannel(int current, std::int16_t& device, std::int16_t& channel) {
    if (current <= 1) {
        device = 1;
        channel = static_cast<std::int16_t>(current);
        return true;
    }
    if (current <= 11) {
        device = 2;
        channel = static_cast<std::int16_t>(current - 2);
        return true;
    }
    return false;
}

} // namespace

bool WaveformOutputRunning(const WaveformState& state) {
    return state.output.buffer != nullptr;
}

void StopWaveformOutput(WaveformState& state, daq::DaqState& daq) {
    WaveformOutput& out = state.output;
    if (out.buffer == nullptr)
        return;
    daq.driver.WFM_Group_Control(out.device, out.group, 0);
    out.buffer.reset();
}

std::int16_t StartWaveformOutput(WaveformState& state, daq::DaqState& daq) {
    StopWaveformOutput(state, daq);
    const daq::VirtualChannels& channels = daq.channels;
    const DaqDriver& driver = daq.driver;

    std::int16_t chans[kMaxChannels];
    int programs[kMaxChannels];
    std::int16_t nCh = 0;
    std::int16_t device = 0;
    for (int i = 0; i < daq::kVirtualChannelCount; ++i) {
        if (!daq::IsWaveformCurrent(channels, i))
            continue;
        std::int16_t d = 0, ch = 0;
        if (!GeneratorChannel(i, d, ch))
            return WaveformCurrentTooHigh;
        if (nCh > 0 && d != device)
            return WaveformMixedDevices;
        device = d;
        chans[nCh] = ch;
        programs[nCh] =
            channels.VirtualCurrents[static_cast<std::size_t>(i)].kind - daq::CurrentWaveformFirst;
        ++nCh;
    }
    if (nCh == 0)
        return WaveformNoCurrents;

    const std::uint32_t nS =
        std::uint32_t{LongestWaveform(state, channels)} * state.general.SamplesPerLogUnit;
    if (nS == 0 || nS >= 65536)
        return WaveformPeriodOutOfRange;
    const std::uint32_t count = nS * static_cast<std::uint32_t>(nCh);

    std::unique_ptr<double[]> table(new (std::nothrow) double[count]);
    std::unique_ptr<std::int16_t[]> buffer(new (std::nothrow) std::int16_t[count]);
    if (table == nullptr || buffer == nullptr)
        return WaveformNoMemory;
    for (std::uint32_t j = 0; j < nS; ++j)
        for (int c = 0; c < nCh; ++c)
            table[j * nCh + static_cast<std::uint32_t>(c)] =
                WaveformValue(state, programs[c], static_cast<std::uint16_t>(j));

    const std::int16_t scaled = driver.WFM_Scale(device, 0, count, 1.0, table.get(), buffer.get());
    table.reset();
    // A buffer the driver could not fill would play whatever it held.
    if (scaled != 0)
        return WaveformScaleFailed;

    // From here on the generator may hold the buffer: every failure stops it.
    WaveformOutput& out = state.output;
    out.device = device;
    out.group = 1;
    out.buffer = std::move(buffer);
    std::int16_t bits = 0;
    if (driver.WFM_Group_Setup(device, nCh, chans, 1) != 0) {
        out.group = 2;
        bits |= kWaveformUsedGroup2;
        if (driver.WFM_Group_Setup(device, nCh, chans, 2) != 0) {
            StopWaveformOutput(state, daq);
            return WaveformGroupSetupFailed;
        }
    }
    if (driver.WFM_Load(device, nCh, chans, out.buffer.get(), count, 0, 1) != 0) {
        bits |= kWaveformUsedMode0;
        if (driver.WFM_Load(device, nCh, chans, out.buffer.get(), count, 0, 0) != 0) {
            StopWaveformOutput(state, daq);
            return WaveformLoadFailed;
        }
    }
    std::int16_t timebase = 0;
    std::uint32_t interval = 0;
    const double rate = static_cast<double>(state.general.SamplesPerLogUnit) *
                        static_cast<double>(state.general.Frequency);
    if (driver.WFM_Rate(rate, 0, &timebase, &interval) != 0 ||
        driver.WFM_ClockRate(device, out.group, 0, timebase, interval, 0) != 0) {
        StopWaveformOutput(state, daq);
        return WaveformClockFailed;
    }
    if (driver.WFM_Group_Control(device, out.group, 1) != 0) {
        StopWaveformOutput(state, daq);
        return WaveformStartFailed;
    }
    return bits;
}

} // namespace quorbit::waveform
