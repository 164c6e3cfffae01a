/*
 * Talks to data acquisition boards through comedilib: it opens a device, describes its analog
 * subdevices and channels, converts between stored 16-bit values, volts and raw samples, and runs
 * timed input and output. Conversions pass through a "view", a 12- or 16-bit scale that hides the
 * converter's real width. Boards::Open builds a Board, ChannelOf fills in a channel's limits on
 * first use, and Acquire and StartWaveform rely on that data. A waveform is preloaded and then fed
 * by a thread of its own, so StopWaveform has to run before the device is closed. A vanished
 * device sets the lost flag, and the next Open replaces the board.
 */
#include "comedi_board.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "daq/board_names.h"

namespace qcomedi {

namespace {

// How long a buffered acquisition may take beyond its own duration before
// it counts as failed (a board that stopped delivering data).
constexpr double kAcquireGraceSeconds = 2.0;
// How often the waveform feeder looks whether it is to stop.
constexpr int kFeederPollMs = 20;
// Larger buffers than this are refused rather than allocated.
constexpr std::uint32_t kMaxSamples = 1u << 24;

// Folds only the letters A to Z, so the result does not depend on the locale; bytes above 127 must
// match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(x) != lower(y)) {
            return false;
        }
    }
    return true;
}

// The monotonic clock is unaffected by changes to the system time, so a deadline computed from it
// stays valid.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A configured index counts only if that subdevice has the wanted type; on a mismatch there is no
// fallback to searching. A negative index means "not configured" and takes the first subdevice of
// the type.
int FindSubdevice(comedi_t* handle, int configured, int type) {
    if (configured >= 0) {
        return comedi_get_subdevice_type(handle, static_cast<unsigned>(configured)) == type
                   ? configured
                   : -1;
    }
    const int found = comedi_find_subdevice_by_type(handle, type, 0);
    return found >= 0 ? found : -1;
}

// An index of -1 marks the subdevice as absent. A subdevice that reports no channels or fails to
// give its flags is turned into an absent one here, so later code needs to test only the index.
void DescribeSubdevice(comedi_t* handle, Subdevice& sub) {
    if (sub.index < 0) {
        return;
    }
    const unsigned index = static_cast<unsigned>(sub.index);
    const int channels = comedi_get_n_channels(handle, index);
    const int flags = comedi_get_subdevice_flags(handle, index);
    if (channels <= 0 || flags < 0) {
        sub.index = -1;
        return;
    }
    sub.channels = channels;
    sub.longSamples = (flags & SDF_LSAMPL) != 0;
    // Blank entries, one per channel; ChannelOf fills each one when it is first asked for.
    sub.channelInfo.assign(static_cast<std::size_t>(channels), Channel{});
}

std::size_t SampleBytes(const Subdevice& sub) {
    return sub.longSamples ? sizeof(lsampl_t) : sizeof(sampl_t);
}

