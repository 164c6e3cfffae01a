// The settings of the junction analysis (section "Analysis" of the
// settings file): what the Analysis window and quorbit-curves --analyse
// start from, and what the window saves when the user changes them.
#pragma once

#include <cstdint>

#include "analysis/analysis_report.h"
#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit::analysis {

struct AnalysisSettings {
    std::uint16_t kind = 0;      // AnalysisKind: 0 I-V, 1 Ic(H)
    std::uint16_t criterion = 0; // SwitchCriterion
    float threshold = 0.0f;      // volts; 0: the "Ic<H> Criteria" of the Ic(H) setup
    float jumpFraction = 0.5f;
    float rnFromIc = 1.0f;
    std::uint16_t rsjFit = 0;
    float fieldCalibration = 0.0f; // tesla per ampere of field current; 0: unknown
    float fieldFrom = 0.0f;        // amperes; both 0: the whole curve
    float fieldTo = 0.0f;
    // "Add Curves" adds J(x) too (its x is in junction widths, not field).
    std::uint16_t addProfile = 0;
};

// The table's rows refer to the settings, which must outlive it. Its
// control numbers are those of the Analysis window.
SettingTable MakeAnalysisSettingsTable(AnalysisSettings& settings);

// Joins the load-all and save-all lists after the math tables. The Ui and
// the table must outlive the registry's use of them.
void JoinAnalysisSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table);

// The options of a run: the threshold falls back on the Ic(H) criterion.
AnalysisOptions MakeAnalysisOptions(const AnalysisSettings& settings, float icHCriterion);

} // namespace quorbit::analysis
