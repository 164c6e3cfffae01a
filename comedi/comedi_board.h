// The Comedi side of the driver: the boards behind the driver's device
// numbers, their analog input and output subdevices and ranges, and the
// conversions between the driver's signed 16-bit values and Comedi samples.
//
// The driver's values. A converter of up to 12 bits is seen as a 12-bit
// one, a wider one as a 16-bit one (its samples shifted to that width). On
// a bipolar range (one whose lower end is below 0 V) the value is the
// sample minus the middle code, 2048 or 32768, so it is signed around the
// board's middle; on a unipolar range it is the sample itself (a 16-bit one
// passed as its bit pattern). Volts follow the range linearly, exactly as
// Comedi defines it: the lowest sample is the range's minimum, the highest
// its maximum.
//
// Gains. Gain 1 is the input range named by AiRange (default range 0);
// gain g asks for a span g times narrower and gets the range of the same
// polarity whose span is nearest to that (nearest by ratio, the wider one
// on a tie). Gain -1 stands for 0.5.
#pragma once

#include <comedilib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comedi_config.h"

namespace qcomedi {

// What a board answers as its type code when its Comedi name is not one
// the program knows, unless the configuration file gives a Type.
inline constexpr std::uint32_t kUnknownBoardType = 65000;

struct Range {
    double min = 0;
    double max = 0;
    bool usable = false; // a fixed range in volts (not an external reference)
    bool Bipolar() const { return min < 0.0; }
};

struct Channel {
    bool known = false;
    lsampl_t maxdata = 0;
    int bits = 0;     // the converter's width
    int viewBits = 0; // 12 or 16: the width the driver's values have
    std::vector<Range> ranges;
    // The range of the gain asked for last: a measurement asks for the same
    // gain of a channel at every reading.
    std::int16_t lastGain = 0;
    int lastRange = -1;
    // The range this output channel was last calibrated for (or found
    // without a setting in the calibration file).
    int calibratedRange = -1;

    std::uint32_t ViewMax() const { return (1u << viewBits) - 1u; }
    std::uint32_t ViewMid() const { return 1u << (viewBits - 1); }
    std::uint32_t SampleToView(lsampl_t sample) const;
    lsampl_t ViewToSample(std::uint32_t view) const;
};

struct Subdevice {
    int index = -1; // -1: the board has none
    int channels = 0;
    bool longSamples = false; // 32-bit samples in the data stream
    std::vector<Channel> channelInfo;
    // Calibration from comedi_calibrate's file: the input range set up last
    // (a multiplexed input has one calibration per range for all channels),
    // and the ranges the file has no setting for, which are used as they are.
    int calibratedRange = -1;
    std::vector<bool> rangesWithoutSetting;
};

// One group of the waveform generator: the channels it drives and its clock.
struct WaveGroup {
    std::vector<int> channels;
    std::uint32_t periodNs = 0; // 0: no clock set
};

struct Waveform {
    WaveGroup groups[2];
    int loadedGroup = 0;                // 1 or 2 once a buffer is loaded
    std::vector<unsigned char> samples; // the loaded period, in the stream's sample format
    std::uint32_t iterations = 0;       // 0: repeat until stopped
    int runningGroup = 0;
    int fd = -1;
    std::thread feeder;
    std::atomic<bool> stop{false};
};

struct Board {
    DeviceSetup setup;
    comedi_t* handle = nullptr;
    std::uint32_t typeCode = 0;
    Subdevice ai, ao;
    Waveform wave;
    // comedi_calibrate's file for the board, parsed when the board is
    // opened; null when it has none.
    comedi_calibration_t* calibration = nullptr;
    // The board went away (a call failed with ENODEV): the next call closes
    // it and opens the device file anew, so a board that comes back (a USB
    // board plugged in again) is taken up again.
    bool lost = false;
};

// Marks the board lost when the comedilib call that just failed says the
// device is gone.
void NoteFailure(Board& board);

// The driver's state: the sixteen device slots, opened on first use and
// kept open; the configuration file is read once, when first needed.
class Boards {
public:
    Boards() = default;
    ~Boards();
    Boards(const Boards&) = delete;
    Boards& operator=(const Boards&) = delete;

    // Stops all output, closes every board and forgets the configuration.
    void Reset();

    // The board of driver device n, opened if need be; null when there is none.
    Board* Open(int device);

    // The channel of a subdevice with its width and ranges (asked from
    // Comedi once); null when the channel does not exist or cannot be asked.
    Channel* ChannelOf(Board& board, Subdevice& sub, int chan);

    // Stops the waveform output of a board, if it plays.
    static int StopWaveform(Board& board);

private:
    bool configRead_ = false;
    std::string config_;
    std::unique_ptr<Board> boards_[kMaxDevices];
};

// The board type code for a Comedi board name: the program's code of the
// board of that name (compared without regard to case), else
// kUnknownBoardType.
std::uint32_t TypeCodeForName(const char* name);

// The range index for gain g of an input channel (gain -1 meaning 0.5);
// -1 when the gain is not one or the channel has no usable range.
int RangeForGain(const Channel& channel, int baseRange, std::int16_t gain);
// The same, remembered for the channel's last gain.
int CachedRangeForGain(Channel& channel, int baseRange, std::int16_t gain);

// The range of an output channel: AoRange, or range 0 when the channel has
// fewer ranges.
int OutputRangeOf(const Board& board, const Channel& channel);

// Conversions of a channel on one range.
bool ValueToView(const Channel& channel, const Range& range, std::int16_t value,
                 std::uint32_t& view);
std::int16_t ViewToValue(const Channel& channel, const Range& range, std::uint32_t view);
double ViewToVolts(const Channel& channel, const Range& range, double view);
// False when the voltage lies outside the range.
bool VoltsToView(const Channel& channel, const Range& range, double volts, std::uint32_t& view);

// Applies the calibration comedi_calibrate saved for the board, when it
// has one, before an input channel is used on a range (again only when the
// range changes) or an output channel first writes. A range the file has
// no setting for, like a board without a file, is used as it is; the other
// ranges are calibrated all the same.
void CalibrateInput(Board& board, int chan, int range);
void CalibrateOutput(Board& board, Channel& channel, int chan, int range);

// A sample in the data stream's format: 16 bits, or 32 for a subdevice
// with long samples.
void EncodeSample(unsigned char* p, lsampl_t sample, bool longSamples);

// Buffered input of `count` samples of one channel at `rate` per second
// into `values` (driver values); 0, or -1 on any failure.
int Acquire(Board& board, int chan, int range, std::int16_t* values, std::uint32_t count,
            double rate);

// Starts the loaded buffer of a group as a continuous output command; 0 or -1.
int StartWaveform(Board& board, int group);

} // namespace qcomedi