// Copies with memcpy because the byte buffer promises no alignment for the sample type.
lsampl_t DecodeSample(const unsigned char* p, bool longSamples) {
    if (longSamples) {
        lsampl_t s;
        std::memcpy(&s, p, sizeof s);
        return s;
    }
    sampl_t s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

// A command of `scanLength` channels, one scan every periodNs, in the form
// the board accepts: Comedi's generic timed command, then checked and
// adjusted by the driver until it stands. False when the board cannot.
bool PrepareCommand(comedi_t* handle, int subdevice, comedi_cmd& cmd, unsigned* chanlist,
                    unsigned scanLength, std::uint32_t periodNs, unsigned startSource,
                    unsigned stopSource, unsigned stopCount) {
    // The generic command supplies the scan and conversion timing. The start, the stop and the
    // channel list are then set here, and the driver tests the combination as a whole. cmd keeps
    // the chanlist pointer without copying the list, so the array must live until the command has
    // been issued.
    std::memset(&cmd, 0, sizeof cmd);
    if (comedi_get_cmd_generic_timed(handle, static_cast<unsigned>(subdevice), &cmd, scanLength,
                                     periodNs) < 0) {
        return false;
    }
    cmd.subdev = static_cast<unsigned>(subdevice);
    cmd.start_src = startSource;
    cmd.start_arg = 0;
    cmd.scan_end_src = TRIG_COUNT;
    cmd.scan_end_arg = scanLength;
    cmd.stop_src = stopSource;
    cmd.stop_arg = stopCount;
    cmd.chanlist = chanlist;
    cmd.chanlist_len = scanLength;
    // The stream's direction: an output command is written to.
    if (startSource == TRIG_INT) {
        cmd.flags |= CMDF_WRITE;
    }
    // The driver may round the timing to what its clock can do (status 3
    // or 4); several passes settle it. Anything else is refused.
    for (int pass = 0; pass < 3; ++pass) {
        const int status = comedi_command_test(handle, &cmd);
        if (status == 0) {
            // The test may modify the command, so success also requires that it still names the
            // caller's channel list at full length.
            return cmd.chanlist == chanlist && cmd.chanlist_len == scanLength;
        }
        // These codes mean an unsupported or conflicting trigger source, or a bad channel list,
        // which another pass would not cure. A command still being adjusted after the third pass
        // is refused as well.
        if (status < 0 || status == 1 || status == 2 || status == 5) {
            return false;
        }
    }
    return false;
}

// A device has one file for all its streams: read() takes the data of its
// read subdevice, write() feeds its write subdevice. A command on another
// subdevice first makes it the stream's subdevice.
bool UseForStream(comedi_t* handle, int subdevice, bool input) {
    const int current =
        input ? comedi_get_read_subdevice(handle) : comedi_get_write_subdevice(handle);
    if (current == subdevice) {
        return true;
    }
    const unsigned s = static_cast<unsigned>(subdevice);
    return (input ? comedi_set_read_subdevice(handle, s) : comedi_set_write_subdevice(handle, s)) >=
           0;
}

// 1 when the stream is ready, 0 when nothing came in time, -1 when it failed.
int WaitFor(int fd, short events, int timeoutMs) {
    // An interrupted poll counts as "nothing yet", which sends the caller back to check its
    // deadline. If the wanted event arrives together with a hang-up the stream is still ready, so
    // data already buffered can be read.
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n <= 0) {
        return n == 0 || errno == EINTR ? 0 : -1;
    }
    return (p.revents & events) != 0 ? 1 : -1;
}

// Keeps writing the loaded period into the output stream until told to
// stop, the requested repetitions are out, or the stream fails.
void Feed(Waveform* wave, std::size_t position, std::uint64_t remaining) {
    // Runs on the wave.feeder thread. Both position and remaining count bytes, not samples, and
    // the sample buffer must stay unchanged until the thread has been joined. StartWaveform
    // refuses an empty buffer, which keeps the modulo below valid.
    const std::size_t size = wave->samples.size();
    // Relaxed order is enough because the flag publishes no other data; the join in StopWaveform
    // does the synchronising. The poll timeout bounds how long a stop request can go unseen.
    while (!wave->stop.load(std::memory_order_relaxed) && remaining > 0) {
        pollfd p{wave->fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, kFeederPollMs);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (n == 0) {
            continue;
        }
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return;
        }
        // Writes never run past the end of the period or past the requested total. With size 8,
        // position 6 and remaining 5, the first chunk is 2 bytes; position then wraps to 0, and
        // the next chunk is the last 3 bytes.
        std::size_t chunk = size - position;
        if (chunk > remaining) {
            chunk = static_cast<std::size_t>(remaining);
        }
        const ssize_t written = ::write(wave->fd, wave->samples.data() + position, chunk);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return;
        }
        // The driver may take less than was offered, so both counters advance by what was really
        // written.
        position = (position + static_cast<std::size_t>(written)) % size;
        remaining -= static_cast<std::uint64_t>(written);
    }
}

} // namespace

// Shifts between the converter's width and the view's width. A 14-bit 16383 becomes 65532 in a
// 16-bit view, and an 18-bit 262143 becomes 65535.
std::uint32_t Channel::SampleToView(lsampl_t sample) const {
    if (bits > viewBits) {
        return sample >> (bits - viewBits);
    }
    return sample << (viewBits - bits);
}

