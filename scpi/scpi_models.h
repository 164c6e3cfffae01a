// The instruments we know and the part of each one's command set we use,
// from the makers' programming manuals: how a source is set to a current,
// limited in voltage and switched on; how a meter is set to DC volts, a
// range, an integration time, its filter and autozero, and read; how a
// controller's input is read; and where each keeps its errors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scpi_config.h"

namespace qscpi {

enum class Family {
    K6221,    // Keithley 6221 current source
    K2400,    // Keithley 2400 and 2410 SourceMeters (SCPI)
    K2450,    // Keithley 2450 SourceMeter (SCPI command set)
    GS200,    // Yokogawa GS200
    K2182A,   // Keithley 2182A nanovoltmeter
    K2000,    // Keithley 2000 multimeter
    DMM6500,  // Keithley DMM6500
    K34401,   // Keysight (Agilent, HP) 34401A
    K3446x,   // Keysight 34461A, 34465A
    Lakeshore // Lakeshore 336, 340, 350, 372
};

struct Model {
    std::string_view name;
    Family family;
    bool sources;  // can be a current source
    bool measures; // can be a voltmeter
    // The DC voltage ranges in volts, ascending (a thermometer has none).
    std::vector<double> ranges;
    // Readings one trigger can take into the instrument's buffer; 0 when we
    // read one at a time.
    std::size_t bufferSize;
};

// The model of a name as a configuration or *IDN? gives it ("2182A",
// "MODEL 2400", "34465A", "GS211" for a GS200, "MODEL372"); null when we do
// not know it.
const Model* FindModel(std::string_view name);

bool IsThermometer(const Model& model);

// The commands that set an instrument up for its role, sent once after the
// connection opens (the level and the output are not touched).
std::vector<std::string> SourceSetup(const Model& model, const ChannelSetup& setup);
std::vector<std::string> MeterSetup(const Model& model, const ChannelSetup& setup);

// The number as the commands carry it: "1.000000E-03".
std::string FormatNumber(double value);

std::string LevelCommand(const Model& model, double amps);
std::string OutputOnCommand(const Model& model);
// The voltmeter's range for a span in volts.
std::string RangeCommand(const Model& model, const ChannelSetup& setup, double volts);
// The query of one reading.
std::string ReadQuery(const Model& model, const ChannelSetup& setup);

// Buffered readings: the command that sets the count, and the query that
// gives the readings (after it, for some, FetchQuery).
std::string CountCommand(const Model& model, std::size_t count);
std::string BufferQuery(const Model& model, std::size_t count);

// The error query; empty for a model without an error queue, whose
// Standard Event Status Register (*ESR?) tells of errors instead.
std::string_view ErrorQuery(const Model& model);

// The smallest range of the model (and of the input the setup chooses)
// that holds the span, the largest when none does; the span itself when the
// model lists no ranges.
double RangeFor(const Model& model, const ChannelSetup& setup, double span);

// What 10 V of the channel stand for at gain 1 when Range is not given.
double DefaultRange(const Model& model, const ChannelSetup& setup);

} // namespace qscpi
