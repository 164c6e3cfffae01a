// The analysis settings in section "Analysis" of the settings file: saved
// and loaded with every other setting, and made into the options of a run.
#include "analysis/analysis_settings.h"

#include <gtest/gtest.h>

#include "fakes/fake_host.h"
#include "settings/temp_dir.h"

namespace quorbit::analysis {
namespace {

TEST(AnalysisSettings, SavedAndLoadedWithTheOtherSettings) {
    fakes::FakeHost host;
    Ui ui{host};
    ::quorbit::testing::TempDir dir;
    const std::string path = dir.File("kyn.ini");
    AnalysisSettings saved{1, 2, 0.25f, 0.4f, 1.5f, 1, 0.01f, -2e-3f, 3e-3f};
    SettingTable table = MakeAnalysisSettingsTable(saved);
    SettingsRegistry registry;
    JoinAnalysisSettings(registry, ui, table);
    ASSERT_EQ(SaveAllSettings(registry, path), 1);
    const std::string text = ::quorbit::testing::ReadBytes(path);
    EXPECT_NE(text.find("[Analysis]"), std::string::npos) << text;
    EXPECT_NE(text.find("FieldCalibration="), std::string::npos) << text;

    AnalysisSettings loaded;
    SettingTable other = MakeAnalysisSettingsTable(loaded);
    SettingsRegistry again;
    JoinAnalysisSettings(again, ui, other);
    ASSERT_EQ(LoadAllSettings(again, path), 1);
    EXPECT_EQ(loaded.kind, 1);
    EXPECT_EQ(loaded.criterion, 2);
    EXPECT_FLOAT_EQ(loaded.threshold, 0.25f);
    EXPECT_FLOAT_EQ(loaded.jumpFraction, 0.4f);
    EXPECT_FLOAT_EQ(loaded.rnFromIc, 1.5f);
    EXPECT_EQ(loaded.rsjFit, 1);
    EXPECT_FLOAT_EQ(loaded.fieldCalibration, 0.01f);
    EXPECT_FLOAT_EQ(loaded.fieldFrom, -2e-3f);
    EXPECT_FLOAT_EQ(loaded.fieldTo, 3e-3f);
}

TEST(AnalysisSettings, ThresholdZeroMeansTheIcHCriterion) {
    AnalysisSettings s;
    EXPECT_FLOAT_EQ(static_cast<float>(MakeAnalysisOptions(s, 5e-6f).iv.threshold), 5e-6f);
    s.threshold = 0.1f;
    s.criterion = 2;
    s.kind = 1;
    const AnalysisOptions o = MakeAnalysisOptions(s, 5e-6f);
    EXPECT_FLOAT_EQ(static_cast<float>(o.iv.threshold), 0.1f);
    EXPECT_EQ(o.iv.criterion, SwitchCriterion::JumpFraction);
    EXPECT_EQ(o.kind, AnalysisKind::Fraunhofer);
}

} // namespace
} // namespace quorbit::analysis
