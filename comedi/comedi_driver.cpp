/*
 * The board calls find their board through one shared Boards object, resolve channel and range
 * into an Input, and convert between the caller's 16-bit values, an intermediate view code, raw
 * Comedi samples and volts with the qcomedi helpers. Single reads and writes go straight to
 * comedilib, while buffered input and starting or stopping a waveform are handed to the board
 * layer. The waveform calls build up state in board->wave: WFM_GROUP_SETUP names the channels
 * first, WFM_LOAD and WFM_CLOCKRATE then need them and may come in either order, and
 * WFM_GROUP_CONTROL starts or stops the group.
 */
#include "comedi_driver.h"

#include <comedilib_version.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include "comedi_board.h"

namespace {

constexpr int16_t Ok = 0;
constexpr int16_t Fail = -1;
constexpr uint32_t DeviceTypeInfo = 15300;
// Caps a waveform at 16,777,216 values, which bounds the temporary buffers: 32 MiB of int16_t in
// WFM_SCALE, and 64 MiB in WFM_LOAD when a sample takes four bytes.
constexpr uint32_t kMaxWaveformValues = 1u << 24;

// The driver has no handle to carry its state: the boards are one object for
// as long as the library is loaded, made on first use. Unloading the library
// stops any waveform output and closes the boards.
qcomedi::Boards& Boards() {
    static qcomedi::Boards boards;
    return boards;
}

// Serves inputs and outputs alike. The board stays null unless all three parts were resolved, so
// callers test it alone; range is an index into channel->ranges.
struct Input {
    qcomedi::Board* board = nullptr;
    qcomedi::Channel* channel = nullptr;
    int range = -1;
};

// The board, channel and range an input call addresses; board null when any
// of them does not exist.
Input InputOf(int16_t device, int16_t chan, int16_t gain) {
    Input in;
    qcomedi::Board* board = Boards().Open(device);
    if (board == nullptr) {
        return in;
    }
    qcomedi::Channel* channel = Boards().ChannelOf(*board, board->ai, chan);
    if (channel == nullptr) {
        return in;
    }
    // A negative index means that the channel has no range for this gain; the still empty Input
    // reports that to the caller.
    const int range = qcomedi::CachedRangeForGain(*channel, board->setup.aiRange, gain);
    if (range < 0) {
        return in;
    }
    in = {board, channel, range};
    return in;
}

// The board, channel and range an output call addresses (see OutputRangeOf);
// board null when any of them does not exist.
Input OutputOf(int16_t device, int16_t chan) {
    Input out;
    qcomedi::Board* board = Boards().Open(device);
    if (board == nullptr) {
        return out;
    }
    qcomedi::Channel* channel = Boards().ChannelOf(*board, board->ao, chan);
    if (channel == nullptr) {
        return out;
    }
    const int range = qcomedi::OutputRangeOf(*board, *channel);
    // The caller passes no gain for an output, so there is no other range to fall back on: an
    // unusable one rejects the channel before any conversion relies on it.
    if (!channel->ranges[static_cast<std::size_t>(range)].usable) {
        return out;
    }
    out = {board, channel, range};
    return out;
}

// Needs an Input whose board is set, since otherwise channel is null and range is -1. Callers test
// the board earlier in the same || chain, and that order must stay.
const qcomedi::Range& RangeOf(const Input& io) {
    return io.channel->ranges[static_cast<std::size_t>(io.range)];
}

// The waveform timebases: code and tick in nanoseconds.
struct Timebase {
    int16_t code;
    double tickNs;
};
// The 50 ns entry must stay first: WFM_RATE gives its answer in ticks of kTimebases[0], while
// TickOf searches the whole table.
constexpr Timebase kTimebases[] = {{-3, 50},    {-1, 200},    {1, 1000},    {2, 10000},
                                   {3, 100000}, {4, 1000000}, {5, 10000000}};

// A code outside the table, such as 0, returns false and leaves tickNs as it was.
bool TickOf(int16_t code, double& tickNs) {
    for (const Timebase& t : kTimebases) {
        if (t.code == code) {
            tickNs = t.tickNs;
            return true;
        }
    }
    return false;
}

// A non-null result promises that group - 1 is a valid index into wave.groups and that the board
// has an output subdevice.
qcomedi::Board* WaveBoard(int16_t device, int16_t group) {
    if (group != 1 && group != 2) {
        return nullptr;
    }
    qcomedi::Board* board = Boards().Open(device);
    return board != nullptr && board->ao.index >= 0 ? board : nullptr;
}

} // namespace

