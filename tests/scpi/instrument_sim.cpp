/*
 * Simulates SCPI and Lake Shore style instruments on a loopback TCP socket or a pseudo-terminal,
 * all reading or driving a shared model of a superconducting junction. Each Instrument runs one
 * thread: Run collects bytes into lines, HandleLine splits a line into units, and HandleUnit looks
 * the unit up in the model's command table and acts on it. Sources write their level into the
 * Junction as bias or coil current, and meters read back the voltage that follows from it, so
 * separate instruments affect each other only through that object. The instrument's mutex_ is
 * taken before the junction's mutex, and code that needs both has to keep that order. Fault
 * counters are applied on the reply path to produce refused levels, garbage, surplus lines, delays
 * and dropped connections.
 */
#include "instrument_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qscpi::sim {

namespace {

enum class Act {
    Accept,      // a setting we take and keep no account of
    Level,       // the source level
    SourceRange, // the source range
    Output,      // output state; its query too
    Range,       // the voltmeter's range
    Count,       // readings per trigger
    Read,        // :READ? or :FETCh?
    TraceClear,
    TraceTrigger,
    TraceData,
    Sensor, // SRDG? / RDGR?
    Kelvin, // KRDG?
};

struct Command {
    const char* pattern; // the manual's form: [optional] nodes, lower case optional, # a number
    Act act;
};

// The lakeshore flag decides two things: errors go into the event status register instead of a
// queue, and replies end in CR LF. A levelLimit of 0 belongs to models that have no level command.
struct ModelCommands {
    const char* model;
    const char* idn;
    bool lakeshore;
    double levelLimit; // amperes a level may have
    std::vector<Command> commands;
};

const std::vector<Command>& SourceMeterSense() {
    static const std::vector<Command> c = {
        {"[:SENSe]:FUNCtion[:ON]", Act::Accept},
        {"[:SENSe]:VOLTage[:DC]:NPLCycles", Act::Accept},
        {"[:SENSe]:VOLTage[:DC]:RANGe[:UPPer]", Act::Range},
        {":READ?", Act::Read},
        {":FETCh?", Act::Read},
    };
    return c;
}

std::vector<Command> Join(std::vector<Command> a, const std::vector<Command>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Models() copies this list on its first call, so that call must come after the statics of this
// file have been initialized.
const std::vector<Command> kTrace = {
    {":TRACe:CLEar", Act::TraceClear},
    {":TRACe:TRIGger", Act::TraceTrigger},
    {":TRACe:DATA?", Act::TraceData},
};

std::vector<Command> SourceMeter24xx() {
    return Join({{":SOURce:FUNCtion[:MODE]", Act::Accept},
                 {"[:SOURce]:CURRent:MODE", Act::Accept},
                 {"[:SOURce]:CURRent:RANGe", Act::SourceRange},
                 {"[:SOURce]:CURRent[:LEVel][:IMMediate][:AMPLitude]", Act::Level},
                 {"[:SENSe]:VOLTage[:DC]:PROTection[:LEVel]", Act::Accept},
                 {":FORMat:ELEMents[:SENSe1]", Act::Accept},
                 {"[:SENSe]:AVERage[:STATe]", Act::Accept},
                 {":SYSTem:AZERo[:STATe]", Act::Accept},
                 {":TRIGger:COUNt", Act::Count},
                 {":OUTPut[:STATe]", Act::Output}},
                SourceMeterSense());
}

std::vector<Command> Keysight3446x() {
    return {{"[:SENSe]:FUNCtion[:ON]", Act::Accept},
            {"[:SENSe]:VOLTage[:DC]:NPLC", Act::Accept},
            {"[:SENSe]:VOLTage[:DC]:ZERO:AUTO", Act::Accept},
            {"[:SENSe]:VOLTage[:DC]:RANGe[:UPPer]", Act::Range},
            {":TRIGger:SOURce", Act::Accept},
            {":SAMPle:COUNt", Act::Count},
            {":READ?", Act::Read}};
}

std::vector<Command> LakeshoreInputs(const char* sensorQuery) {
    return {{sensorQuery, Act::Sensor}, {"KRDG?", Act::Kelvin}};
}

// Built once and never changed, so references into it stay valid for the whole run. Within a model
// the order of commands hardly matters, because a pattern must use up the entire header:
// RANGe:AUTO does not match the plain RANGe entry, which leaves a node over.
const std::vector<ModelCommands>& Models() {
    static const std::vector<ModelCommands> models = {
        {"6221",
         "KEITHLEY INSTRUMENTS INC.,MODEL 6221,4123456,D04  /700x",
         false,
         0.105,
         {{"[:SOURce]:CURRent[:LEVel][:IMMediate][:AMPLitude]", Act::Level},
          {"[:SOURce]:CURRent:RANGe", Act::SourceRange},
          {"[:SOURce]:CURRent:RANGe:AUTO", Act::Accept},
          {"[:SOURce]:CURRent:COMPliance", Act::Accept},
          {":OUTPut[:STATe]", Act::Output}}},
        {"2400",
         "KEITHLEY INSTRUMENTS INC.,MODEL 2400,1234567,C32   Oct  4 2010 14:20:11/A02  /S/K", false,
         1.05, SourceMeter24xx()},
        {"2410",
         "KEITHLEY INSTRUMENTS INC.,MODEL 2410,1234568,C34   Sep 21 2016 15:30:00/A02  /K/M", false,
         1.05, SourceMeter24xx()},
        {"2450", "KEITHLEY INSTRUMENTS,MODEL 2450,04412345,1.7.3b", false, 1.05,
         Join(Join({{":SOURce:FUNCtion", Act::Accept},
                    {"[:SOURce]:CURRent:RANGe", Act::SourceRange},
                    {"[:SOURce]:CURRent:VLIMit", Act::Accept},
                    {"[:SOURce]:CURRent[:LEVel][:IMMediate][:AMPLitude]", Act::Level},
                    {"[:SENSe]:VOLTage[:DC]:AVERage[:STATe]", Act::Accept},
                    {"[:SENSe]:VOLTage[:DC]:AZERo[:STATe]", Act::Accept},
                    {"[:SENSe]:COUNt", Act::Count},
                    {":OUTPut[:STATe]", Act::Output}},
                   SourceMeterSense()),
              kTrace)},
        {"GS200",
         "YOKOGAWA,GS211,91K123456,2.02",
         false,
         0.2,
         {{":SOURce:FUNCtion", Act::Accept},
          {":SOURce:RANGe", Act::SourceRange},
          {":SOURce:PROTection:VOLTage", Act::Accept},
          {":SOURce:LEVel[:AUTO]", Act::Level},
          {":OUTPut[:STATe]", Act::Output}}},
        {"2182A",
         "KEITHLEY INSTRUMENTS INC.,MODEL 2182A,1234567,C02  /A02",
         false,
         0,
         {{"[:SENSe]:FUNCtion", Act::Accept},
          {"[:SENSe]:CHANnel", Act::Accept},
          {"[:SENSe]:VOLTage:NPLCycles", Act::Accept},
          {"[:SENSe]:VOLTage:DFILter[:STATe]", Act::Accept},
          {":SYSTem:AZERo[:STATe]", Act::Accept},
          {"[:SENSe]:VOLTage:CHANnel#:RANGe[:UPPer]", Act::Range},
          {":SAMPle:COUNt", Act::Count},
          {":READ?", Act::Read},
          {":FETCh?", Act::Read}}},
        {"2000",
         "KEITHLEY INSTRUMENTS INC.,MODEL 2000,0987654,A20  /A02",
         false,
         0,
         {{"[:SENSe]:FUNCtion", Act::Accept},
          {"[:SENSe]:VOLTage:DC:NPLCycles", Act::Accept},
          {"[:SENSe]:VOLTage:DC:AVERage[:STATe]", Act::Accept},
          {":SYSTem:AZERo[:STATe]", Act::Accept},
          {"[:SENSe]:VOLTage:DC:RANGe[:UPPer]", Act::Range},
          {":SAMPle:COUNt", Act::Count},
          {":READ?", Act::Read}}},
        {"DMM6500", "KEITHLEY INSTRUMENTS,MODEL DMM6500,04501234,1.0.04b", false, 0,
         Join({{"[:SENSe]:FUNCtion[:ON]", Act::Accept},
               {"[:SENSe]:VOLTage[:DC]:NPLCycles", Act::Accept},
               {"[:SENSe]:VOLTage[:DC]:AVERage[:STATe]", Act::Accept},
               {"[:SENSe]:VOLTage[:DC]:AZERo[:STATe]", Act::Accept},
               {"[:SENSe]:VOLTage[:DC]:RANGe[:UPPer]", Act::Range},
               {"[:SENSe]:COUNt", Act::Count},
               {":READ?", Act::Read}},
              kTrace)},
        {"34401A",
         "HEWLETT-PACKARD,34401A,0,11-5-2",
         false,
         0,
         {{"[:SENSe]:FUNCtion", Act::Accept},
          {"[:SENSe]:VOLTage[:DC]:NPLCycles", Act::Accept},
          {"[:SENSe]:ZERO:AUTO", Act::Accept},
          {"[:SENSe]:VOLTage[:DC]:RANGe", Act::Range},
          {":TRIGger:SOURce", Act::Accept},
          {":SAMPle:COUNt", Act::Count},
          {":READ?", Act::Read}}},
        {"34461A", "Keysight Technologies,34461A,MY53212345,A.02.14-02.40-02.14-00.49-02-01", false,
         0, Keysight3446x()},
        {"34465A", "Keysight Technologies,34465A,MY57512345,A.02.17-02.40-02.17-00.52-03-01", false,
         0, Keysight3446x()},
        {"336", "LSCI,MODEL336,1234567/1234567,1.0", true, 0, LakeshoreInputs("SRDG?")},
        {"340", "LSCI,MODEL340,340123,061407", true, 0, LakeshoreInputs("SRDG?")},
        {"350", "LSCI,MODEL350,3501234/3501234,1.1", true, 0, LakeshoreInputs("SRDG?")},
        {"372", "LSCI,MODEL372,LSA1234,1.2", true, 0, LakeshoreInputs("RDGR?")},
    };
    return models;
}

// An unknown model aborts the process. The constructor calls this first and drops the result, so a
// mistyped model stops there and not later on the service thread.
const ModelCommands& CommandsOf(const std::string& model) {
    for (const ModelCommands& m : Models()) {
        if (model == m.model) {
            return m;
        }
    }
    std::abort();
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// One node of a pattern: its short and long form, whether it may be left
// out, whether a number may follow it.
struct Node {
    std::string shortForm, longForm;
    bool optional = false;
    bool numbered = false;
};

// Splits a pattern into nodes in upper case. "[:SENSe]:VOLTage[:DC]:NPLCycles" becomes SENS/SENSE
// (optional), VOLT/VOLTAGE, DC (optional) and NPLC/NPLCYCLES. A bracket may hold one node only,
// since a second node inside it would come out as required.
std::vector<Node> Nodes(const std::string& pattern) {
    std::vector<Node> nodes;
    std::size_t i = 0;
    while (i < pattern.size()) {
        Node n;
        if (pattern[i] == '[') {
            n.optional = true;
            ++i;
        }
        if (i < pattern.size() && pattern[i] == ':') {
            ++i;
        }
        while (i < pattern.size() && pattern[i] != ':' && pattern[i] != '[' && pattern[i] != ']') {
            const char c = pattern[i++];
            if (c == '#') {
                n.numbered = true;
            } else if (c == '?') {
                // the query mark is matched apart
            } else {
                // Capitals and digits make up the short form, while the long form takes every
                // character, so SENSe1 gives SENS1 and SENSE1.
                if (c >= 'A' && c <= 'Z') {
                    n.shortForm += c;
                } else if (c == '*' || (c >= '0' && c <= '9')) {
                    n.shortForm += c;
                }
                n.longForm += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
        }
        if (i < pattern.size() && pattern[i] == ']') {
            ++i;
        }
        nodes.push_back(n);
    }
    return nodes;
}

// Accepts the exact short or long form and nothing between: VOLT and VOLTAGE match, VOLTA does
// not. The caller has already put the text in upper case. For a numbered node the trailing digits
// are dropped unread, so CHAN1, CHAN2 and CHAN are all the same here.
bool NodeMatches(const Node& n, std::string m) {
    if (n.numbered) {
        while (!m.empty() && m.back() >= '0' && m.back() <= '9') {
            m.pop_back();
        }
    }
    return m == n.shortForm || m == n.longForm;
}

// Tries leaving an optional node out first, then matching it, and backtracks between the two. For
// SOUR:CURR against "[:SOURce]:CURRent[:LEVel]", skipping SOURce fails at CURRent, so SOUR is
// matched instead, CURR follows, and LEVel is skipped with both lists used up.
bool Matches(const std::vector<Node>& nodes, std::size_t ni, const std::vector<std::string>& parts,
             std::size_t pi) {
    if (ni == nodes.size()) {
        return pi == parts.size();
    }
    if (nodes[ni].optional && Matches(nodes, ni + 1, parts, pi)) {
        return true;
    }
    return pi < parts.size() && NodeMatches(nodes[ni], parts[pi]) &&
           Matches(nodes, ni + 1, parts, pi + 1);
}

bool IsNumber(const std::string& s, double& x) {
    // strtod on an empty text stops where it began, which is also the end, so without this test no
    // argument would count as the number 0.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    x = std::strtod(s.c_str(), &end);
    // The whole text has to be consumed: "1e-3" is a number, "1e-3 A" is not.
    return end == s.c_str() + s.size();
}

std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) {
        ++a;
    }
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) {
        --b;
    }
    return s.substr(a, b - a);
}

// Signed scientific notation with seven decimals, so 0.0012 becomes +1.2000000E-03.
std::string Number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.7E", x);
    return text;
}

} // namespace

