/*
 * Carries out readings and current levels on the instruments. A call finds its Instrument through
 * Open, which builds a device's instruments once from the configuration, and then passes through
 * Prepare, which connects, identifies and sets up the instrument when its connection is new. Only
 * after that are span, count or level set, each sent together with an error query so that an
 * instrument's complaint fails the call at once. The gain, range and count last set are remembered
 * per instrument and forgotten with a new connection. Channels of the same resource share one
 * Connection.
 */
#include "scpi_instruments.h"

#include <algorithm>
#include <cmath>

#include "scpi_reply.h"

namespace qscpi {

namespace {

// Bounds the reading of the error queue, so that an instrument that never reports an empty queue
// cannot hold CheckErrors in its loop.
constexpr int kMaxErrorEntries = 32;

// The Standard Event Status Register's error bits: query, device-dependent,
// execution and command error.
constexpr int kEsrErrors = 0x04 | 0x08 | 0x10 | 0x20;

// A point in time rather than a duration: every step of a call gets the same deadline, so the
// timeout covers them together and not each one anew.
Clock::time_point DeadlineOf(const Instrument& in) {
    return Clock::now() + std::chrono::milliseconds(in.setup.timeoutMs);
}

// The connection key: the resource as parsed, so that two spellings of one
// name share the wire.
std::string ResourceKey(const Resource& r) {
    std::string host = r.host;
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return std::to_string(static_cast<int>(r.kind)) + "|" + host + "|" + std::to_string(r.port) +
           "|" + r.path + "|" + std::to_string(r.vendor) + "|" + std::to_string(r.product) + "|" +
           r.serial;
}

// A reply for the report: printable characters only, not too long.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 160)) {
        // A line break or control character in a reply would break up the report's one line per
        // instrument.
        out += (c >= ' ' && c <= '~') ? c : '?';
    }
    return out;
}

const char* RoleName(const Instrument& in) {
    if (in.source) {
        return "current source";
    }
    // The model is unknown until Prepare has found it, for example while the instrument is
    // switched off, so the role stays general.
    if (in.model == nullptr) {
        return "input";
    }
    return IsThermometer(*in.model) ? "thermometer" : "voltmeter";
}

// A reply not of the form asked for may be the late answer to an earlier
// question: what follows could be out of step too, so the connection is
// closed and the next call opens it afresh (and, opening, reads the error
// queue after setting the instrument up again).
bool Garbled(Instrument& in) {
    in.connection->Close();
    in.error = "garbled reply";
    return false;
}

} // namespace

// Converts a value to counts of the 16-bit ADC, span being what 32768 counts stand for. With a
// span of 0.01, 0.005 gives 16384, while 0.01 itself gives 32768, which does not fit and becomes
// 32767 with a false result.
bool ReadingOf(double value, double span, std::int16_t& reading) {
    const double counts = std::round(value / span * 32768.0);
    // The negated form also catches NaN, which must not reach the cast below.
    if (!(counts >= -32768.0)) {
        reading = -32768;
        return false;
    }
    if (counts > 32767.0) {
        reading = 32767;
        return false;
    }
    reading = static_cast<std::int16_t>(counts);
    return true;
}

void Bench::Reset() {
    // The instruments hold shared pointers to their connections, so a connection is released only
    // when both they and the list below have let go of it.
    for (auto& d : devices_) {
        d.reset();
    }
    connections_.clear();
    config_.clear();
    configRead_ = false;
}

std::shared_ptr<Connection> Bench::ConnectionFor(const ChannelSetup& setup) {
    const std::string key = ResourceKey(setup.resource);
    for (const auto& [k, c] : connections_) {
        if (k == key) {
            return c;
        }
    }
    // Serial settings and terminators are not part of the key: the channel that names a resource
    // first decides them for all that share it.
    auto c = std::make_shared<Connection>(setup.resource, setup.serial, setup.readTerminator,
                                          setup.writeTerminator);
    connections_.emplace_back(key, c);
    return c;
}

Device* Bench::Open(int device) {
    if (device < 1 || device > kMaxDevices) {
        return nullptr;
    }
    if (!configRead_) {
        config_ = LoadConfigText();
        configRead_ = true;
    }
    std::unique_ptr<Device>& d = devices_[device - 1];
    // A device without channels is built and kept as well, so that its section is not read again
    // at each call; it is reported as null below. The instrument lists do not change after this
    // block, which keeps the pointers given out by Dac and Adc valid until Reset.
    if (d == nullptr) {
        d = std::make_unique<Device>();
        d->setup = ReadDeviceSetup(config_, device);
        for (int kind = 0; kind < 2; ++kind) {
            const bool source = kind == 0;
            for (const ChannelSetup& s : source ? d->setup.dacs : d->setup.adcs) {
                Instrument in;
                in.setup = s;
                in.source = source;
                // This only finds or creates the Connection object; Prepare opens it at the first
                // real use.
                in.connection = ConnectionFor(s);
                if (!s.model.empty()) {
                    in.model = FindModel(s.model);
                }
                (source ? d->dacs : d->adcs).push_back(std::move(in));
            }
        }
    }
    return d->setup.Present() ? d.get() : nullptr;
}

