// The instruments behind the driver's devices and how each one plays its
// channel.
//
// A current source is a 16-bit DAC of -10 V to +10 V: the value v (-32768
// to 32767) stands for v x 10 V / 32768 and sets the source to that voltage
// times FullScale / 10 V, in amperes.
//
// A voltmeter is a 16-bit ADC whose -10 V to +10 V stand for -Range to
// +Range of the instrument at gain 1; gain g (-1 meaning 0.5) narrows that
// to Range / g and sets the instrument to its smallest range that holds it.
// A thermometer input reads the controller's sensor reading (ohms or volts,
// or kelvin when asked) in the same way. A reading beyond the channel's
// span gives the end value, and the call fails.
//
// Every instrument is set up for its role when its connection opens:
// *CLS (and *RST when asked), the commands of its role, then its error
// queue (*ESR? for the Lakeshores) must be empty. A failure of the wire or
// a reply that cannot be trusted closes the connection; the next call opens
// it again. One driver call waits at most the instrument's Timeout (a
// buffered acquisition also the integration time of its readings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scpi_config.h"
#include "scpi_link.h"
#include "scpi_models.h"

namespace qscpi {

struct Instrument {
    ChannelSetup setup;
    bool source = false; // a DAC channel
    std::shared_ptr<Connection> connection;
    const Model* model = nullptr; // known once configured (or from Model=)
    unsigned configured = 0;      // the connection generation it was set up on
    bool outputSwitched = false;  // the library switched its output on
    // The span of the last gain asked for (volts, ohms or kelvin at 10 V).
    std::int16_t lastGain = 0;
    double span = 0;
    double rangeSet = 0;   // the instrument range last set; 0 none yet
    std::size_t count = 1; // the instrument's reading count
    std::string error;     // why the last call failed
};

struct Device {
    DeviceSetup setup;
    std::vector<Instrument> dacs, adcs;
};

// The driver's state: the configuration read once, the devices made on
// first use, one connection per resource.
class Bench {
public:
    // Closes every connection (outputs stay as they are) and forgets the
    // configuration.
    void Reset();

    Device* Open(int device);
    Instrument* Dac(int device, int chan);
    Instrument* Adc(int device, int chan);

    // 0 or -1, as the driver functions answer.
    int Write(Instrument& in, std::int16_t value);
    int Read(Instrument& in, std::int16_t gain, std::int16_t& reading);
    int Acquire(Instrument& in, std::int16_t gain, std::int16_t* buffer, std::uint32_t count);

    // One line per instrument of every device: its channel, role, resource
    // and *IDN? answer (or why it does not answer). allAnswer is false when
    // one does not.
    std::string Report(bool& allAnswer);

private:
    std::shared_ptr<Connection> ConnectionFor(const ChannelSetup& setup);
    bool Prepare(Instrument& in, Clock::time_point deadline);
    // Asks the error queue (after the command, when one is given, in the same
    // message) until it is empty; false when it held an error.
    bool CheckErrors(Instrument& in, Clock::time_point deadline, std::string_view command);
    bool SetSpan(Instrument& in, std::int16_t gain, Clock::time_point deadline);
    bool SetCount(Instrument& in, std::size_t count, Clock::time_point deadline);
    int ReadBy(Instrument& in, std::int16_t gain, std::int16_t& reading,
               Clock::time_point deadline);
    int Fail(Instrument& in);

    bool configRead_ = false;
    std::string config_;
    std::unique_ptr<Device> devices_[kMaxDevices];
    std::vector<std::pair<std::string, std::shared_ptr<Connection>>> connections_;
};

// The reading of a measured value on a span: value / span x 32768, rounded;
// false (and the end value) beyond it.
bool ReadingOf(double value, double span, std::int16_t& reading);

} // namespace qscpi
