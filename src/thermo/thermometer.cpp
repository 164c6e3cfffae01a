/*
 * Turns the voltage of the T-sensor channel into kelvin through a calibration table, and keeps the
 * sensor settings. Loading fills the settings first and then reads the calibration file they name;
 * ReadTemperature later uses both. Failures travel as negative temperatures, which TemperatureText
 * turns into words.
 */
#include "thermo/thermometer.h"

#include <cmath>
#include <cstdio>

namespace quorbit::thermo {

namespace {
constexpr std::string_view kSection = "TermoMeter";
}

// Each row ties a dialog control to a field of s and a settings key, so one table serves the
// dialog, loading and saving.
SettingTable MakeThermometerTable(ThermometerSettings& s) {
    SettingTable t;
    t.rows.push_back(RadioGroupRow(SetupTV, s.TR, kSection, "T(R)?"));
    t.rows.push_back(
        RealRow(SetupSensorCurrent, s.SensorCurrent, kSection, "SensorCurrent", 1e-10f, 1e10f));
    t.rows.push_back(TextRow(SetupFileName, TextTarget(s.FileName), kSection, "FileName",
                             static_cast<std::uint16_t>(kSensorFileNameSize)));
    return t;
}

// settings is declared before setupTable and so exists when the rows are bound to it. A copied
// table would still point at the first object's settings, hence the deleted copy operations.
Thermometer::Thermometer() : setupTable(MakeThermometerTable(settings)) {}

void LoadThermometerSettings(Ui& ui, Thermometer& th, std::string_view path) {
    LoadTable(ui, th.setupTable, path);
    // Must follow LoadTable, which supplies the FileName used here.
    LoadSensorTable(ui, th.table, th.settings.FileName.view());
}

void SaveThermometerSettings(Ui& ui, Thermometer& th, std::string_view path) {
    SaveTable(ui, th.setupTable, path);
}

void JoinThermometerSettings(SettingsRegistry& registry, Ui& ui, Thermometer& th) {
    // Both callbacks hold ui and th by reference, so these must live as long as the registry may
    // call them.
    registry.Join(
        SettingsSlot::Thermometer,
        [&ui, &th](std::string_view path) { LoadThermometerSettings(ui, th, path); },
        [&ui, &th](std::string_view path) { SaveThermometerSettings(ui, th, path); });
}

float ReadTemperature(daq::DaqState& daq, const Thermometer* th) {
    const int v = daq::FindTSensorVoltage(daq.channels);
    if (v < 0)
        return kNoSensor;
    const double volts = daq::GetVoltage(daq, static_cast<std::int16_t>(v)).volts;
    // Tested after the channel lookup, so a missing sensor gives kNoSensor even when there is no
    // thermometer.
    if (th == nullptr)
        return kOutsideCalibration;
    // The magnitude is used, so reversed sensor leads give the same temperature.
    double x = std::fabs(volts);
    if (th->settings.TR != 0) {
        // A current of 0 (a hand-edited settings file) gives no resistance.
        if (th->settings.SensorCurrent == 0.0f)
            return kOutsideCalibration;
        // For example, 0.5 V at 1e-5 A gives 50000 ohms to look up.
        x = std::fabs(volts / th->settings.SensorCurrent);
    }
    float kelvin = 0.0f;
    if (Interpolate(th->table.x.data(), th->table.t.data(), th->table.count, static_cast<float>(x),
                    kelvin) == 0)
        return kOutsideCalibration;
    return kelvin;
}

std::string TemperatureText(float kelvin) {
    // The exact comparison works because the codes are returned unchanged; both must be tested
    // before the general negative case.
    if (kelvin == kNoSensor)
        return "V not def";
    if (kelvin == kOutsideCalibration)
        return "InterpErr";
    if (kelvin < 0.0f)
        return "err ???";
    char text[64];
    std::snprintf(text, sizeof text, "%8.2f", static_cast<double>(kelvin));
    return text;
}

} // namespace quorbit::thermo
