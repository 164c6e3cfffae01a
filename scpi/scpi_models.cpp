#include "scpi_models.h"

#include <array>
#include <charconv>

namespace qscpi {

namespace {

const std::vector<double> kMeterRanges = {0.1, 1, 10, 100, 1000};

const std::array<Model, 16>& Models() {
    static const std::array<Model, 16> models = {{
        {"6221", Family::K6221, true, false, {}, 0},
        {"2400", Family::K2400, true, true, {0.2, 2, 20, 200}, 2500},
        {"2410", Family::K2400, true, true, {0.2, 2, 20, 1000}, 2500},
        {"2450", Family::K2450, true, true, {0.02, 0.2, 2, 20, 200}, 1000},
        {"GS200", Family::GS200, true, false, {}, 0},
        {"2182A", Family::K2182A, false, true, {0.01, 0.1, 1, 10, 100}, 1024},
        {"2000", Family::K2000, false, true, kMeterRanges, 1024},
        {"DMM6500", Family::DMM6500, false, true, kMeterRanges, 1000},
        {"34401A", Family::K34401, false, true, kMeterRanges, 512},
        {"34461A", Family::K3446x, false, true, kMeterRanges, 1000},
        {"34465A", Family::K3446x, false, true, kMeterRanges, 1000},
        {"336", Family::Lakeshore, false, false, {}, 0},
        {"340", Family::Lakeshore, false, false, {}, 0},
        {"350", Family::Lakeshore, false, false, {}, 0},
        {"372", Family::Lakeshore, false, false, {}, 0},
        {"2182", Family::K2182A, false, true, {0.01, 0.1, 1, 10, 100}, 1024},
    }};
    return models;
}

std::string OnOff(int on) {
    return on != 0 ? "ON" : "OFF";
}

std::string SourceRangeOf(const ChannelSetup& s) {
    return FormatNumber(s.sourceRange > 0 ? s.sourceRange : s.fullScale);
}

std::string Input(const Model& model, const ChannelSetup& s) {
    if (!s.input.empty()) {
        return s.input;
    }
    return model.name == "372" ? "1" : "A";
}

} // namespace

const Model* FindModel(std::string_view name) {
    if (name.size() >= 5 && SameText(name.substr(0, 5), "MODEL")) {
        name.remove_prefix(5);
        while (!name.empty() && name.front() == ' ') {
            name.remove_prefix(1);
        }
    }
    // A GS200 answers its type number, GS210 or GS211, to *IDN?.
    if (name.size() >= 3 && SameText(name.substr(0, 3), "GS2")) {
        name = "GS200";
    }
    for (const Model& m : Models()) {
        if (SameText(m.name, name)) {
            return &m;
        }
    }
    return nullptr;
}

bool IsThermometer(const Model& model) {
    return model.family == Family::Lakeshore;
}

std::string FormatNumber(double value) {
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::vector<std::string> SourceSetup(const Model& model, const ChannelSetup& s) {
    std::vector<std::string> c;
    const bool limit = s.compliance > 0;
    switch (model.family) {
    case Family::K6221:
        c.push_back(":SOUR:CURR:RANG " + SourceRangeOf(s));
        if (limit) {
            c.push_back(":SOUR:CURR:COMP " + FormatNumber(s.compliance));
        }
        break;
    case Family::K2400:
        c = {":SOUR:FUNC CURR", ":SOUR:CURR:MODE FIX", ":SOUR:CURR:RANG " + SourceRangeOf(s)};
        if (limit) {
            c.push_back(":SENS:VOLT:PROT " + FormatNumber(s.compliance));
        }
        break;
    case Family::K2450:
        c = {":SOUR:FUNC CURR", ":SOUR:CURR:RANG " + SourceRangeOf(s)};
        if (limit) {
            c.push_back(":SOUR:CURR:VLIM " + FormatNumber(s.compliance));
        }
        break;
    case Family::GS200:
        c = {":SOUR:FUNC CURR", ":SOUR:RANG " + SourceRangeOf(s)};
        if (limit) {
            c.push_back(":SOUR:PROT:VOLT " + FormatNumber(s.compliance));
        }
        break;
    default:
        break;
    }
    return c;
}

namespace {

// How each meter family is set to DC volts, and the headers of its
// integration time, filter and autozero (null: it has none).
struct MeterCommands {
    Family family;
    std::vector<std::string_view> function;
    const char* nplc;
    const char* filter;
    const char* autozero;
};

const std::vector<MeterCommands>& MeterTable() {
    static const std::vector<MeterCommands> table = {
        {Family::K2182A,
         {":SENS:FUNC 'VOLT'"},
         ":SENS:VOLT:NPLC ",
         ":SENS:VOLT:DFIL:STAT ",
         ":SYST:AZER "},
        {Family::K2000,
         {":SENS:FUNC 'VOLT:DC'"},
         ":SENS:VOLT:DC:NPLC ",
         ":SENS:VOLT:DC:AVER:STAT ",
         ":SYST:AZER:STAT "},
        {Family::DMM6500,
         {":SENS:FUNC \"VOLT:DC\""},
         ":SENS:VOLT:DC:NPLC ",
         ":SENS:VOLT:DC:AVER:STAT ",
         ":SENS:VOLT:DC:AZER "},
        {Family::K34401,
         {":SENS:FUNC \"VOLT:DC\"", ":TRIG:SOUR IMM"},
         ":SENS:VOLT:DC:NPLC ",
         nullptr,
         ":SENS:ZERO:AUTO "},
        {Family::K3446x,
         {":SENS:FUNC \"VOLT:DC\"", ":TRIG:SOUR IMM"},
         ":SENS:VOLT:DC:NPLC ",
         nullptr,
         ":SENS:VOLT:DC:ZERO:AUTO "},
        {Family::K2400,
         {":SENS:FUNC \"VOLT\"", ":FORM:ELEM VOLT"},
         ":SENS:VOLT:NPLC ",
         ":SENS:AVER:STAT ",
         ":SYST:AZER "},
        {Family::K2450,
         {":SENS:FUNC \"VOLT\""},
         ":SENS:VOLT:NPLC ",
         ":SENS:VOLT:AVER ",
         ":SENS:VOLT:AZER "},
    };
    return table;
}

} // namespace

std::vector<std::string> MeterSetup(const Model& model, const ChannelSetup& s) {
    std::vector<std::string> c;
    for (const MeterCommands& m : MeterTable()) {
        if (m.family != model.family) {
            continue;
        }
        c.assign(m.function.begin(), m.function.end());
        if (m.family == Family::K2182A) {
            c.push_back(":SENS:CHAN " + std::to_string(s.senseChannel));
        }
        if (s.nplc > 0) {
            c.push_back(m.nplc + FormatNumber(s.nplc));
        }
        if (s.filter >= 0 && m.filter != nullptr) {
            c.push_back(m.filter + OnOff(s.filter));
        }
        if (s.autozero >= 0) {
            c.push_back(m.autozero + OnOff(s.autozero));
        }
    }
    return c;
}

std::string LevelCommand(const Model& model, double amps) {
    switch (model.family) {
    case Family::K2400:
        return ":SOUR:CURR:LEV " + FormatNumber(amps);
    case Family::GS200:
        return ":SOUR:LEV " + FormatNumber(amps);
    default:
        return ":SOUR:CURR " + FormatNumber(amps);
    }
}

std::string OutputOnCommand(const Model&) {
    return ":OUTP ON";
}

std::string RangeCommand(const Model& model, const ChannelSetup& s, double volts) {
    const std::string v = FormatNumber(volts);
    switch (model.family) {
    case Family::K2182A:
        return ":SENS:VOLT:CHAN" + std::to_string(s.senseChannel) + ":RANG " + v;
    case Family::K2400:
    case Family::K2450:
        return ":SENS:VOLT:RANG " + v;
    default:
        return ":SENS:VOLT:DC:RANG " + v;
    }
}

std::string ReadQuery(const Model& model, const ChannelSetup& s) {
    if (model.family == Family::Lakeshore) {
        const char* query = s.kelvin ? "KRDG? " : (model.name == "372" ? "RDGR? " : "SRDG? ");
        return query + Input(model, s);
    }
    return ":READ?";
}

std::string CountCommand(const Model& model, std::size_t count) {
    const std::string n = std::to_string(count);
    switch (model.family) {
    case Family::K2400:
        return ":TRIG:COUN " + n;
    case Family::K2450:
    case Family::DMM6500:
        return ":SENS:COUN " + n;
    default:
        return ":SAMP:COUN " + n;
    }
}

std::string BufferQuery(const Model& model, std::size_t count) {
    if (model.family == Family::K2450 || model.family == Family::DMM6500) {
        // These keep their readings in a reading buffer and answer only the
        // last one to :READ?: trigger into the buffer, then ask for it.
        return ":TRAC:CLE \"defbuffer1\";:TRAC:TRIG \"defbuffer1\";:TRAC:DATA? 1," +
               std::to_string(count) + ",\"defbuffer1\"";
    }
    return ":READ?";
}

std::string_view ErrorQuery(const Model& model) {
    return model.family == Family::Lakeshore ? std::string_view() : ":SYST:ERR?";
}

double RangeFor(const Model& model, const ChannelSetup& setup, double span) {
    // Channel 2 of a 2182A has the 100 mV, 1 V and 10 V ranges only.
    static const std::vector<double> k2182Channel2 = {0.1, 1, 10};
    const std::vector<double>& ranges =
        model.family == Family::K2182A && setup.senseChannel == 2 ? k2182Channel2 : model.ranges;
    if (ranges.empty()) {
        return span;
    }
    for (double r : ranges) {
        if (r >= span * (1 - 1e-9)) {
            return r;
        }
    }
    return ranges.back();
}

double DefaultRange(const Model&, const ChannelSetup& setup) {
    return setup.range > 0 ? setup.range : 10.0;
}

} // namespace qscpi