lsampl_t Channel::ViewToSample(std::uint32_t view) const {
    // The reverse shift drops or adds low bits. The clamp matters when maxdata is not a power of
    // two less one: with maxdata 4000 the width is 12 bits, and a view of 4095 has to come down to
    // 4000.
    const lsampl_t sample = bits > viewBits ? view << (bits - viewBits) : view >> (viewBits - bits);
    return sample > maxdata ? maxdata : sample;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// overwrite it.
void NoteFailure(Board& board) {
    if (errno == ENODEV) {
        board.lost = true;
    }
}

// The setting is remembered for the whole subdevice and not per channel, so it is applied again
// only when the range differs from the last one used. Without a parsed calibration this does
// nothing.
void CalibrateInput(Board& board, int chan, int range) {
    Subdevice& ai = board.ai;
    if (board.calibration == nullptr || ai.calibratedRange == range || range < 0) {
        return;
    }
    // Recorded before the attempt, so a range without a setting is not looked up again on each
    // reading.
    ai.calibratedRange = range;
    const auto r = static_cast<std::size_t>(range);
    if (r < ai.rangesWithoutSetting.size() && ai.rangesWithoutSetting[r]) {
        return;
    }
    if (comedi_apply_parsed_calibration(board.handle, static_cast<unsigned>(ai.index),
                                        static_cast<unsigned>(chan), static_cast<unsigned>(range),
                                        board.setup.reference, board.calibration) < 0) {
        // comedilib answers the same for a range without a setting and for
        // a failed write of the calibration converters; either way this
        // range is used as it is, and asked about no more.
        if (ai.rangesWithoutSetting.size() <= r) {
            ai.rangesWithoutSetting.resize(r + 1, false);
        }
        ai.rangesWithoutSetting[r] = true;
    }
}

// Unlike the input side, the range is remembered per channel, so each output channel gets its own
// setting.
void CalibrateOutput(Board& board, Channel& channel, int chan, int range) {
    if (board.calibration == nullptr || channel.calibratedRange == range) {
        return;
    }
    // An output channel keeps its range, so it is set up once; without a
    // setting it is used as it is.
    channel.calibratedRange = range;
    comedi_apply_parsed_calibration(board.handle, static_cast<unsigned>(board.ao.index),
                                    static_cast<unsigned>(chan), static_cast<unsigned>(range),
                                    AREF_GROUND, board.calibration);
}

namespace {

// Closes the board's device file and frees its parsed calibration.
void CloseBoard(Board& board) {
    // The waveform feeder writes to this device's descriptor, so StopWaveform has to come first,
    // as it does in Reset and Open. Clearing the pointers makes a second call harmless.
    if (board.calibration != nullptr) {
        comedi_cleanup_calibration(board.calibration);
        board.calibration = nullptr;
    }
    if (board.handle != nullptr) {
        comedi_close(board.handle);
        board.handle = nullptr;
    }
}

} // namespace

// Counterpart of DecodeSample: p needs room for SampleBytes bytes, and a short sample keeps only
// the low 16 bits.
void EncodeSample(unsigned char* p, lsampl_t sample, bool longSamples) {
    if (longSamples) {
        std::memcpy(p, &sample, sizeof sample);
    } else {
        const sampl_t s = static_cast<sampl_t>(sample);
        std::memcpy(p, &s, sizeof s);
    }
}

std::uint32_t TypeCodeForName(const char* name) {
    if (name == nullptr) {
        return kUnknownBoardType;
    }
    for (const quorbit::daq::NamedBoard& board : quorbit::daq::kBoardNames) {
        // Entries coded kNotNiDaqDevice are skipped even when their name matches, so such a board
        // ends up as unknown.
        if (board.code != quorbit::daq::kNotNiDaqDevice && SameNameIgnoringCase(board.name, name)) {
            return static_cast<std::uint32_t>(board.code);
        }
    }
    return kUnknownBoardType;
}

// Finds the range whose span is closest to the base range's span divided by the gain. With a base
// of -10 to 10 V and gain 10 the wanted span is 2 V, which -1 to 1 V meets exactly. Returns -1 if
// nothing suits.
int RangeForGain(const Channel& channel, int baseRange, std::int16_t gain) {
    // Gain -1 stands for one half, which asks for twice the base span. Zero and the other negative
    // gains fail the next test.
    const double factor = gain == -1 ? 0.5 : static_cast<double>(gain);
    if (!(factor > 0.0) || channel.ranges.empty()) {
        return -1;
    }
    // A base index outside the list falls back to range 0.
    int base = baseRange >= 0 && static_cast<std::size_t>(baseRange) < channel.ranges.size()
                   ? baseRange
                   : 0;
    if (!channel.ranges[static_cast<std::size_t>(base)].usable) {
        return -1;
    }
    const Range& b = channel.ranges[static_cast<std::size_t>(base)];
    const double wanted = (b.max - b.min) / factor;
    int best = -1;
    double bestDistance = 0;
    double bestSpan = 0;
    for (std::size_t i = 0; i < channel.ranges.size(); ++i) {
        const Range& r = channel.ranges[i];
        const double span = r.max - r.min;
        // A gain never switches between bipolar and unipolar, since that would change how stored
        // values are read.
        if (!r.usable || r.Bipolar() != b.Bipolar() || !(span > 0.0)) {
            continue;
        }
        // The logarithm compares ratios, so half and double the wanted span are equally far off.
        // For a wanted 2 V, spans of 1 V and 4 V tie, and the larger one wins because it clips
        // less. The tolerance keeps rounding errors from deciding a tie.
        const double distance = std::fabs(std::log(span / wanted));
        if (best < 0 || distance < bestDistance - 1e-12 ||
            (std::fabs(distance - bestDistance) <= 1e-12 && span > bestSpan)) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestSpan = span;
        }
    }
    return best;
}