extern "C" {

int16_t LIBMAIN(void) {
    Boards().Reset();
    return 1;
}

// The masks keep major and minor to four bits and micro to eight, so that no part spills into its
// neighbour.
int16_t GET_NI_DAQ_VERSION(uint32_t* version) {
    if (version == nullptr) {
        return Fail;
    }
    *version = ((COMEDILIB_VERSION_MAJOR & 0xFu) << 12) | ((COMEDILIB_VERSION_MINOR & 0xFu) << 8) |
               (COMEDILIB_VERSION_MICRO & 0xFFu);
    return Ok;
}

int16_t GET_DAQ_DEVICE_INFO(int16_t device, uint32_t infoType, uint32_t* value) {
    if (value == nullptr || infoType != DeviceTypeInfo) {
        return Fail;
    }
    const qcomedi::Board* board = Boards().Open(device);
    if (board == nullptr) {
        return Fail;
    }
    *value = board->typeCode;
    return Ok;
}

int16_t AI_READ(int16_t device, int16_t chan, int16_t gain, int16_t* reading) {
    const Input in = InputOf(device, chan, gain);
    if (reading == nullptr || in.board == nullptr) {
        return Fail;
    }
    // Comes before the read so that the sample is taken with the calibration for this range in
    // place.
    qcomedi::CalibrateInput(*in.board, chan, in.range);
    lsampl_t sample = 0;
    if (comedi_data_read(in.board->handle, static_cast<unsigned>(in.board->ai.index),
                         static_cast<unsigned>(chan), static_cast<unsigned>(in.range),
                         in.board->setup.reference, &sample) < 0) {
        qcomedi::NoteFailure(*in.board);
        return Fail;
    }
    *reading = qcomedi::ViewToValue(*in.channel, RangeOf(in), in.channel->SampleToView(sample));
    return Ok;
}

// Converts a reading taken earlier; the input is not sampled again. The offset is subtracted in
// double, so it may be fractional: a view of 100 with offset 2.5 gives the voltage at 97.5, which
// is then multiplied by gainAdjust.
int16_t AI_VSCALE(int16_t device, int16_t chan, int16_t gain, double gainAdjust, double offset,
                  int16_t reading, double* volts) {
    const Input in = InputOf(device, chan, gain);
    std::uint32_t view = 0;
    if (volts == nullptr || in.board == nullptr || !std::isfinite(gainAdjust) ||
        !std::isfinite(offset) || !qcomedi::ValueToView(*in.channel, RangeOf(in), reading, view)) {
        return Fail;
    }
    *volts = qcomedi::ViewToVolts(*in.channel, RangeOf(in), view - offset) * gainAdjust;
    return Ok;
}

int16_t AO_VSCALE(int16_t device, int16_t chan, double volts, int16_t* value) {
    const Input out = OutputOf(device, chan);
    std::uint32_t view = 0;
    if (value == nullptr || out.board == nullptr ||
        !qcomedi::VoltsToView(*out.channel, RangeOf(out), volts, view)) {
        return Fail;
    }
    *value = qcomedi::ViewToValue(*out.channel, RangeOf(out), view);
    return Ok;
}

int16_t AO_WRITE(int16_t device, int16_t chan, int16_t value) {
    const Input out = OutputOf(device, chan);
    std::uint32_t view = 0;
    if (out.board == nullptr || !qcomedi::ValueToView(*out.channel, RangeOf(out), value, view)) {
        return Fail;
    }
    // By now the value is known to exist in the range, so a bad value fails before the calibration
    // or the output is touched.
    qcomedi::CalibrateOutput(*out.board, *out.channel, chan, out.range);
    if (comedi_data_write(out.board->handle, static_cast<unsigned>(out.board->ao.index),
                          static_cast<unsigned>(chan), static_cast<unsigned>(out.range),
                          AREF_GROUND, out.channel->ViewToSample(view)) < 0) {
        qcomedi::NoteFailure(*out.board);
        return Fail;
    }
    return Ok;
}

// InputOf checks the channel and gain; count and rate go on to Acquire as given, and any result
// other than 0 becomes Fail.
int16_t DAQ_OP(int16_t device, int16_t chan, int16_t gain, int16_t* buffer, uint32_t count,
               double rate) {
    const Input in = InputOf(device, chan, gain);
    if (buffer == nullptr || in.board == nullptr) {
        return Fail;
    }
    return qcomedi::Acquire(*in.board, chan, in.range, buffer, count, rate) == 0 ? Ok : Fail;
}

int16_t WFM_SCALE(int16_t device, int16_t chan, uint32_t count, double gain, double* volts,
                  int16_t* values) {
    const Input out = OutputOf(device, chan);
    if (out.board == nullptr || volts == nullptr || values == nullptr || count == 0 ||
        count > kMaxWaveformValues || !std::isfinite(gain) || gain == 0.0) {
        return Fail;
    }
    // The values are built aside because any voltage may turn out to be out of range: a failure at
    // index 500 would otherwise leave 500 new values in the caller's array.
    std::vector<int16_t> scaled(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::uint32_t view = 0;
        if (!qcomedi::VoltsToView(*out.channel, RangeOf(out), volts[i] * gain, view)) {
            return Fail;
        }
        scaled[i] = qcomedi::ViewToValue(*out.channel, RangeOf(out), view);
    }
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = scaled[i];
    }
    return Ok;
}