// The critical current follows |sin x / x| with the coil current. At half of fluxQuantumCoil x is
// pi/2 and about 0.64 of criticalCurrent is left; at the full value it falls practically to zero.
// It takes no lock because Voltage calls it with the mutex already held.
double Junction::Critical() const {
    const double x = M_PI * coil / fluxQuantumCoil;
    // Zero coil current is the peak of the curve, and dividing there would give 0/0.
    return x == 0 ? criticalCurrent : criticalCurrent * std::fabs(std::sin(x) / x);
}

// Takes the junction's mutex itself, so callers must not hold it. The resistive state is updated
// here, at the moment of reading, and a bias that rises and falls between two readings leaves no
// trace in it.
double Junction::Voltage() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!hysteretic) {
        return resistance * bias;
    }
    // With a critical current of 1 mA and a retrap current of 0.4 mA, a bias rising to 0.7 mA
    // still reads 0 V and 1.1 mA switches to resistive. Coming back down, 0.7 mA stays resistive
    // until the bias drops below 0.4 mA. Between the two limits the previous state holds.
    if (!resistive && std::fabs(bias) > Critical()) {
        resistive = true;
    } else if (resistive && std::fabs(bias) < retrapCurrent) {
        resistive = false;
    }
    return resistive ? resistance * bias : 0.0;
}