int OutputRangeOf(const Board& board, const Channel& channel) {
    // A negative setting turns into a huge unsigned number, fails the bound and selects range 0,
    // just like an index that is too large.
    const std::size_t range = static_cast<std::size_t>(board.setup.aoRange);
    return range < channel.ranges.size() ? static_cast<int>(range) : 0;
}

int CachedRangeForGain(Channel& channel, int baseRange, std::int16_t gain) {
    // Only the gain is compared, so baseRange has to stay the same for a given channel. A failed
    // search leaves -1 and is repeated on the next call.
    if (channel.lastRange < 0 || channel.lastGain != gain) {
        channel.lastRange = RangeForGain(channel, baseRange, gain);
        channel.lastGain = gain;
    }
    return channel.lastRange;
}

bool ValueToView(const Channel& channel, const Range& range, std::int16_t value,
                 std::uint32_t& view) {
    // Bipolar values are signed around the middle of the view: with a middle of 2048, -2048 maps
    // to 0 and 2047 to 4095. Unipolar values are the same 16 bits read as unsigned, so -1 means
    // 65535. Values outside the view are refused, not clamped.
    std::int64_t v = range.Bipolar() ? static_cast<std::int64_t>(value) + channel.ViewMid()
                                     : static_cast<std::int64_t>(static_cast<std::uint16_t>(value));
    if (v < 0 || v > static_cast<std::int64_t>(channel.ViewMax())) {
        return false;
    }
    view = static_cast<std::uint32_t>(v);
    return true;
}

std::int16_t ViewToValue(const Channel& channel, const Range& range, std::uint32_t view) {
    // Clamps where ValueToView refuses, so a conversion always yields a value. In a unipolar range
    // a view above 32767 comes out negative, and its bits have to be read as unsigned.
    if (view > channel.ViewMax()) {
        view = channel.ViewMax();
    }
    if (range.Bipolar()) {
        return static_cast<std::int16_t>(static_cast<std::int32_t>(view) -
                                         static_cast<std::int32_t>(channel.ViewMid()));
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(view));
}

// View 0 is the range's minimum and ViewMax its maximum. The view is a double, so fractional
// positions convert too.
double ViewToVolts(const Channel& channel, const Range& range, double view) {
    return range.min + (range.max - range.min) * view / channel.ViewMax();
}

bool VoltsToView(const Channel& channel, const Range& range, double volts, std::uint32_t& view) {
    // Written as a negated test so that NaN is refused along with voltages outside the range.
    if (!(volts >= range.min && volts <= range.max) || !(range.max > range.min)) {
        return false;
    }
    // Rounds to the nearest step: 5 V in a -10 to 10 V range with ViewMax 4095 gives 3071.25,
    // hence 3071.
    const double exact = (volts - range.min) / (range.max - range.min) * channel.ViewMax();
    double rounded = std::floor(exact + 0.5);
    if (rounded > channel.ViewMax()) {
        rounded = channel.ViewMax();
    }
    view = static_cast<std::uint32_t>(rounded);
    return true;
}

