/*
 * Binds the math settings and the temporary shift and scale values to dialog controls, through
 * table rows that refer to the caller's variables. The four stored tables then join the registry
 * as load and save callbacks, which reach the same variables through the tables.
 */
#include "math/math_settings.h"

#include <string_view>
#include <utility>

namespace quorbit {

namespace {

constexpr std::string_view kSection = "Math";

// The rows carry the format their dialogs list; the file is written in the
// format of the row's type either way.
SettingField WithFormat(SettingField row, std::string_view format) {
    row.format = format;
    return row;
}

SettingField RealRowG(std::uint16_t control, float& target, std::string_view section,
                      std::string_view key, float low, float high) {
    return WithFormat(RealRow(control, target, section, key, low, high), "%G");
}

SettingTable OneTable(SettingField row) {
    SettingTable table;
    table.rows.push_back(std::move(row));
    return table;
}

} // namespace

MathSettingTables MakeMathSettingTables(MathSettings& s) {
    MathSettingTables t;
    // 0 is allowed: SmoothCurve then returns with the curve as it was.
    t.smoothing =
        OneTable(UnsignedIntRow(100, s.smoothParameter, kSection, "SmoothParameter", 0, 128));
    t.filter = OneTable(RealRowG(101, s.filterParameter, kSection, "FilterParameter", 0.0f, 1e10f));
    t.skipExtraPoints =
        OneTable(RealRowG(1230, s.sepCriticalAngle, kSection, "SEP_CriticalAngle", 0.0f, 90.0f));
    t.mathSetup.rows.push_back(RealRowG(109, s.icCriterion, kSection, "Ic_Criterion", 0.0f, 1e10f));
    // The lower limit matters: with 0 the derivative's weight n (n + 1) (2n + 1) would be 0 and
    // every slope would come out as 0. The upper one is the widest window DeriveCurve sums term by
    // term.
    t.mathSetup.rows.push_back(
        UnsignedIntRow(111, s.derivePoints, kSection, "DerivePoints", 1, 128));
    t.mathSetup.rows.push_back(
        CheckBoxRow(1151, s.deriveDiscardEdge, kSection, "DeriveDiscardEdge"));
    t.mathSetup.rows.push_back(CheckBoxRow(1152, s.deriveDiscardDir, kSection, "DeriveDiscardDir"));
    return t;
}

void JoinMathSettings(SettingsRegistry& registry, Ui& ui, MathSettingTables& tables) {
    SettingTable* const order[] = {&tables.smoothing, &tables.filter, &tables.skipExtraPoints,
                                   &tables.mathSetup};
    for (int i = 0; i < 4; ++i) {
        // Each callback copies this pointer, so it does not depend on the local array, which is
        // gone once the function returns.
        SettingTable* table = order[i];
        registry.Join(
            SettingsSlot::MathTables, i,
            [&ui, table](std::string_view path) { LoadTable(ui, *table, path); },
            [&ui, table](std::string_view path) { SaveTable(ui, *table, path); });
    }
}

SettingTable MakeShiftTable(ShiftValues& v) {
    SettingTable t;
    t.rows.push_back(RealRowG(1220, v.dx, "", "", -1e20f, 1e20f));
    t.rows.push_back(RealRowG(1221, v.dy, "", "", -1e20f, 1e20f));
    return t;
}

SettingTable MakeScaleTable(ScaleValues& v) {
    SettingTable t;
    t.rows.push_back(RealRowG(1222, v.xMul, "", "", -1e20f, 1e20f));
    // Divisors start at 1e-20, which keeps zero out of the divisions in ScalePicture. Multipliers
    // may be negative, so -1 mirrors an axis.
    t.rows.push_back(RealRowG(1224, v.xDiv, "", "", 1e-20f, 1e20f));
    t.rows.push_back(RealRowG(1226, v.yMul, "", "", -1e20f, 1e20f));
    t.rows.push_back(RealRowG(1227, v.yDiv, "", "", 1e-20f, 1e20f));
    return t;
}

} // namespace quorbit
