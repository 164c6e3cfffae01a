// The settings of the curve math and the setting tables that bind them to
// section "Math" of the settings file and to the controls of their dialogs:
// the one-parameter dialogs of Smooth, Filter and Skip Extra Points, and
// Math Setup. Shift and Scale edit temporary values that start neutral on
// every run and are never stored.
#pragma once

#include <cstdint>

#include "settings/setting_table.h"
#include "settings/settings_registry.h"
#include "shell/ui.h"

namespace quorbit {

// Dialog templates of the math commands.
constexpr int kMathSetupTemplate = 151;
constexpr int kShiftTemplate = 201;
constexpr int kScaleTemplate = 1552;
constexpr int kSmoothTemplate = 1553;
constexpr int kSkipExtraPointsTemplate = 1554;
constexpr int kFilterTemplate = 1555;

struct MathSettings {
    std::uint16_t smoothParameter = 5;   // half-width of the moving average
    float filterParameter = 10.0f;       // spike amplitude, in y-axis units
    float sepCriticalAngle = 3.0f;       // degrees
    float icCriterion = 1.0e-5f;         // volts: the band of the zero-voltage branch
    std::uint16_t derivePoints = 4;      // half-width of the derivative window
    std::uint16_t deriveDiscardEdge = 1; // drop the window's half-width at both ends
    std::uint16_t deriveDiscardDir = 1;  // second half of a sweep uses its own x step
};

// The four tables of section "Math". Their rows refer to the MathSettings
// they were made from, which must outlive them.
struct MathSettingTables {
    SettingTable smoothing;       // template 1553
    SettingTable filter;          // template 1555
    SettingTable skipExtraPoints; // template 1554
    SettingTable mathSetup;       // template 151
};

MathSettingTables MakeMathSettingTables(MathSettings& settings);

// Joins the load-all and save-all lists at the position of the math tables:
// smoothing, filter, skip extra points, math setup, in this order. The Ui
// and the tables must outlive the registry's use of them.
void JoinMathSettings(SettingsRegistry& registry, Ui& ui, MathSettingTables& tables);

// Shift: what is added to every x and y.
struct ShiftValues {
    float dx = 0.0f;
    float dy = 0.0f;
};
// Scale: x := x / xDiv * xMul, y := y / yDiv * yMul.
struct ScaleValues {
    float xMul = 1.0f;
    float xDiv = 1.0f;
    float yMul = 1.0f;
    float yDiv = 1.0f;
};

// Tables of one run of the Shift (template 201) and Scale (template 1552)
// dialogs, with empty section and key: they go through the dialog only.
SettingTable MakeShiftTable(ShiftValues& values);
SettingTable MakeScaleTable(ScaleValues& values);

} // namespace quorbit