Instrument* Bench::Dac(int device, int chan) {
    Device* d = Open(device);
    if (d == nullptr || chan < 0 || chan >= static_cast<int>(d->dacs.size())) {
        return nullptr;
    }
    return &d->dacs[static_cast<std::size_t>(chan)];
}

Instrument* Bench::Adc(int device, int chan) {
    Device* d = Open(device);
    if (d == nullptr || chan < 0 || chan >= static_cast<int>(d->adcs.size())) {
        return nullptr;
    }
    return &d->adcs[static_cast<std::size_t>(chan)];
}

int Bench::Fail(Instrument& in) {
    // The more specific text, such as "garbled reply", is set before Fail is called and must not
    // be replaced; only without one is the connection's own error taken.
    if (in.error.empty()) {
        in.error = in.connection->Error();
    }
    return -1;
}

// Brings an instrument to the state the other methods rely on: connection open, model known, setup
// sent. It returns early when the setup was already done on this connection, so it can be called
// before each operation at little cost.
bool Bench::Prepare(Instrument& in, Clock::time_point deadline) {
    in.error.clear();
    Connection& c = *in.connection;
    if (in.setup.resource.kind == LinkKind::None) {
        in.error = "no resource name we can reach";
        return false;
    }
    if (!c.IsOpen() && !c.Open(deadline)) {
        return false;
    }
    if (c.Idn().empty() && !c.Identify(deadline)) {
        return false;
    }
    // The generation tells one opening of the connection from another. Each channel compares it
    // for itself, so channels sharing a connection are each set up once after it has been opened.
    if (in.configured == c.Generation()) {
        return true;
    }
    // Without a Model key the instrument is who it says it is, asked anew on
    // every connection: the one behind a resource may have been exchanged.
    if (in.setup.model.empty()) {
        in.model = nullptr;
    }
    if (in.model == nullptr) {
        const std::string name = in.setup.model.empty() ? IdnModel(c.Idn()) : in.setup.model;
        in.model = FindModel(name);
        if (in.model == nullptr) {
            in.error = "unknown model " + Printable(name);
            // Asked again at the next call, in case the answer was not the
            // instrument's own.
            if (in.setup.model.empty()) {
                c.Close();
            }
            return false;
        }
    }
    const Model& m = *in.model;
    // Checked before any command goes out, so that a channel of the wrong kind changes nothing on
    // the instrument.
    if (in.source ? !m.sources : !(m.measures || IsThermometer(m))) {
        in.error =
            std::string(m.name) + (in.source ? " sources no current" : " measures no voltage");
        return false;
    }
    std::vector<std::string> commands;
    if (in.setup.reset) {
        commands.emplace_back("*RST");
    }
    // Clears errors left from earlier use; the check after the setup would otherwise blame them on
    // our commands.
    commands.emplace_back("*CLS");
    for (std::string& s : in.source ? SourceSetup(m, in.setup) : MeterSetup(m, in.setup)) {
        commands.push_back(std::move(s));
    }
    // Starts from a known count of one reading, matching in.count below.
    if (!in.source && m.bufferSize > 0) {
        commands.push_back(CountCommand(m, 1));
    }
    for (const std::string& command : commands) {
        if (!c.Send(command, deadline)) {
            return false;
        }
    }
    // Nothing remembered from an earlier connection holds any longer. A span of 0 makes SetSpan
    // compute again, and a rangeSet of 0 makes it send the range again.
    in.lastGain = 0;
    in.span = 0;
    in.rangeSet = 0;
    in.count = 1;
    if (!CheckErrors(in, deadline, {})) {
        return false;
    }
    // Recorded only after the whole setup went through without an error, so a failure further up
    // leads to a full setup at the next call.
    in.configured = c.Generation();
    return true;
}

