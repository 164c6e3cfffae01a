/*
 * Turns the text of an INI file into the setup of one device. ReadDeviceSetup reads the device's
 * section once into SectionKeys, and ReadChannels asks it for one channel after another through
 * ChannelKeys, which puts the channel's name before each key. A channel's resource name goes
 * through ParseResource, which splits it into fields and hands them to the parser for its
 * interface. Setup fields begin with the defaults of their structs, and a number that is missing,
 * unreadable or out of range leaves the default without an error.
 */
#include "scpi_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "comedi_config.h"

namespace qscpi {

namespace {

// ASCII only and independent of the locale, so a name compares the same on every system.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// The ::-separated fields of a resource name.
std::vector<std::string_view> Fields(std::string_view text) {
    // At least one field is pushed even for empty text, so callers may use f[0] unchecked. The cap
    // of eight lies above the six fields the longest accepted name has: a name with more still
    // arrives with too many and is refused by the parsers' size checks.
    std::vector<std::string_view> fields;
    while (fields.size() < 8) {
        const std::size_t sep = text.find("::");
        fields.push_back(text.substr(0, sep));
        if (sep == std::string_view::npos) {
            break;
        }
        text.remove_prefix(sep + 2);
    }
    return fields;
}

// Digits after an interface name ("TCPIP0"): the board number, ignored.
bool BoardSuffix(std::string_view rest) {
    for (char c : rest) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    // An empty suffix passes too: "TCPIP" and "TCPIP0" are both accepted, "TCPIPx" is not.
    return rest.size() <= 3;
}

bool ParseInteger(std::string_view s, int& value, int base = 10) {
    // std::from_chars takes no 0x prefix, so it has to go first; a bare "0x" is then empty and
    // refused.
    if (base == 16 && StartsWith(s, "0x")) {
        s.remove_prefix(2);
    }
    if (s.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    // The whole text must be digits. For "12x" the function returns false although value already
    // holds 12, so callers must not use value after a failure.
    return ec == std::errc() && end == s.data() + s.size();
}

// A USB id is written in hex with 0x, or in decimal.
bool ParseUsbId(std::string_view s, int& value) {
    // The prefix decides the base: "0x10" is 16, "10" is ten, and "1A" without 0x is refused. A
    // USB id has 16 bits, hence the upper bound.
    const bool hex = StartsWith(s, "0x");
    return ParseInteger(s, value, hex ? 16 : 10) && value >= 0 && value <= 0xFFFF;
}

bool ParseTcp(const std::vector<std::string_view>& f, Resource& r) {
    // Exactly TCPIP, host, port and SOCKET. The size is tested first, since the later tests index
    // f[1] and f[3].
    if (f.size() != 4 || !SameText(f[3], "SOCKET") || f[1].empty() || f[1].size() > 253) {
        return false;
    }
    int port = 0;
    if (!ParseInteger(f[2], port) || port < 1 || port > 65535) {
        return false;
    }
    r.kind = LinkKind::Tcp;
    r.host.assign(f[1]);
    r.port = port;
    return true;
}

bool ParseSerial(const std::vector<std::string_view>& f, Resource& r) {
    if (f.size() > 2 || (f.size() == 2 && !SameText(f[1], "INSTR"))) {
        return false;
    }
    // The caller has checked that the field starts with ASRL, so cutting four characters is within
    // bounds. What remains is either a device path or a port number.
    const std::string_view name = f[0].substr(4);
    int number = 0;
    if (!name.empty() && name.front() == '/') {
        r.path.assign(name);
    } else if (ParseInteger(name, number) && number >= 1 && number <= 256) {
        // The numbers count from 1 and the ttyS devices from 0: ASRL1 becomes /dev/ttyS0, ASRL256
        // becomes /dev/ttyS255.
        r.path = "/dev/ttyS" + std::to_string(number - 1);
    } else {
        return false;
    }
    r.kind = LinkKind::Serial;
    return true;
}

bool ParseUsb(const std::vector<std::string_view>& f, Resource& r) {
    if (f.size() < 4 || f.size() > 6 || !SameText(f.back(), "INSTR")) {
        return false;
    }
    if (!ParseUsbId(f[1], r.vendor) || !ParseUsbId(f[2], r.product)) {
        return false;
    }
    // With four fields (USB, vendor, product, INSTR) f[3] is the closing INSTR and no serial
    // number, so serial stays empty. From five on f[3] is the serial number; a sixth field before
    // INSTR is accepted and not used.
    if (f.size() >= 5) {
        r.serial.assign(f[3]);
    }
    r.kind = LinkKind::Usbtmc;
    return true;
}

// The fallback comes back for any other word, which lets a caller tell "no" from an unknown word
// by asking with both fallbacks, as OnOff does.
bool ParseYes(std::string_view value, bool fallback) {
    if (SameText(value, "yes") || SameText(value, "on") || SameText(value, "true") ||
        value == "1") {
        return true;
    }
    if (SameText(value, "no") || SameText(value, "off") || SameText(value, "false") ||
        value == "0") {
        return false;
    }
    return fallback;
}

std::string LowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = Lower(c);
    }
    return out;
}

// The keys of a device's section, read in one pass (a channel has some
// twenty keys, and a file may hold sixteen devices of sixteen channels):
// names without regard to case, the first of a name wins.
class SectionKeys {
public:
    SectionKeys(std::string_view text, std::string_view section) {
        for (auto& [key, value] : qcomedi::ReadIniSection(text, section)) {
            // emplace does nothing when the key exists, which is what makes the first of two equal
            // names win. Keys are stored in lower case, and Find lowers its argument the same way.
            keys_.emplace(LowerText(key), std::move(value));
        }
    }

