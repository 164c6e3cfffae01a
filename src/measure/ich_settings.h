// The settings of the critical-current searches (section "Math" of the
// settings file, dialog "Ic<H> Setup"): how far the bias moves while it
// looks for the switching point, what counts as zero voltage, and the
// levels of the resonant-step search. Bias steps are DAC readings of the
// Sweep/Define Ic current; voltages are volts.
#pragma once

#include <cstdint>

#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit::measure {

constexpr int kIcHSetupTemplate = 1540;

struct IcHSettings {
    std::uint16_t ForwardStep = 1;   // bias increment while searching upward, 1..2048
    std::uint16_t BackwardStep = 32; // bias decrement when the search start is already switched
    // Zero voltage is |V| < Criterion; on the step is |V - StepVoltage| < Criterion.
    float Criterion = 5e-6f;
    std::uint16_t NumberOfTimes = 1; // confirmations of each switching point, 1..128
    std::uint16_t ZeroStep = 8;      // bias decrement while looking for zero voltage
    float ResetVoltage = 0.0f;       // the level the step search resets the sample below
    float StepVoltage = 0.0f;        // the voltage of the resonant step
    std::uint16_t ResetStabStep = 8; // bias raised before looking for the reset, 0..1024
};

// The "Ic<H> Setup" table; its rows refer to the settings, which must
// outlive it.
SettingTable MakeIcHSetupTable(IcHSettings& settings);

// Joins the load-all and save-all lists at the Ic(H) setup's position. The
// Ui and the table must outlive the registry's use of them.
void JoinIcHSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table);

} // namespace quorbit::measure
