// Which instruments stand behind each driver device number, read from
// quorbit-scpi.ini beside the program (a private profile file like the
// program's own settings; the environment variable QUORBIT_SCPI_INI names
// another file). One section per driver device; in it one group of keys per
// channel, named by the channel: DacN for the current sources (the board's
// DAC channels, from 0), AdcN for the voltmeters and thermometers (its ADC
// channels). The channels of a device are counted from 0 up to the first
// one not given.
//
//   [Device1]
//   Dac0=TCPIP0::10.0.0.5::1394::SOCKET   ; a Keithley 6221 on the LAN
//   Dac0.FullScale=1e-3                   ; amperes the program's 10 V stand for
//   Dac0.Compliance=5                     ; volts
//   Adc0=ASRL/dev/ttyUSB0::INSTR          ; its 2182A through a USB-serial adapter
//   Adc0.Baud=19200
//   Adc0.Range=0.01                       ; volts the program's 10 V stand for at gain 1
//   Adc0.Nplc=1
//   Adc1=TCPIP0::10.0.0.7::7777::SOCKET   ; a Lakeshore 336 input A
//   Adc1.Input=A
//   Adc1.Range=10000                      ; ohms (or volts) the program's 10 V stand for
//
// Keys of every channel (prefix DacN. or AdcN.): Model (otherwise from the
// instrument's *IDN?), Timeout (ms), Reset (yes: *RST when the connection
// opens), Baud, DataBits, Parity (none, odd, even, mark, space), StopBits,
// Flow (none, xonxoff, rtscts, dtrdsr), Terminator (of replies: lf, cr,
// crlf) and WriteTerminator. Sources: FullScale, Compliance, SourceRange
// (amperes; default FullScale), OutputOn (switch the output on at the first
// write; default yes). Voltmeters: Range, Nplc, Filter (on/off), Autozero
// (on/off), Channel (1 or 2 of a 2182A). Thermometers: Input, Range, Kelvin
// (yes: the controller's Kelvin reading instead of the sensor's). Device
// key Type: the board type code the device answers (default 65100).
//
// Channels that name the same resource share one connection to it: a 2400
// that sources the current and measures the voltage is Dac0 and Adc0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qscpi {

inline constexpr std::string_view kConfigFileName = "quorbit-scpi.ini";
inline constexpr const char* kConfigEnvironment = "QUORBIT_SCPI_INI";
inline constexpr int kMaxDevices = 16;
// Channels of one kind on one device.
inline constexpr int kMaxChannels = 16;
// The board type code of a device of instruments, unless Type gives another.
inline constexpr std::uint32_t kScpiBoardType = 65100;

enum class LinkKind { None, Tcp, Serial, Usbtmc };

// A VISA-style resource name taken apart:
//   TCPIP[n]::host::port::SOCKET       a raw socket
//   ASRL/dev/ttyUSB0::INSTR, ASRLn::INSTR (/dev/ttyS(n-1)), or a /dev/tty* path
//   USB[n]::vendor::product[::serial]::INSTR, or a /dev/usbtmcN path
struct Resource {
    LinkKind kind = LinkKind::None;
    std::string host; // TCP
    int port = 0;
    std::string path; // serial device or usbtmc file
    int vendor = -1, product = -1;
    std::string serial; // USB serial number; empty: any
};

// False (and kind None) when the text is no resource name we can reach.
bool ParseResource(std::string_view text, Resource& resource);

enum class Parity { None, Odd, Even, Mark, Space };
enum class Flow { None, XonXoff, RtsCts, DtrDsr };

struct SerialSetup {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    Flow flow = Flow::None;
};

enum class Role { Source, Voltmeter, Thermometer };

struct ChannelSetup {
    std::string resourceName; // as written, for the report
    Resource resource;
    std::string model; // empty: from *IDN?
    int timeoutMs = 2000;
    bool reset = false;
    SerialSetup serial;
    std::string readTerminator = "\n";
    std::string writeTerminator = "\n";
    // Current sources.
    double fullScale = 1e-3; // amperes at 10 V
    double compliance = 0;   // volts; 0: as the instrument is
    double sourceRange = 0;  // amperes; 0: FullScale
    bool outputOn = true;
    // Voltmeters and thermometers: what 10 V of the channel stand for at
    // gain 1 (volts, ohms or kelvin); 0: the model's default.
    double range = 0;
    double nplc = 0; // 0: as the instrument is
    int filter = -1; // -1 as it is, 0 off, 1 on
    int autozero = -1;
    int senseChannel = 1; // 2182A
    std::string input;    // thermometer input; empty: A (or 1)
    bool kelvin = false;
};

struct DeviceSetup {
    std::uint32_t type = kScpiBoardType;
    std::vector<ChannelSetup> dacs;
    std::vector<ChannelSetup> adcs;
    bool Present() const { return !dacs.empty() || !adcs.empty(); }
};

// The setup of device n (1-16) from an INI text.
DeviceSetup ReadDeviceSetup(std::string_view text, int device);

// Two names alike without regard to the case of their ASCII letters.
bool SameText(std::string_view a, std::string_view b);

// A number as a configuration value writes one ("1e-3", "0.5"); false when
// the value is no finite number.
bool ParseConfigNumber(std::string_view value, double& number);

// The configuration text (empty when there is no file).
std::string LoadConfigText();

} // namespace qscpi
