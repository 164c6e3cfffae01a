/*
 * Ties the analysis settings to the rows that load and save them, and turns them into the options
 * of a run. The table's rows are bound to the fields of one settings object, so loading through
 * the table changes what the next call of MakeAnalysisOptions returns. The whole table is joined
 * to the registry as one entry.
 */
#include "analysis/analysis_settings.h"

#include <string_view>

#include "analysis/analysis_window.h"

namespace quorbit::analysis {

namespace {
constexpr std::string_view kSection = "Analysis";
}

SettingTable MakeAnalysisSettingsTable(AnalysisSettings& s) {
    SettingTable t;
    t.rows.push_back(UnsignedIntRow(kAnalysisIv, s.kind, kSection, "Kind", 0, 1));
    t.rows.push_back(
        UnsignedIntRow(kAnalysisThreshold, s.criterion, kSection, "SwitchCriterion", 0, 2));
    // The ranges of the real rows equal those ReadControls checks in the window, so a value
    // accepted there also fits here; change both together.
    t.rows.push_back(
        RealRow(kAnalysisThresholdVolts, s.threshold, kSection, "ThresholdVoltage", 0.0f, 1e10f));
    t.rows.push_back(
        RealRow(kAnalysisJumpFraction, s.jumpFraction, kSection, "JumpFraction", 0.0f, 1.0f));
    t.rows.push_back(RealRow(kAnalysisRnFromIc, s.rnFromIc, kSection, "RnFromIc", 0.0f, 1e6f));
    t.rows.push_back(CheckBoxRow(kAnalysisRsjFit, s.rsjFit, kSection, "RsjFit"));
    t.rows.push_back(RealRow(kAnalysisFieldCalibration, s.fieldCalibration, kSection,
                             "FieldCalibration", 0.0f, 1e10f));
    t.rows.push_back(
        RealRow(kAnalysisFieldFrom, s.fieldFrom, kSection, "FieldFrom", -1e10f, 1e10f));
    t.rows.push_back(RealRow(kAnalysisFieldTo, s.fieldTo, kSection, "FieldTo", -1e10f, 1e10f));
    t.rows.push_back(CheckBoxRow(kAnalysisAddProfile, s.addProfile, kSection, "AddProfile"));
    return t;
}

void JoinAnalysisSettings(SettingsRegistry& registry, Ui& ui, SettingTable& table) {
    // After the four math tables (orders 0 to 3).
    registry.Join(
        SettingsSlot::MathTables, 4,
        [&ui, &table](std::string_view path) { LoadTable(ui, table, path); },
        [&ui, &table](std::string_view path) { SaveTable(ui, table, path); });
}

AnalysisOptions MakeAnalysisOptions(const AnalysisSettings& s, float icHCriterion) {
    AnalysisOptions o;
    // Any kind but 1 gives the I-V analysis, and any criterion but 1 or 2 the voltage threshold.
    o.kind = s.kind == 1 ? AnalysisKind::Fraunhofer : AnalysisKind::Iv;
    o.iv.criterion = s.criterion == 1   ? SwitchCriterion::MaxDvDi
                     : s.criterion == 2 ? SwitchCriterion::JumpFraction
                                        : SwitchCriterion::VoltageThreshold;
    // With a criterion of 2e-6, a threshold of 0 gives 2e-6 and one of 5e-6 stays 5e-6.
    o.iv.threshold = s.threshold > 0 ? s.threshold : icHCriterion;
    o.iv.jumpFraction = s.jumpFraction;
    o.iv.rnFromIc = s.rnFromIc;
    o.iv.rsjFit = s.rsjFit != 0;
    o.fraunhofer.fieldCalibration = s.fieldCalibration;
    // One non-zero bound is enough to limit the fields: 0 to 0.01 keeps only that range.
    o.fraunhofer.fieldFrom = s.fieldFrom;
    o.fraunhofer.fieldTo = s.fieldTo;
    return o;
}

} // namespace quorbit::analysis