    // Leaves value untouched when the key is missing.
    bool Find(const std::string& key, std::string& value) const {
        const auto it = keys_.find(LowerText(key));
        if (it == keys_.end()) {
            return false;
        }
        value = it->second;
        return true;
    }

private:
    std::unordered_map<std::string, std::string> keys_;
};

// The key prefix of a channel: "Dac0." and the like.
class ChannelKeys {
public:
    ChannelKeys(const SectionKeys& section, std::string prefix)
        : section_(section), prefix_(std::move(prefix)) {}

    bool Find(std::string_view key, std::string& value) const {
        return section_.Find(prefix_ + "." + std::string(key), value);
    }

    // Changes field only for an integer within min and max, both included: Timeout=0 with limits 1
    // to 600000 keeps the 2000 ms of the struct. The limits given must fit an int, because the
    // value is narrowed after the test.
    void Int(std::string_view key, int& field, long long min, long long max) const {
        std::string value;
        long long n = 0;
        if (Find(key, value) && qcomedi::ParseIniInteger(value, n) && n >= min && n <= max) {
            field = static_cast<int>(n);
        }
    }

    // Same rule as Int, for finite numbers; infinity and NaN are already refused by
    // ParseConfigNumber.
    void Number(std::string_view key, double& field, double min, double max) const {
        std::string value;
        double x = 0;
        if (Find(key, value) && ParseConfigNumber(value, x) && x >= min && x <= max) {
            field = x;
        }
    }

    void Flag(std::string_view key, bool& field) const {
        std::string value;
        if (Find(key, value)) {
            // The present value of the field is the fallback, so an unknown word changes nothing.
            field = ParseYes(value, field);
        }
    }

    void OnOff(std::string_view key, int& field) const {
        std::string value;
        if (Find(key, value)) {
            // A word neither yes nor no leaves the field as it was.
            field = ParseYes(value, false) ? 1 : (ParseYes(value, true) ? field : 0);
        }
    }