// A rate of 1000 with units 0, or 0.001 with units 1, is a period of 1,000,000 ns and gives an
// interval of 20000 ticks of 50 ns.
int16_t WFM_RATE(double rate, int16_t units, int16_t* timebase, uint32_t* interval) {
    if (timebase == nullptr || interval == nullptr || !std::isfinite(rate) || !(rate > 0.0)) {
        return Fail;
    }
    // Units 0: updates per second; units 1: seconds per update.
    double periodNs = 0;
    if (units == 0) {
        periodNs = 1e9 / rate;
    } else if (units == 1) {
        periodNs = rate * 1e9;
    } else {
        return Fail;
    }
    const double ticks = std::round(periodNs / kTimebases[0].tickNs);
    // A period that rounds to no tick at all is too short: 50 MHz is 20 ns, or 0.4 ticks. The
    // upper limit on the whole period is the one WFM_CLOCKRATE applies, so an interval given here
    // passes there too.
    if (!(ticks >= 1.0) || ticks * kTimebases[0].tickNs > std::numeric_limits<uint32_t>::max()) {
        return Fail;
    }
    *timebase = kTimebases[0].code;
    *interval = static_cast<uint32_t>(ticks);
    return Ok;
}

int16_t WFM_GROUP_SETUP(int16_t device, int16_t nChans, int16_t* chans, int16_t group) {
    qcomedi::Board* board = WaveBoard(device, group);
    if (board == nullptr || chans == nullptr || nChans < 1 || nChans > board->ao.channels ||
        board->wave.runningGroup != 0) {
        return Fail;
    }
    // The list is collected aside, so a bad channel halfway through leaves the group's earlier
    // setup intact.
    std::vector<int> channels;
    for (int16_t i = 0; i < nChans; ++i) {
        if (Boards().ChannelOf(*board, board->ao, chans[i]) == nullptr) {
            return Fail;
        }
        channels.push_back(chans[i]);
    }
    qcomedi::WaveGroup& g = board->wave.groups[group - 1];
    g.channels = std::move(channels);
    g.periodNs = 0;
    // Loaded samples are interleaved for the old channel list and would reach the wrong outputs
    // with the new one. A buffer loaded for the other group is kept.
    if (board->wave.loadedGroup == group) {
        board->wave.loadedGroup = 0;
        board->wave.samples.clear();
    }
    return Ok;
}

