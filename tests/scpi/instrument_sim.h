// Simulated instruments for the SCPI driver's tests: each one a server on
// the loopback address (an ephemeral port) or behind a pseudo-terminal,
// speaking its model's command subset as the makers' manuals give it (long
// and short forms, any case, optional nodes, an error queue or the event
// status register, *IDN?), with a junction behind them all: the bias
// source's current flows through it, the voltmeters read its voltage, the
// coil source's current sets its field, and the temperature controller
// reads its thermometer. Faults can be injected: late replies, garbage, a
// connection closed after some replies, an error for a level command.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qscpi::sim {

// The sample: an ohmic resistor, or a hysteretic tunnel junction whose
// critical current follows the Fraunhofer pattern of the coil current.
struct Junction {
    bool hysteretic = false;
    double resistance = 100.0;     // ohms, of the resistor or the normal branch
    double criticalCurrent = 4e-4; // amperes at zero field
    double retrapCurrent = 1e-4;
    double fluxQuantumCoil = 2e-3; // coil amperes of one flux quantum
    double sensorReading = 1234.5; // ohms, as SRDG? reads it
    double kelvin = 4.2;

    std::mutex mutex;
    double bias = 0; // amperes through the sample
    double coil = 0; // amperes in the field coil
    bool resistive = false;

    // The critical current at the present field.
    double Critical() const;
    // The voltage across the sample now (moves the junction's state).
    double Voltage();
};

enum class Wire { Tcp, Pty };
// What the current of a source drives.
enum class Drives { Bias, Coil };

struct Faults {
    std::atomic<int> delayMs{0};     // every reply this late
    std::atomic<int> garbage{0};     // the next n replies are garbage
    std::atomic<int> closeAfter{-1}; // the connection closes after n more replies
    std::atomic<int> levelErrors{0}; // the next n level commands push -222
    std::atomic<int> extraBytes{0};  // the next n replies have a second line
};

class Instrument {
public:
    Instrument(std::string model, Junction& junction, Wire wire = Wire::Tcp,
               Drives drives = Drives::Bias);
    ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // The resource name a configuration file gives for it.
    std::string Resource() const;
    std::string Idn() const;

    Faults faults;
    std::atomic<bool> outputOn{false};
    std::atomic<int> connections{0};

    // Every program message unit received, as sent.
    std::vector<std::string> Log();
    double SenseRange();
    std::size_t Count();

private:
    struct Reply {
        std::string text;
        bool any = false;
    };
    void Run();
    void HandleLine(const std::string& line, std::string& out);
    void HandleUnit(std::string unit, Reply& reply);
    void PushError(int code, const std::string& message);
    std::string ReadingsText(std::size_t n);

    std::string model_;
    Junction& junction_;
    Wire wire_;
    Drives drives_;
    int listenFd_ = -1, ptyFd_ = -1, stopFd_[2] = {-1, -1};
    int port_ = 0;
    std::string ptyPath_;

    std::mutex mutex_;
    std::vector<std::string> log_;
    std::deque<std::pair<int, std::string>> errors_;
    int esr_ = 0;
    double level_ = 0;
    double senseRange_ = 0;
    std::size_t count_ = 1;
    std::vector<double> traceBuffer_;
    std::thread thread_;
};

} // namespace qscpi::sim