Boards::~Boards() {
    Reset();
}

// Stops each waveform before closing its device, then forgets the configuration so that the next
// Open reads it afresh. Board pointers handed out earlier are invalid afterwards.
void Boards::Reset() {
    for (std::unique_ptr<Board>& board : boards_) {
        if (board) {
            StopWaveform(*board);
            CloseBoard(*board);
            board.reset();
        }
    }
    configRead_ = false;
    config_.clear();
}

// Device numbers start at 1. Returns the board already open, or opens it on first use; the slot
// keeps ownership, and null means the device is not configured or cannot be opened.
Board* Boards::Open(int device) {
    if (device < 1 || device > kMaxDevices) {
        return nullptr;
    }
    std::unique_ptr<Board>& slot = boards_[device - 1];
    // A lost board is torn down completely and opened again below, so earlier Board and Channel
    // pointers to it die here.
    if (slot && slot->lost) {
        StopWaveform(*slot);
        CloseBoard(*slot);
        slot.reset();
    }
    if (slot) {
        return slot.get();
    }
    if (!configRead_) {
        config_ = LoadConfigText();
        configRead_ = true;
    }
    DeviceSetup setup = ReadDeviceSetup(config_, device);
    if (setup.file.empty()) {
        return nullptr;
    }
    comedi_t* handle = comedi_open(setup.file.c_str());
    if (handle == nullptr) {
        return nullptr; // tried again on the next call: the board may come back
    }
    auto board = std::make_unique<Board>();
    board->handle = handle;
    board->setup = std::move(setup);
    // A type given in the configuration takes precedence over the one looked up from the driver's
    // board name.
    board->typeCode = board->setup.type >= 0 ? static_cast<std::uint32_t>(board->setup.type)
                                             : TypeCodeForName(comedi_get_board_name(handle));
    board->ai.index = FindSubdevice(handle, board->setup.aiSubdevice, COMEDI_SUBD_AI);
    board->ao.index = FindSubdevice(handle, board->setup.aoSubdevice, COMEDI_SUBD_AO);
    DescribeSubdevice(handle, board->ai);
    DescribeSubdevice(handle, board->ao);
    // The calibration file is parsed once for the open board (comedilib
    // would parse it again at every range change).
    if (char* path = comedi_get_default_calibration_path(handle)) {
        // The path was allocated by comedilib and is freed here. If parsing fails the calibration
        // stays null, and the Calibrate functions then do nothing.
        board->calibration = comedi_parse_calibration_file(path);
        std::free(path);
    }
    slot = std::move(board);
    return slot.get();
}

// Asks the driver about a channel once and keeps the answer. The entry is marked known only after
// every query has succeeded, so a failure leaves it blank and the next call tries again.
Channel* Boards::ChannelOf(Board& board, Subdevice& sub, int chan) {
    if (sub.index < 0 || chan < 0 || chan >= sub.channels ||
        static_cast<std::size_t>(chan) >= sub.channelInfo.size()) {
        return nullptr;
    }
    Channel& c = sub.channelInfo[static_cast<std::size_t>(chan)];
    if (c.known) {
        return &c;
    }
    const unsigned index = static_cast<unsigned>(sub.index);
    const unsigned channel = static_cast<unsigned>(chan);
    const lsampl_t maxdata = comedi_get_maxdata(board.handle, index, channel);
    const int n = comedi_get_n_ranges(board.handle, index, channel);
    if (maxdata == 0 || n <= 0) {
        return nullptr;
    }
    std::vector<Range> ranges(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const comedi_range* r =
            comedi_get_range(board.handle, index, channel, static_cast<unsigned>(i));
        if (r == nullptr) {
            return nullptr;
        }
        Range& range = ranges[static_cast<std::size_t>(i)];
        range.min = r->min;
        range.max = r->max;
        // Ranges that depend on an external reference have no fixed voltages. They are marked
        // unusable but stay in the list, so that an index here remains Comedi's own range number.
        range.usable = (r->unit & RF_EXTERNAL) == 0 && std::isfinite(r->min) &&
                       std::isfinite(r->max) && r->max > r->min;
    }
    c.maxdata = maxdata;
    // A maxdata of 4095 gives 12 bits and 16383 gives 14. Widths up to 12 bits use the 12-bit
    // view, wider ones the 16-bit view.
    c.bits = std::bit_width(maxdata);
    c.viewBits = c.bits <= 12 ? 12 : 16;
    c.ranges = std::move(ranges);
    c.known = true;
    return &c;
}

