// The temperature sweeps: while the user slowly changes the sample's
// temperature by hand, Ic(T) finds the critical current of every connected
// voltmeter's junction at each point and V(T) records the voltages. The x
// of every point is the temperature in kelvin from the thermometer; a point
// whose temperature cannot be read is taken again after a beep, for as long
// as it takes (Escape ends the run).
#pragma once

#include <cstdint>

#include "measure/measurement.h"
#include "platform/dialog.h"
#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit::measure {

constexpr int kVTOptionsTemplate = 1557;

// The V(T) Options (section "Measure:V(T)").
struct VTSettings {
    std::uint16_t Delay = 100; // "V(T)_Delay": ms between two points, 0..10000
    // "V(T)_DeltaT": the smallest temperature step between points, 0..1000.
    // Edited and stored; no measurement uses it.
    float DeltaT = 0.1f;
};

SettingTable MakeVTOptionsTable(VTSettings& settings);
// Joins the load-all and save-all lists right after the Ic(H) setup.
void JoinVTSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table);

// Both return 0 when a channel they need is missing (after saying so), else
// 1. Ic(T) needs context.icH (the search settings).
int MeasureIcT(MeasureContext& context, platform::Dialog& dialog);
int MeasureVT(MeasureContext& context, platform::Dialog& dialog);

} // namespace quorbit::measure