// The board holds one buffer for both groups, so a load for one group replaces what was loaded for
// the other. The count covers all channels together and must be a multiple of nChans.
int16_t WFM_LOAD(int16_t device, int16_t nChans, int16_t* chans, int16_t* values, uint32_t count,
                 uint32_t iterations, int16_t mode) {
    qcomedi::Board* board = Boards().Open(device);
    if (board == nullptr || board->ao.index < 0 || chans == nullptr || values == nullptr ||
        nChans < 1 || count < static_cast<uint32_t>(nChans) ||
        count % static_cast<uint32_t>(nChans) != 0 || count > kMaxWaveformValues ||
        (mode != 0 && mode != 1) || board->wave.runningGroup != 0) {
        return Fail;
    }
    // The buffer belongs to the group that was set up with these channels.
    int group = 0;
    // The channels must match in number and order: {0, 1} does not find a group set up as {1, 0}.
    // When both groups have the same list, group 1 gets the buffer.
    for (int g = 1; g <= 2 && group == 0; ++g) {
        const std::vector<int>& c = board->wave.groups[g - 1].channels;
        bool same = c.size() == static_cast<std::size_t>(nChans);
        for (std::size_t i = 0; same && i < c.size(); ++i) {
            same = c[i] == chans[i];
        }
        group = same ? g : 0;
    }
    if (group == 0) {
        return Fail;
    }
    const bool wide = board->ao.longSamples;
    // The buffer is kept as raw bytes because the sample width depends on the subdevice; value i
    // starts at byte i * width.
    const std::size_t width = wide ? sizeof(lsampl_t) : sizeof(sampl_t);
    std::vector<unsigned char> samples(static_cast<std::size_t>(count) * width);
    for (uint32_t i = 0; i < count; ++i) {
        // Each value is checked against the range of its own channel. With channels {0, 1}, values
        // 0 and 2 go to channel 0, and values 1 and 3 to channel 1.
        const Input out = OutputOf(device, chans[i % static_cast<uint32_t>(nChans)]);
        std::uint32_t view = 0;
        if (out.board == nullptr ||
            !qcomedi::ValueToView(*out.channel, RangeOf(out), values[i], view)) {
            return Fail;
        }
        qcomedi::EncodeSample(samples.data() + i * width, out.channel->ViewToSample(view), wide);
    }
    // Replaced only after every value has been encoded, so a failed load keeps the previous buffer
    // and its group.
    board->wave.samples = std::move(samples);
    board->wave.iterations = iterations;
    board->wave.loadedGroup = group;
    return Ok;
}

// The group needs its channels first, because WFM_GROUP_SETUP clears the period. Only this group's
// own output blocks the change; the other group may be playing.
int16_t WFM_CLOCKRATE(int16_t device, int16_t group, int16_t clock, int16_t timebase,
                      uint32_t interval, int16_t mode) {
    qcomedi::Board* board = WaveBoard(device, group);
    double tickNs = 0;
    if (board == nullptr || clock != 0 || interval == 0 || !TickOf(timebase, tickNs) ||
        board->wave.groups[group - 1].channels.empty() || board->wave.runningGroup == group) {
        return Fail;
    }
    // Computed in double so that a long period cannot wrap before the check: 429 ticks of 10 ms
    // fit into 32 bits of nanoseconds, 430 do not.
    const double periodNs = tickNs * interval;
    if (periodNs > std::numeric_limits<uint32_t>::max()) {
        return Fail;
    }
    board->wave.groups[group - 1].periodNs = static_cast<std::uint32_t>(periodNs);
    return Ok;
}

int16_t WFM_GROUP_CONTROL(int16_t device, int16_t group, int16_t op) {
    qcomedi::Board* board = WaveBoard(device, group);
    if (board == nullptr) {
        return Fail;
    }
    if (op == 0) {
        // Stopping a group that is not playing succeeds and leaves the other group's output
        // running.
        if (board->wave.runningGroup != group) {
            return Ok;
        }
        return qcomedi::Boards::StopWaveform(*board) == 0 ? Ok : Fail;
    }
    if (op == 1) {
        return qcomedi::StartWaveform(*board, group) == 0 ? Ok : Fail;
    }
    return Fail;
}

// Comedi knows no SCXI chassis: the program sees none.

int16_t SCXI_GET_CHASSIS_INFO(int16_t chassis, int16_t* type, int16_t* address, int16_t* commMode,
                              int16_t* commPath, int16_t* nSlots) {
    return Fail;
}

int16_t SCXI_MODULEID_READ(int16_t chassis, int16_t slot, int32_t* id) {
    return Fail;
}

int16_t SCXI_AO_WRITE(int16_t chassis, int16_t slot, int16_t chan, int16_t opCode, int16_t range,
                      double voltCurrent, int16_t value, int16_t* written) {
    return Fail;
}

} // extern "C"