    // The file names the terminator by a word, since control characters cannot be written in a
    // value. Any other word keeps the field.
    void Terminator(std::string_view key, std::string& field) const {
        std::string value;
        if (!Find(key, value)) {
            return;
        }
        if (SameText(value, "lf")) {
            field = "\n";
        } else if (SameText(value, "cr")) {
            field = "\r";
        } else if (SameText(value, "crlf")) {
            field = "\r\n";
        }
    }

private:
    // Held by reference: the SectionKeys must outlive this object.
    const SectionKeys& section_;
    std::string prefix_;
};

void ReadSerial(const ChannelKeys& keys, SerialSetup& s) {
    keys.Int("Baud", s.baud, 50, 4000000);
    keys.Int("DataBits", s.dataBits, 5, 8);
    keys.Int("StopBits", s.stopBits, 1, 2);
    std::string value;
    if (keys.Find("Parity", value)) {
        constexpr std::pair<std::string_view, Parity> kParities[] = {{"none", Parity::None},
                                                                     {"odd", Parity::Odd},
                                                                     {"even", Parity::Even},
                                                                     {"mark", Parity::Mark},
                                                                     {"space", Parity::Space}};
        // A word not in the table matches no entry and leaves the parity as it was; Flow below
        // works the same way.
        for (const auto& [name, parity] : kParities) {
            if (SameText(value, name)) {
                s.parity = parity;
            }
        }
    }
    if (keys.Find("Flow", value)) {
        constexpr std::pair<std::string_view, Flow> kFlows[] = {{"none", Flow::None},
                                                                {"xonxoff", Flow::XonXoff},
                                                                {"rtscts", Flow::RtsCts},
                                                                {"dtrdsr", Flow::DtrDsr}};
        for (const auto& [name, flow] : kFlows) {
            if (SameText(value, name)) {
                s.flow = flow;
            }
        }
    }
}

// The channels of one kind, from 0 up to the first one without a resource.
std::vector<ChannelSetup> ReadChannels(const SectionKeys& section, std::string_view kind,
                                       bool source) {
    std::vector<ChannelSetup> channels;
    for (int n = 0; n < kMaxChannels; ++n) {
        const std::string name = std::string(kind) + std::to_string(n);
        ChannelSetup c;
        // The numbering has to be without gaps: with Dac0 and Dac2 given but no Dac1, only Dac0 is
        // read. A key with an empty value ends the list as well.
        if (!section.Find(name, c.resourceName) || c.resourceName.empty()) {
            break;
        }
        // A name we cannot reach stays a channel that fails every call, so
        // the numbers of the channels after it do not move.
        ParseResource(c.resourceName, c.resource);
        const ChannelKeys keys(section, name);
        keys.Find("Model", c.model);
        keys.Int("Timeout", c.timeoutMs, 1, 600000);
        keys.Flag("Reset", c.reset);
        ReadSerial(keys, c.serial);
        keys.Terminator("Terminator", c.readTerminator);
        keys.Terminator("WriteTerminator", c.writeTerminator);
        if (source) {
            // The lower limit keeps out zero and negative values; a full scale of 0 would turn
            // every level written into 0 A.
            keys.Number("FullScale", c.fullScale, 1e-15, 100.0);
            keys.Number("Compliance", c.compliance, 0.0, 2000.0);
            keys.Number("SourceRange", c.sourceRange, 0.0, 100.0);
            keys.Flag("OutputOn", c.outputOn);
        } else {
            // Zero is allowed here and for Nplc because it is the struct's own mark for "not
            // given".
            keys.Number("Range", c.range, 0.0, 1e12);
            keys.Number("Nplc", c.nplc, 0.0, 100.0);
            keys.OnOff("Filter", c.filter);
            keys.OnOff("Autozero", c.autozero);
            keys.Int("Channel", c.senseChannel, 1, 2);
            // The input goes into the controller's query: letters and
            // digits only, so that it cannot add a command of its own.
            keys.Find("Input", c.input);
            const bool plain = std::all_of(c.input.begin(), c.input.end(), [](char ch) {
                return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                       (ch >= '0' && ch <= '9');
            });
            // A refused input is emptied rather than failing the channel, which then behaves as if
            // the key had not been written. "A1" passes, "A;B" and "A?" do not.
            if (c.input.size() > 8 || !plain) {
                c.input.clear();
            }
            keys.Flag("Kelvin", c.kelvin);
        }
        channels.push_back(std::move(c));
    }
    return channels;
}

} // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Parses into a local Resource and hands it over only on success. A parser may have filled in a
// vendor id or the like before it failed, and the caller would otherwise see that half-read name;
// instead it gets a default Resource of kind None.
bool ParseResource(std::string_view text, Resource& resource) {
    Resource r;
    bool ok = false;
    if (!text.empty() && text.front() == '/') {
        r.path.assign(text);
        // A bare path carries no interface name, so its beginning decides: any path other than
        // /dev/usbtmc... is taken for a serial device.
        r.kind = StartsWith(text, "/dev/usbtmc") ? LinkKind::Usbtmc : LinkKind::Serial;
        ok = true;
    } else {
        const std::vector<std::string_view> f = Fields(text);
        // StartsWith must come before substr, which throws when the start lies beyond the end of a
        // short field.
        if (StartsWith(f[0], "TCPIP") && BoardSuffix(f[0].substr(5))) {
            ok = ParseTcp(f, r);
        } else if (StartsWith(f[0], "ASRL")) {
            ok = ParseSerial(f, r);
        } else if (StartsWith(f[0], "USB") && BoardSuffix(f[0].substr(3))) {
            ok = ParseUsb(f, r);
        }
    }
    resource = ok ? std::move(r) : Resource();
    return ok;
}

// Accepts blanks around the number and one leading plus sign, but nothing else after it: "1e-3 "
// is read, "5 V" is refused. number is written only on success.
bool ParseConfigNumber(std::string_view value, double& number) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    // std::from_chars accepts a minus sign but no plus. It also ignores the locale, so the decimal
    // separator is a point everywhere.
    if (!value.empty() && value.front() == '+') {
        value.remove_prefix(1);
    }
    double x = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), x);
    if (ec != std::errc() || !std::isfinite(x)) {
        return false;
    }
    for (const char* p = end; p != value.data() + value.size(); ++p) {
        if (*p != ' ' && *p != '\t') {
            return false;
        }
    }
    number = x;
    return true;
}

// A section that does not exist gives a setup without channels, for which Present() is false.
DeviceSetup ReadDeviceSetup(std::string_view text, int device) {
    DeviceSetup setup;
    const SectionKeys section(text, "Device" + std::to_string(device));
    std::string value;
    long long type = 0;
    // An unreadable, negative or too large Type keeps the default board type code; the rest of the
    // section is still read.
    if (section.Find("Type", value) && qcomedi::ParseIniInteger(value, type) && type >= 0 &&
        type <= 0x7FFFFFFF) {
        setup.type = static_cast<std::uint32_t>(type);
    }
    setup.dacs = ReadChannels(section, "Dac", true);
    setup.adcs = ReadChannels(section, "Adc", false);
    return setup;
}

std::string LoadConfigText() {
    return qcomedi::LoadConfigText(kConfigEnvironment, kConfigFileName);
}

} // namespace qscpi