Instrument::Instrument(std::string model, Junction& junction, Wire wire, Drives drives)
    : model_(std::move(model)), junction_(junction), wire_(wire), drives_(drives) {
    CommandsOf(model_);
    // The destructor writes to this pipe to wake the service thread out of poll.
    if (::pipe2(stopFd_, O_CLOEXEC) != 0) {
        std::abort();
    }
    // The port is left at zero, so the system picks a free one and several simulators can run side
    // by side; getsockname reads the choice back into the same structure.
    if (wire_ == Wire::Tcp) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listenFd_, 4) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::abort();
        }
        port_ = ntohs(a.sin_port);
    } else {
        ptyFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptyFd_ < 0 || ::grantpt(ptyFd_) != 0 || ::unlockpt(ptyFd_) != 0) {
            std::abort();
        }
        ptyPath_ = ::ptsname(ptyFd_);
        // Raw mode switches off echo and newline translation. With echo on, replies written to the
        // terminal would come back and be read as commands.
        termios t{};
        ::tcgetattr(ptyFd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(ptyFd_, TCSANOW, &t);
    }
    // Started last, because Run uses the descriptors opened above.
    thread_ = std::thread([this] { Run(); });
}

// The thread is joined before any descriptor is closed, since it may be polling them until then.
// Run closes the TCP clients itself; the listener and the terminal are left to this place.
Instrument::~Instrument() {
    const char stop = 's';
    (void)!::write(stopFd_[1], &stop, 1);
    thread_.join();
    ::close(stopFd_[0]);
    ::close(stopFd_[1]);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
    if (ptyFd_ >= 0) {
        ::close(ptyFd_);
    }
}