// Sends the command, if there is one, and the error query as one message joined by a semicolon, so
// that setting and check take a single exchange. An empty command only asks for errors. False
// means that the link failed, the reply was garbled or the instrument reported an error.
bool Bench::CheckErrors(Instrument& in, Clock::time_point deadline, std::string_view command) {
    Connection& c = *in.connection;
    const std::string_view query = ErrorQuery(*in.model);
    std::string ask = command.empty() ? std::string() : std::string(command) + ";";
    std::string reply;
    // Without an error queue query the standard event register has to do. Reading it with *ESR?
    // also clears it, so an error is not seen twice.
    if (query.empty()) {
        int status = 0;
        if (!c.Query(ask + "*ESR?", reply, deadline)) {
            return false;
        }
        if (!ParseStatusByte(reply, status)) {
            return Garbled(in);
        }
        // A status of 1 (operation complete) passes, while 32 (command error) fails.
        if ((status & kEsrErrors) != 0) {
            in.error = "event status " + std::to_string(status);
            return false;
        }
        return true;
    }
    ask += query;
    std::string first;
    for (int i = 0; i < kMaxErrorEntries; ++i) {
        int code = 0;
        std::string message;
        if (!c.Query(ask, reply, deadline)) {
            return false;
        }
        if (!ParseErrorReply(reply, code, message)) {
            return Garbled(in);
        }
        if (code == 0) {
            break;
        }
        // The queue is read to its end so that no old entry is blamed on a later command; the
        // first entry is the one reported.
        if (first.empty()) {
            first = "SCPI error " + std::to_string(code) + " \"" + Printable(message) + "\"";
        }
        // From the second round on only the query is sent, since repeating the command would carry
        // it out again.
        ask = query;
    }
    if (!first.empty()) {
        in.error = first;
        return false;
    }
    return true;
}

// Works out what full scale means at this gain and sets the instrument's range to suit. With a
// range of 0.01, gain 10 gives a span of 0.001.
bool Bench::SetSpan(Instrument& in, std::int16_t gain, Clock::time_point deadline) {
    if (gain == in.lastGain && in.span > 0) {
        return true;
    }
    // Gain -1 stands for one half, which an integer cannot express: the span is then twice the
    // range. Zero and other negative gains are refused below.
    const double g = gain == -1 ? 0.5 : static_cast<double>(gain);
    if (!(g > 0)) {
        in.error = "no gain " + std::to_string(gain);
        return false;
    }
    const Model& m = *in.model;
    const double span = DefaultRange(m, in.setup) / g;
    // Thermometers and models without a list of ranges only have their readings scaled; no range
    // command is sent.
    if (!IsThermometer(m) && !m.ranges.empty()) {
        const double range = RangeFor(m, in.setup, span);
        // Different gains can lead to the same range, and then the command is saved.
        if (range != in.rangeSet) {
            if (!CheckErrors(in, deadline, RangeCommand(m, in.setup, range))) {
                return false;
            }
            in.rangeSet = range;
        }
    }
    // Stored only after the range was accepted, so a refused range is tried again at the next
    // call.
    in.lastGain = gain;
    in.span = span;
    return true;
}

// The count remembered is changed only after the instrument accepted the command. Models without a
// buffer have no count and pass at once.
bool Bench::SetCount(Instrument& in, std::size_t count, Clock::time_point deadline) {
    if (in.model->bufferSize == 0 || in.count == count) {
        return true;
    }
    if (!CheckErrors(in, deadline, CountCommand(*in.model, count))) {
        return false;
    }
    in.count = count;
    return true;
}

int Bench::Write(Instrument& in, std::int16_t value) {
    const Clock::time_point deadline = DeadlineOf(in);
    if (!Prepare(in, deadline)) {
        return Fail(in);
    }
    // 32768 counts stand for fullScale: with 1e-3, value 16384 gives 0.0005 A and -32768 gives
    // -0.001 A.
    const double amps = value * in.setup.fullScale / 32768.0;
    if (!CheckErrors(in, deadline, LevelCommand(*in.model, amps))) {
        return Fail(in);
    }
    // The output goes on once, after the first level is set; from then on
    // it is the user's (and stays as it is when the library is unloaded).
    if (in.setup.outputOn && !in.outputSwitched) {
        if (!CheckErrors(in, deadline, OutputOnCommand(*in.model))) {
            return Fail(in);
        }
        // Set only after the command succeeded, so a failed attempt is repeated at the next write.
        in.outputSwitched = true;
    }
    return 0;
}

int Bench::Read(Instrument& in, std::int16_t gain, std::int16_t& reading) {
    return ReadBy(in, gain, reading, DeadlineOf(in));
}

// The deadline comes from the caller, so that Acquire can put many readings under a common one.
// reading stays untouched unless the instrument gave a number.
int Bench::ReadBy(Instrument& in, std::int16_t gain, std::int16_t& reading,
                  Clock::time_point deadline) {
    // The order matters: the model is known only after Prepare, and the count must go back to 1
    // after a buffered acquisition, or the query would meet a longer reply.
    if (!Prepare(in, deadline) || !SetSpan(in, gain, deadline) || !SetCount(in, 1, deadline)) {
        return Fail(in);
    }
    std::string reply;
    if (!in.connection->Query(ReadQuery(*in.model, in.setup), reply, deadline)) {
        return Fail(in);
    }
    double value = 0;
    if (!ParseReplyNumber(reply, value)) {
        Garbled(in);
        return Fail(in);
    }
    std::int16_t r = 0;
    const bool inRange = !IsOverflow(value) && ReadingOf(value, in.span, r);
    // ReadingOf was skipped for an overflow value, so the end value is chosen here by its sign.
    if (IsOverflow(value)) {
        r = value > 0 ? 32767 : -32768;
    }
    reading = r;
    if (!inRange) {
        in.error = "reading beyond the range";
        return -1;
    }
    return 0;
}