// Takes count samples from one channel and blocks until they are in or the deadline passes. chan
// and range index the vectors unchecked, so the channel must already have been filled in by
// ChannelOf and the range be valid. values needs room for count entries and is written only on
// success.
int Acquire(Board& board, int chan, int range, std::int16_t* values, std::uint32_t count,
            double rate) {
    Subdevice& ai = board.ai;
    if (count == 0 || count > kMaxSamples || !(rate > 0.0) || !std::isfinite(rate)) {
        return -1;
    }
    // The period is in whole nanoseconds and must fit 32 bits: a rate of 48000 becomes 20833 ns,
    // and the slowest possible scan takes about 4.29 s.
    const double period = std::round(1e9 / rate);
    if (!(period >= 1.0) || period > std::numeric_limits<std::uint32_t>::max()) {
        return -1;
    }
    const Channel& channel = ai.channelInfo[static_cast<std::size_t>(chan)];
    const Range& r = channel.ranges[static_cast<std::size_t>(range)];
    // Calibrates before the command starts, so that the first sample is already taken with this
    // range's setting.
    CalibrateInput(board, chan, range);
    unsigned chanlist[1] = {CR_PACK(chan, range, board.setup.reference)};
    comedi_cmd cmd;
    if (!UseForStream(board.handle, ai.index, true) ||
        !PrepareCommand(board.handle, ai.index, cmd, chanlist, 1,
                        static_cast<std::uint32_t>(period), TRIG_NOW, TRIG_COUNT, count)) {
        return -1;
    }
    if (comedi_command(board.handle, &cmd) < 0) {
        NoteFailure(board);
        return -1;
    }
    const unsigned index = static_cast<unsigned>(ai.index);
    const int fd = comedi_fileno(board.handle);
    const std::size_t width = SampleBytes(ai);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * width);
    std::size_t got = 0;
    // The acquisition takes count scans of the (possibly adjusted) period.
    const double seconds = static_cast<double>(count) * cmd.scan_begin_arg * 1e-9;
    // Uses the period the driver settled on, not the requested one. A thousand samples at 1 ms get
    // 1 s plus the grace time.
    const double deadline = Now() + seconds + kAcquireGraceSeconds;
    bool ok = fd >= 0;
    while (ok && got < bytes.size()) {
        // Waits in slices of at most a second, so a long acquisition
        // never needs a timeout beyond what poll takes.
        const double left = deadline - Now();
        if (left <= 0) {
            ok = false;
            break;
        }
        // The added millisecond keeps a short remainder from truncating to a zero timeout, which
        // would spin: 0.0004 s left waits 1 ms.
        const int ready =
            WaitFor(fd, POLLIN, left >= 1.0 ? 1000 : static_cast<int>(left * 1000) + 1);
        if (ready < 0) {
            ok = false;
            break;
        }
        if (ready == 0) {
            continue;
        }
        // A read may end in the middle of a sample. Counting bytes lets the next read complete it,
        // and decoding waits until the buffer is full.
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // StartWaveform leaves the shared descriptor non-blocking, so a read can come back
        // empty-handed; that only means polling again.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (n <= 0) {
            // An error, or the end of the data before all samples came.
            if (n < 0) {
                NoteFailure(board);
            }
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Comedi keeps the subdevice busy until its stream has been read to the
    // end or the command is cancelled; cancelling frees it at once for the
    // single readings that follow. Once the samples are in, a failure to
    // cancel does not spoil them.
    comedi_cancel(board.handle, index);
    if (!ok) {
        return -1;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const lsampl_t sample = DecodeSample(bytes.data() + i * width, ai.longSamples);
        values[i] = ViewToValue(channel, r, channel.SampleToView(sample));
    }
    return 0;
}