// A VISA resource string: a raw socket with the port the system chose, or a serial resource naming
// the terminal's device path.
std::string Instrument::Resource() const {
    if (wire_ == Wire::Tcp) {
        return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET";
    }
    return "ASRL" + ptyPath_ + "::INSTR";
}

std::string Instrument::Idn() const {
    return CommandsOf(model_).idn;
}

// Returns a copy, as the service thread may append at any time. Units are kept trimmed, in arrival
// order and in their original letter case, and those that were refused are included.
std::vector<std::string> Instrument::Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

double Instrument::SenseRange() {
    std::lock_guard<std::mutex> lock(mutex_);
    return senseRange_;
}

std::size_t Instrument::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// Runs with mutex_ held. A Lake Shore model keeps only status bits: 0x10 for an execution error,
// here -222, and 0x20 for a command error, here every other code. The other models queue up to ten
// errors and drop those that come after, so the oldest survive.
void Instrument::PushError(int code, const std::string& message) {
    if (CommandsOf(model_).lakeshore) {
        esr_ |= code == -222 ? 0x10 : 0x20;
    } else if (errors_.size() < 10) {
        errors_.emplace_back(code, message);
    }
}

std::string Instrument::ReadingsText(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = junction_.Voltage();
        // A range of 0.1 V measures up to 0.12 V; 0.13 V is reported as +9.9E37 and -0.13 V as
        // -9.9E37. With senseRange_ at zero there is no overrange.
        const bool over = senseRange_ > 0 && std::fabs(v) > 1.2 * senseRange_;
        text +=
            (i == 0 ? "" : ",") + (over ? std::string(v > 0 ? "+9.9E37" : "-9.9E37") : Number(v));
    }
    return text;
}

