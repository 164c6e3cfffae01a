#include "measure/ich_settings.h"

#include <string_view>
#include <utility>

namespace quorbit::measure {

namespace {

constexpr std::string_view kSection = "Math";

SettingField RealRowG(std::uint16_t control, float& target, std::string_view key, float low,
                      float high) {
    SettingField row = RealRow(control, target, kSection, key, low, high);
    row.format = "%G";
    return row;
}

} // namespace

SettingTable MakeIcHSetupTable(IcHSettings& s) {
    SettingTable t;
    t.rows.push_back(UnsignedIntRow(999, s.ForwardStep, kSection, "Ic(H)ForwardStep", 1, 2048));
    t.rows.push_back(UnsignedIntRow(998, s.BackwardStep, kSection, "Ic(H)BackwardStep", 1, 2048));
    t.rows.push_back(RealRowG(997, s.Criterion, "Ic(H)Criterion", 0.0f, 1e10f));
    t.rows.push_back(UnsignedIntRow(996, s.NumberOfTimes, kSection, "Ic(H)NumberOfTimes", 1, 128));
    t.rows.push_back(UnsignedIntRow(995, s.ZeroStep, kSection, "Ic(H)ZeroStep", 1, 2048));
    t.rows.push_back(RealRowG(994, s.ResetVoltage, "Ic(H)ResetVoltage", -1e10f, 1e10f));
    t.rows.push_back(RealRowG(993, s.StepVoltage, "Ic(H)StepVoltage", -1e10f, 1e10f));
    t.rows.push_back(UnsignedIntRow(992, s.ResetStabStep, kSection, "Ic(H)ResetStabStep", 0, 1024));
    return t;
}

void JoinIcHSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table) {
    registry.Join(
        SettingsSlot::IcHSetup,
        [&ui, &table](std::string_view path) { LoadTable(ui, table, path); },
        [&ui, &table](std::string_view path) { SaveTable(ui, table, path); });
}

} // namespace quorbit::measure
