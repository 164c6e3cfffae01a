/*
 * Checks the registry in which load and save steps are joined, each at a slot and, if given, an
 * order within it. Steps that log their name and path show that loading and saving both run by
 * slot, then by order, then by time of joining. Slots outside the lists are refused, and the last
 * test sends curve styles and a pen width through a real file and back.
 */
#include "settings/settings_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/curve_styles.h"
#include "temp_dir.h"

namespace quorbit {
namespace {

// Joins a step that records its name and the path it was given.
void JoinNamed(SettingsRegistry& r, SettingsSlot slot, int order, const std::string& name,
               std::vector<std::string>& log) {
    // A failed ASSERT leaves this helper only; the calling test goes on. The name is copied into
    // the steps because they run after the argument is gone, while log is held by reference and
    // must still exist when they run.
    ASSERT_TRUE(r.Join(
        slot, order,
        [&log, name](std::string_view path) {
            log.push_back("load " + name + " " + std::string(path));
        },
        [&log, name](std::string_view path) {
            log.push_back("save " + name + " " + std::string(path));
        }));
}

TEST(SettingsRegistry, RunsInListOrderWhateverTheOrderOfJoining) {
    std::vector<std::string> log;
    SettingsRegistry r;
    JoinNamed(r, SettingsSlot::Averaging, 0, "averaging", log);
    JoinNamed(r, SettingsSlot::CurveStyles, 0, "styles", log);
    JoinNamed(r, SettingsSlot::MathTables, 3, "math-setup", log);
    JoinNamed(r, SettingsSlot::AxesOptions, 0, "axes", log);
    JoinNamed(r, SettingsSlot::MathTables, 0, "smoothing", log);
    JoinNamed(r, SettingsSlot::VirtualChannels, 0, "currents", log);
    JoinNamed(r, SettingsSlot::VirtualChannels, 0, "voltages", log); // same place: joined order
    JoinNamed(r, SettingsSlot::DataFileOptions, 0, "datafile", log);
    // A null save function is accepted: the step counts among the nine but shows up in the load
    // half of the log alone.
    ASSERT_TRUE(r.Join(
        SettingsSlot::WaveformPrograms,
        [&log](std::string_view) { log.push_back("load waveforms"); }, nullptr)); // nothing to save
    EXPECT_EQ(r.StepCount(), 9u);

    EXPECT_EQ(LoadAllSettings(r, "a.ini"), 1);
    EXPECT_EQ(SaveAllSettings(r, "b.ini"), 1);
    const std::vector<std::string> expected = {
        "load axes a.ini",     "load smoothing a.ini", "load math-setup a.ini",
        "load currents a.ini", "load voltages a.ini",  "load styles a.ini",
        "load datafile a.ini", "load waveforms",       "load averaging a.ini",
        "save axes b.ini",     "save smoothing b.ini", "save math-setup b.ini",
        "save currents b.ini", "save voltages b.ini",  "save styles b.ini",
        "save datafile b.ini", "save averaging b.ini",
    };
    EXPECT_EQ(log, expected);
}

TEST(SettingsRegistry, RefusesPositionsOutsideTheLists) {
    SettingsRegistry r;
    EXPECT_FALSE(r.Join(
        static_cast<SettingsSlot>(0), [](std::string_view) {}, nullptr));
    EXPECT_FALSE(r.Join(
        static_cast<SettingsSlot>(13), [](std::string_view) {}, nullptr));
    EXPECT_EQ(r.StepCount(), 0u);
    // An empty registry still succeeds.
    EXPECT_EQ(LoadAllSettings(r, "x.ini"), 1);
    EXPECT_EQ(SaveAllSettings(r, "x.ini"), 1);
}

TEST(SettingsRegistry, SaveAllWritesThePenWidthAndLeavesItInUse) {
    testing::TempDir dir;
    const std::string path = dir.File("kyn.ini");
    CurveStyleTable styles;
    std::int16_t penWidth = 4;
    SettingsRegistry r;
    JoinCurveStyles(r, styles, penWidth);
    EXPECT_EQ(SaveAllSettings(r, path), 1);
    EXPECT_EQ(penWidth, 4);
    EXPECT_NE(testing::ReadBytes(path).find("[Graphics]\r\nPenWidth=4\r\n"), std::string::npos);

    // Both values change after the save, so the load has to bring back 4 and 0 in the very
    // variables that were joined.
    penWidth = 9;
    styles.styles[2].red = 200;
    EXPECT_EQ(LoadAllSettings(r, path), 1);
    EXPECT_EQ(penWidth, 4);
    EXPECT_EQ(styles.styles[2].red, 0);
}

} // namespace
} // namespace quorbit