// One program message unit: a header (a command, a query, a common command)
// and its arguments.
void Instrument::HandleUnit(std::string unit, Reply& reply) {
    unit = Trimmed(unit);
    const std::size_t space = unit.find_first_of(" \t");
    // Only the header is put in upper case; arguments keep their case, and handlers that compare
    // them convert on their own.
    std::string header = Upper(unit.substr(0, space));
    const std::string args = space == std::string::npos ? "" : Trimmed(unit.substr(space + 1));
    const ModelCommands& m = CommandsOf(model_);
    // Several answers in one line are joined by ';'. The any flag is kept apart from the text so
    // that an empty answer still counts as a reply and sends a bare line end.
    auto answer = [&reply](const std::string& text) {
        reply.text += (reply.any ? ";" : "") + text;
        reply.any = true;
    };
    if (header == "*IDN?") {
        answer(m.idn);
        return;
    }
    // Both clear the error queue and the status register; *RST also returns to one reading per
    // trigger and marks the output off.
    if (header == "*RST" || header == "*CLS") {
        errors_.clear();
        esr_ = 0;
        if (header == "*RST") {
            count_ = 1;
            outputOn = false;
        }
        return;
    }
    // Reading the register clears it, so an error is reported by one query only.
    if (header == "*ESR?") {
        answer(std::to_string(esr_));
        esr_ = 0;
        return;
    }
    // Units are carried out one after another, so nothing is pending by the time this one is
    // reached.
    if (header == "*OPC?") {
        answer("1");
        return;
    }
    // The mark is taken off because Nodes leaves it out of the pattern too; whether the two forms
    // agree is compared separately below.
    const bool query = !header.empty() && header.back() == '?';
    if (query) {
        header.pop_back();
    }
    std::vector<std::string> parts;
    // A leading colon makes no difference. Each unit is matched from the root, and the path of the
    // unit before a ';' is not carried over.
    std::size_t start = header.empty() || header[0] != ':' ? 0 : 1;
    while (start <= header.size()) {
        const std::size_t colon = header.find(':', start);
        parts.push_back(header.substr(start, colon - start));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    for (const Command& c : m.commands) {
        const std::string pattern = c.pattern;
        const bool patternQuery = pattern.back() == '?';
        // The Output entry is written without a question mark but serves the query as well, so it
        // is exempt from this test.
        if (patternQuery != query && c.act != Act::Output) {
            continue;
        }
        if (!Matches(Nodes(pattern), 0, parts, 0)) {
            continue;
        }
        double x = 0;
        const bool numeric = IsNumber(args, x);
        switch (c.act) {
        case Act::Accept:
            // Only the presence of an argument is checked. Its value can be found in the log.
            if (args.empty()) {
                PushError(-109, "Missing parameter");
            }
            return;
        case Act::Level: {
            if (!numeric) {
                // A pending levelErrors fault refuses even a level within the limit, and each
                // refusal uses one up. The earlier level then stays in force.
                PushError(-104, "Data type error");
            } else if (std::fabs(x) > m.levelLimit || faults.levelErrors > 0) {
                if (faults.levelErrors > 0) {
                    --faults.levelErrors;
                }
                PushError(-222, "Data out of range");
            } else {
                // The level is remembered with the output off, while the junction gets 0. After a
                // level of 0.001 is set that way, switching the output on applies 0.001 without
                // sending it again.
                level_ = x;
                std::lock_guard<std::mutex> lock(junction_.mutex);
                (drives_ == Drives::Bias ? junction_.bias : junction_.coil) = outputOn ? x : 0.0;
            }
            return;
        }
        case Act::SourceRange:
            // The range is checked against the model's limit but not stored, so it does not
            // restrict the levels accepted afterwards.
            if (!numeric || std::fabs(x) > m.levelLimit) {
                PushError(-222, "Data out of range");
            }
            return;
        case Act::Output: {
            if (query) {
                answer(outputOn ? "1" : "0");
                return;
            }
            const std::string a = Upper(args);
            if (a == "ON" || a == "1") {
                outputOn = true;
            } else if (a == "OFF" || a == "0") {
                outputOn = false;
            } else {
                PushError(-224, "Illegal parameter value");
                return;
            }
            std::lock_guard<std::mutex> lock(junction_.mutex);
            (drives_ == Drives::Bias ? junction_.bias : junction_.coil) = outputOn ? level_ : 0.0;
            return;
        }
        case Act::Range:
            if (!numeric || x <= 0 || x > 1100) {
                PushError(-222, "Data out of range");
            } else {
                senseRange_ = x;
            }
            return;
        case Act::Count:
            // Whole numbers from 1 to 5000 pass and 2.5 is refused, so the conversion below loses
            // nothing.
            if (!numeric || x < 1 || x > 5000 || x != std::floor(x)) {
                PushError(-222, "Data out of range");
            } else {
                count_ = static_cast<std::size_t>(x);
            }
            return;
        case Act::Read:
            // Measures anew for :FETCh? as well as :READ?, giving count_ values separated by
            // commas.
            answer(ReadingsText(count_));
            return;
        case Act::TraceClear:
            traceBuffer_.clear();
            return;
        case Act::TraceTrigger:
            // Readings are appended: two triggers with a count of 5 leave ten values unless the
            // trace is cleared between them.
            for (std::size_t i = 0; i < count_; ++i) {
                traceBuffer_.push_back(junction_.Voltage());
            }
            return;
        case Act::TraceData: {
            // 1,<end>,"defbuffer1"
            const std::size_t comma = args.find(',');
            // atoi stops at the next comma, so 1,5,"defbuffer1" gives 5. The start index is not
            // looked at, and the data begin with the first reading. Without a comma the result is
            // 0, which is refused below.
            const int last = comma == std::string::npos ? 0 : std::atoi(args.c_str() + comma + 1);
            if (last < 1 || static_cast<std::size_t>(last) > traceBuffer_.size()) {
                PushError(-222, "Data out of range");
                // The query still gets a line, though an empty one, so the sender is not left
                // waiting for it.
                answer("");
                return;
            }
            std::string text;
            for (int i = 0; i < last; ++i) {
                text += (i == 0 ? "" : ",") + Number(traceBuffer_[static_cast<std::size_t>(i)]);
            }
            answer(text);
            return;
        }
        case Act::Sensor:
        case Act::Kelvin: {
            // The input must be named, but every name gives the same junction values.
            if (args.empty()) {
                PushError(-109, "Missing parameter");
                return;
            }
            std::lock_guard<std::mutex> lock(junction_.mutex);
            char text[32];
            std::snprintf(text, sizeof text, "%+.4f",
                          c.act == Act::Sensor ? junction_.sensorReading : junction_.kelvin);
            answer(text);
            return;
        }
        }
    }
    // Kept out of the tables because it is common to all models that have an error queue. Lake
    // Shore models fall through to the undefined header.
    const bool errorQuery = query && (parts.size() == 2 || parts.size() == 3) &&
                            (parts[0] == "SYST" || parts[0] == "SYSTEM") &&
                            (parts[1] == "ERR" || parts[1] == "ERROR") &&
                            (parts.size() == 2 || parts[2] == "NEXT");
    if (!m.lakeshore && errorQuery) {
        if (errors_.empty()) {
            answer("+0,\"No error\"");
        } else {
            // The oldest error comes first and leaves the queue once reported.
            answer(std::to_string(errors_.front().first) + ",\"" + errors_.front().second + "\"");
            errors_.pop_front();
        }
        return;
    }
    // Also reached when the header is known but its query form is not, such as :READ without the
    // mark. No answer is given, so an unknown query gets no reply line.
    PushError(-113, "Undefined header");
}

// Turns one line into at most one reply line; out stays empty when no unit answered. The lock
// covers all the units, so Log, Count and SenseRange never see a line half carried out.
void Instrument::HandleLine(const std::string& line, std::string& out) {
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Units are separated by ';' outside quotes.
        std::string unit;
        char quote = 0;
        auto flush = [&] {
            // Blank units, as after a trailing ';', are neither logged nor treated as errors.
            if (!Trimmed(unit).empty()) {
                log_.push_back(Trimmed(unit));
                HandleUnit(unit, reply);
            }
            unit.clear();
        };
        for (char c : line) {
            if (quote != 0) {
                // Only the mark that opened the quote closes it, so an apostrophe within double
                // quotes is plain text.
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ';') {
                flush();
                continue;
            }
            unit += c;
        }
        // The last unit has no ';' after it.
        flush();
    }
    if (!reply.any) {
        return;
    }
    const char* end = CommandsOf(model_).lakeshore ? "\r\n" : "\n";
    // Faults are counted in replies: lines that answer nothing return above and use none up.
    if (faults.garbage > 0) {
        --faults.garbage;
        reply.text = "#\x01garbage\x7f";
    }
    out = reply.text + end;
    // The surplus line goes out together with the proper one, so it is still waiting in the
    // driver's input when the next reply is due.
    if (faults.extraBytes > 0) {
        --faults.extraBytes;
        out += "+1.0E+00" + std::string(end);
    }
}

