/*
 * Tells the user which settings a data file has replaced. One snapshot of the channels, the
 * averaging and the Ic(H) rows has to be taken before the file is read and another after it, as
 * nothing here remembers an earlier state. SettingChanges walks the two side by side and turns
 * each difference into a line, and OpenedSettingsNotice frames those lines. Values are compared as
 * the text the user reads, not as stored numbers.
 */
#include "app/opened_settings.h"

#include <cstdio>
#include <variant>

#include "app/program.h"
#include "settings/setting_table.h"

namespace quorbit::app {

namespace {

// Six significant digits, without trailing zeros: 50.0 gives "50", 1234567 gives "1.23457e+06".
// Compare sees this text, so two values that agree in those digits produce no line.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Adds a line such as "Current 2 resistance (Ohm): 100 -> 50", or nothing when the texts are
// equal.
void Compare(std::vector<std::string>& out, const std::string& what, const std::string& before,
             const std::string& after) {
    if (before != after)
        out.push_back(what + ": " + before + " -> " + after);
}

// A row's target is either a text target or a pointer to a number; one that is not set reads as an
// empty text and is not dereferenced.
std::string ValueText(const SettingField& row) {
    return std::visit(
        [](const auto& target) -> std::string {
            using T = std::decay_t<decltype(target)>;
            // Decided at compile time, because the other branch dereferences a pointer and must
            // not be compiled for a TextTarget.
            if constexpr (std::is_same_v<T, TextTarget>)
                return target.IsValid() ? std::string(target.View()) : std::string();
            else
                return target != nullptr ? Number(static_cast<double>(*target)) : std::string();
        },
        row.target);
}

} // namespace

// The Ic(H) rows refer to the live values, so their texts are made now; keeping the rows instead
// would show the new values in both snapshots.
SettingsSeen SeeSettings(const daq::VirtualChannels& channels, const daq::AveragingSettings& a,
                         const SettingTable& icHSetup) {
    SettingsSeen s;
    s.currents = channels.VirtualCurrents;
    s.voltages = channels.VirtualVoltages;
    s.averaging = a;
    for (const SettingField& row : icHSetup.rows)
        s.icH.emplace_back("[" + std::string(row.section) + "] " + std::string(row.key),
                           ValueText(row));
    return s;
}

SettingsSeen SeeSettings(const Program& program) {
    return SeeSettings(program.daq.channels, program.daq.averaging, program.icHSetupTable);
}

std::vector<std::string> SettingChanges(const SettingsSeen& before, const SettingsSeen& after) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < before.currents.size(); ++i) {
        const daq::VirtualCurrent& b = before.currents[i];
        const daq::VirtualCurrent& a = after.currents[i];
        const std::string name = "Current " + std::to_string(i);
        Compare(out, name + " kind", std::string(daq::CurrentKindText(b.kind)),
                std::string(daq::CurrentKindText(a.kind)));
        Compare(out, name + " comment", b.comment.str(), a.comment.str());
        Compare(out, name + " DAC card", std::to_string(b.DACSlot), std::to_string(a.DACSlot));
        Compare(out, name + " DAC channel", std::to_string(b.DACChan), std::to_string(a.DACChan));
        Compare(out, name + " resistance (Ohm)", Number(b.R), Number(a.R));
        Compare(out, name + " check card", std::to_string(b.ADCSlot), std::to_string(a.ADCSlot));
        Compare(out, name + " check channel", std::to_string(b.ADCChan), std::to_string(a.ADCChan));
        Compare(out, name + " check gain", Number(b.ADCGain), Number(a.ADCGain));
        Compare(out, name + " check external gain", Number(b.extGain), Number(a.extGain));
        Compare(out, name + " Check Current", std::to_string(b.flag), std::to_string(a.flag));
    }
    for (std::size_t i = 0; i < before.voltages.size(); ++i) {
        const daq::VirtualVoltage& b = before.voltages[i];
        const daq::VirtualVoltage& a = after.voltages[i];
        const std::string name = "Voltage " + std::to_string(i);
        Compare(out, name + " kind", std::string(daq::VoltageKindText(b.kind)),
                std::string(daq::VoltageKindText(a.kind)));
        Compare(out, name + " comment", b.comment.str(), a.comment.str());
        Compare(out, name + " ADC card", std::to_string(b.ADCSlot), std::to_string(a.ADCSlot));
        Compare(out, name + " ADC channel", std::to_string(b.ADCChan), std::to_string(a.ADCChan));
        Compare(out, name + " gain", Number(b.ADCGain), Number(a.ADCGain));
        Compare(out, name + " external gain", Number(b.extGain), Number(a.extGain));
    }
    const daq::AveragingSettings& b = before.averaging;
    const daq::AveragingSettings& a = after.averaging;
    // Taking doubles lets one helper serve counts and rates alike; Number prints a whole value
    // such as 16 without a decimal point.
    const auto field = [&](const char* name, double x, double y) {
        Compare(out, std::string("Averaging ") + name, Number(x), Number(y));
    };
    field("current times", b.GetCurrentAveragingTimes, a.GetCurrentAveragingTimes);
    field("current start", b.GetCurrentAveragingStart, a.GetCurrentAveragingStart);
    field("voltage times", b.GetVoltageAveragingTimes, a.GetVoltageAveragingTimes);
    field("voltage start", b.GetVoltageAveragingStart, a.GetVoltageAveragingStart);
    field("turbo", b.TurboAveraging, a.TurboAveraging);
    field("turbo sample rate", b.TA_SampleRate, a.TA_SampleRate);
    // Rows are paired by position and labelled from the earlier snapshot, so both must come from
    // the same table; the shorter list ends the loop.
    for (std::size_t i = 0; i < before.icH.size() && i < after.icH.size(); ++i)
        Compare(out, "Ic(H) setup " + before.icH[i].first, before.icH[i].second,
                after.icH[i].second);
    return out;
}

// An empty list still gives the heading and the closing hint, so the caller decides whether there
// is anything to tell.
std::string OpenedSettingsNotice(std::string_view path, const std::vector<std::string>& changes) {
    std::string text = "The info file of\n" + std::string(path) +
                       "\nholds the settings it was measured with; they are now in force:\n\n";
    for (const std::string& line : changes)
        text += "  " + line + "\n";
    text += "\nOptions > Load Options reads the settings file again and brings back\n"
            "the settings saved there (changes not saved with Save Options are not in it).\n"
            "To keep the settings in force when a file is opened, clear\n"
            "\"Apply the settings of opened files\" in Options > Other Options.\n";
    return text;
}

} // namespace quorbit::app