// All readings or none: they are gathered in values and copied to the caller's buffer at the very
// end, so a failure halfway leaves the buffer as it was.
int Bench::Acquire(Instrument& in, std::int16_t gain, std::int16_t* buffer, std::uint32_t count) {
    if (count == 0) {
        return -1;
    }
    Clock::time_point deadline = DeadlineOf(in);
    if (!Prepare(in, deadline) || !SetSpan(in, gain, deadline)) {
        return Fail(in);
    }
    // The whole acquisition waits at most the timeout and the readings' own
    // time: each takes its integration time (NPLC power-line cycles, 1 when
    // not set) and as much again for autozero and the trigger; a controller
    // gives a reading in well under a tenth of a second.
    const Model& m = *in.model;
    const bool buffered = m.bufferSize > 0 && !IsThermometer(m);
    // At 1 NPLC a buffered reading counts 2 x 1 / 50 = 0.04 s, so 100 of them add 4 s to the
    // deadline. Readings fetched one by one count 0.1 s each, 10 s for 100.
    const double perReading =
        buffered ? 2.0 * (in.setup.nplc > 0 ? in.setup.nplc : 1.0) / 50.0 : 0.1;
    deadline += std::chrono::microseconds(static_cast<long long>(perReading * 1e6 * count));
    std::vector<std::int16_t> values(count);
    if (!buffered) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (ReadBy(in, gain, values[i], deadline) != 0) {
                return -1;
            }
        }
    } else {
        std::vector<double> chunk;
        std::string reply;
        for (std::uint32_t done = 0; done < count;) {
            // Chunks of at most the buffer's size: with a buffer of 1000, 2500 readings come as
            // 1000, 1000 and 500. SetCount sends a command only when the size changes, here for
            // the first and the last chunk.
            const std::size_t n = std::min<std::size_t>(count - done, m.bufferSize);
            if (!SetCount(in, n, deadline) ||
                !in.connection->Query(BufferQuery(m, n), reply, deadline)) {
                return Fail(in);
            }
            chunk.resize(n);
            // The list must hold the n numbers asked for; otherwise the replies may be out of
            // step, and the connection is closed.
            if (!ParseReplyList(reply, chunk.data(), n)) {
                Garbled(in);
                return Fail(in);
            }
            for (std::size_t k = 0; k < n; ++k) {
                // A single value beyond the span fails the whole acquisition, and the chunks
                // already read are dropped.
                if (IsOverflow(chunk[k]) || !ReadingOf(chunk[k], in.span, values[done + k])) {
                    in.error = "reading beyond the range";
                    return -1;
                }
            }
            done += static_cast<std::uint32_t>(n);
        }
    }
    std::copy(values.begin(), values.end(), buffer);
    return 0;
}

// Runs Prepare on every configured instrument, so asking for the report opens connections and
// sends the setup. Without any configured instrument the text is empty and allAnswer stays true.
std::string Bench::Report(bool& allAnswer) {
    std::string text;
    allAnswer = true;
    for (int device = 1; device <= kMaxDevices; ++device) {
        Device* d = Open(device);
        if (d == nullptr) {
            continue;
        }
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<Instrument>& list = kind == 0 ? d->dacs : d->adcs;
            for (std::size_t chan = 0; chan < list.size(); ++chan) {
                Instrument& in = list[chan];
                // Each instrument gets its own deadline, so that one that is switched off does not
                // use up the time of the next.
                const Clock::time_point deadline = DeadlineOf(in);
                const bool answers = Prepare(in, deadline);
                const std::string idn = in.connection->Idn();
                // Prepare leaves error empty when the connection itself failed; the reason is then
                // fetched from there.
                if (!answers && in.error.empty()) {
                    in.error = in.connection->Error();
                }
                text += "Device " + std::to_string(device) + (kind == 0 ? " DAC " : " ADC ") +
                        std::to_string(chan) + ": " + RoleName(in) + ", " +
                        Printable(in.setup.resourceName) + ", " +
                        (answers ? Printable(TrimReply(idn)) : "no answer (" + in.error + ")") +
                        "\n";
                allAnswer = allAnswer && answers;
            }
        }
    }
    return text;
}

} // namespace qscpi