// Serves every client that connects (the driver, and a benchmark's bare
// socket beside it), or the pseudo-terminal.
void Instrument::Run() {
    struct Client {
        int fd;
        std::string input;
    };
    std::vector<Client> clients;
    if (wire_ == Wire::Pty) {
        clients.push_back({ptyFd_, {}});
    }
    for (;;) {
        // Rebuilt each round with the stop pipe first, then the listener if there is one, then the
        // clients in order. The index arithmetic with first below depends on this layout.
        std::vector<pollfd> p = {{stopFd_[0], POLLIN, 0}};
        if (wire_ == Wire::Tcp) {
            p.push_back({listenFd_, POLLIN, 0});
        }
        for (const Client& c : clients) {
            p.push_back({c.fd, POLLIN, 0});
        }
        // An interrupted poll fills in no results, so the round starts again.
        if (::poll(p.data(), p.size(), 1000) < 0) {
            continue;
        }
        if (p[0].revents != 0) {
            break;
        }
        const std::size_t first = wire_ == Wire::Tcp ? 2 : 1;
        if (wire_ == Wire::Tcp && p[1].revents != 0) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients.push_back({fd, {}});
                ++connections;
            }
        }
        // Going backwards lets a client be erased without shifting those still to be visited,
        // which must keep matching their poll entries.
        for (std::size_t k = clients.size(); k-- > 0;) {
            // A client accepted in this round has no poll entry yet and waits for the next one.
            if (first + k >= p.size() || p[first + k].revents == 0) {
                continue;
            }
            Client& c = clients[k];
            char buffer[4096];
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (wire_ == Wire::Tcp) {
                    ::close(c.fd);
                    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(k));
                } else {
                    // No one has the terminal open: wait for the next one.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                continue;
            }
            c.input.append(buffer, static_cast<std::size_t>(n));
            bool closed = false;
            // One read may bring several lines or part of one. From "A\nB" the line A is handled
            // and B stays in input until its newline arrives. Once a fault has closed the
            // connection, the remaining lines are dropped.
            for (std::size_t nl; !closed && (nl = c.input.find('\n')) != std::string::npos;) {
                std::string line = c.input.substr(0, nl);
                c.input.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                std::string out;
                HandleLine(line, out);
                if (out.empty()) {
                    continue;
                }
                // The faults are taken before the reply goes out: once it
                // is out, the driver may already be setting the next one.
                const int delay = faults.delayMs;
                // With closeAfter at 1 this reply is still sent and the connection is closed after
                // it. The counter moves only on TCP and only for replies.
                closed = wire_ == Wire::Tcp && faults.closeAfter > 0 && --faults.closeAfter == 0;
                if (delay > 0) {
                    // The one service thread sleeps here, so other clients, and the destructor's
                    // join, wait as well.
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                }
                // MSG_NOSIGNAL matters when the peer has already gone: a plain send could raise
                // SIGPIPE and end the whole test process.
                if (wire_ == Wire::Tcp) {
                    (void)!::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
                } else {
                    (void)!::write(c.fd, out.data(), out.size());
                }
            }
            // Erasing waits until the line loop has ended, because c refers to the element being
            // removed.
            if (closed) {
                ::close(c.fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    for (const Client& c : clients) {
        // The terminal's descriptor belongs to the destructor, and closing it here too would close
        // it twice.
        if (wire_ == Wire::Tcp) {
            ::close(c.fd);
        }
    }
}

} // namespace qscpi::sim
