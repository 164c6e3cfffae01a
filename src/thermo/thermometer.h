// The thermometer: a sensor wired to the voltmeter whose kind is
// "T-sensor", its calibration table, and the sensor settings (section
// "TermoMeter" of the settings file). A diode sensor is read as a voltage
// (T(V) mode); a resistance sensor is fed the fixed SensorCurrent and its
// voltage divided by that current gives ohms (T(R) mode).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "daq/analog_io.h"
#include "platform/fixed_text.h"
#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"
#include "thermo/sensor_table.h"

namespace quorbit::thermo {

// The two failure results of ReadTemperature.
constexpr float kNoSensor = -1.0f;           // no voltmeter has the kind "T-sensor"
constexpr float kOutsideCalibration = -2.0f; // the reading lies outside the table

// Room for a path of 255 characters.
constexpr std::size_t kSensorFileNameSize = 256;

struct ThermometerSettings {
    std::uint16_t TR = 1;        // "T(R)?": 0 T(V), 1 T(R)
    float SensorCurrent = 1e-5f; // A through a resistance sensor, 1e-10..1e10
    FixedText<kSensorFileNameSize> FileName{"nul"};
};

// Controls of the TermoMeter Setup dialog.
constexpr int kThermometerSetupTemplate = 172;
enum ThermometerSetupControl : int {
    SetupTV = 1229,
    SetupTR = 1230,
    SetupSensorCurrent = 999,
    SetupFileName = 996,
    SetupBrowse = 2002, // ">>"
};

struct Thermometer {
    Thermometer();
    Thermometer(const Thermometer&) = delete;
    Thermometer& operator=(const Thermometer&) = delete;

    ThermometerSettings settings;
    SensorTable table;
    SettingTable setupTable; // the TermoMeter Setup table; its rows refer to `settings`
};

// The rows of the TermoMeter Setup table over the settings.
SettingTable MakeThermometerTable(ThermometerSettings& settings);

// Reads the three keys, then the calibration file they name.
void LoadThermometerSettings(Ui& ui, Thermometer& thermometer, std::string_view path);
void SaveThermometerSettings(Ui& ui, Thermometer& thermometer, std::string_view path);
// Joins the load-all and save-all lists at the thermometer's position.
void JoinThermometerSettings(SettingsRegistry& registry, Ui& ui, Thermometer& thermometer);

// The sample temperature in kelvin from the T-sensor voltmeter (averaged as
// every voltage is), or kNoSensor, or kOutsideCalibration. A thermometer of
// null reads as one without calibration.
float ReadTemperature(daq::DaqState& daq, const Thermometer* thermometer);

// The text the temperature displays show: "%8.2f" of a valid temperature,
// "V not def" without a sensor, "InterpErr" outside the calibration, "err
// ???" for any other negative value.
std::string TemperatureText(float kelvin);

} // namespace quorbit::thermo