// Groups are numbered from 1. The group's samples must be loaded, with its period and channels
// set, and no other waveform may be running. The channels are indexed unchecked, so they must be
// valid and known.
int StartWaveform(Board& board, int group) {
    Waveform& wave = board.wave;
    Subdevice& ao = board.ao;
    const WaveGroup& g = wave.groups[group - 1];
    if (wave.runningGroup != 0 || wave.loadedGroup != group || g.periodNs == 0 ||
        g.channels.empty() || wave.samples.empty()) {
        return -1;
    }
    const std::size_t width = SampleBytes(ao);
    // A scan holds one sample for each channel: 4000 bytes of 2-byte samples for two channels make
    // 1000 scans.
    const std::size_t scans = wave.samples.size() / (width * g.channels.size());
    std::vector<unsigned> chanlist;
    for (int chan : g.channels) {
        Channel& channel = ao.channelInfo[static_cast<std::size_t>(chan)];
        const int range = OutputRangeOf(board, channel);
        CalibrateOutput(board, channel, chan, range);
        chanlist.push_back(CR_PACK(chan, range, AREF_GROUND));
    }
    // Zero iterations means endless output; the product is then 0 and goes unused, because the
    // stop source is TRIG_NONE. A finite total must fit the command's unsigned count: 1000 scans
    // repeated 5 million times are refused.
    const std::uint64_t totalScans = static_cast<std::uint64_t>(scans) * wave.iterations;
    if (totalScans > std::numeric_limits<unsigned>::max()) {
        return -1;
    }
    comedi_cmd cmd;
    if (!UseForStream(board.handle, ao.index, false) ||
        !PrepareCommand(board.handle, ao.index, cmd, chanlist.data(),
                        static_cast<unsigned>(chanlist.size()), g.periodNs, TRIG_INT,
                        wave.iterations == 0 ? TRIG_NONE : TRIG_COUNT,
                        static_cast<unsigned>(totalScans))) {
        return -1;
    }
    const unsigned index = static_cast<unsigned>(ao.index);
    if (comedi_command(board.handle, &cmd) < 0) {
        NoteFailure(board);
        return -1;
    }
    const int fd = comedi_fileno(board.handle);
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    // Without O_NONBLOCK the preload below could block on a full buffer, with the output not yet
    // triggered to drain it.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        comedi_cancel(board.handle, index);
        return -1;
    }
    // The output starts from a filled buffer: as much of the period as the
    // buffer takes now, the rest from the feeder.
    const std::size_t size = wave.samples.size();
    // From here on amounts are in bytes, as Feed expects. Endless output uses the largest 64-bit
    // number as its total.
    const std::uint64_t total = wave.iterations == 0
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(size) * wave.iterations;
    std::size_t preloaded = 0;
    while (preloaded < size) {
        const ssize_t n = ::write(fd, wave.samples.data() + preloaded, size - preloaded);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        preloaded += static_cast<std::size_t>(n);
    }
    // With TRIG_INT the command is only armed; this trigger starts the output, so it must come
    // after the preload.
    if (preloaded == 0 || comedi_internal_trigger(board.handle, index, 0) < 0) {
        comedi_cancel(board.handle, index);
        return -1;
    }
    wave.fd = fd;
    wave.stop.store(false);
    wave.runningGroup = group;
    // Starts last, once the fields the thread reads are set. With a 4000-byte period, three
    // iterations and a full preload, Feed begins at position 0 with 8000 bytes to go.
    wave.feeder = std::thread(Feed, &wave, preloaded % size, total - preloaded);
    return 0;
}

// Needed even after a finite waveform has run out: the feeder ends by itself, but runningGroup
// stays set and blocks the next start until this is called. Without a running group it succeeds at
// once.
int Boards::StopWaveform(Board& board) {
    Waveform& wave = board.wave;
    if (wave.runningGroup == 0) {
        return 0;
    }
    wave.stop.store(true);
    if (wave.feeder.joinable()) {
        // Joining before the cancel ensures that no write reaches the stream once it is being shut
        // down, and that the samples may be changed again.
        wave.feeder.join();
    }
    wave.runningGroup = 0;
    wave.fd = -1;
    // The waveform counts as stopped even if the cancel fails; the result only reports the
    // failure.
    return comedi_cancel(board.handle, static_cast<unsigned>(board.ao.index)) < 0 ? -1 : 0;
}

} // namespace qcomedi
