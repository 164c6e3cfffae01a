/*
 * Checks the built-in math settings, the table rows that tie each one to a dialog control, an ini
 * key and limits, and their way to a settings file and back. The fixture builds the tables over
 * its own `settings` object, and SetUp joins them to a registry, so SaveAllSettings and
 * LoadAllSettings act on that object through the rows. Each test gets a real file in a folder of
 * its own. The shift and scale tables are tested without the fixture, since their rows have no key
 * and are not stored.
 */
#include "math/math_settings.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "fakes/fake_host.h"
#include "settings/settings_registry.h"

namespace quorbit {
namespace {

// A fresh folder for a real settings file, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "quorbit-math-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer of
        // `pattern`. Without a folder the tests cannot run, hence the abort.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error code, remove_all reports a failed removal there instead of throwing, which
        // in a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the carriage returns that the expected texts spell out. A file that cannot
    // be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class MathSettingsTest : public ::testing::Test {
protected:
    fakes::FakeHost host;
    Ui ui{host};
    TempFolder folder;
    std::string path = folder.File("kyn.ini");
    // Tests assign new values to this same object, so what the rows in `tables` point to stays
    // valid.
    MathSettings settings;
    MathSettingTables tables = MakeMathSettingTables(settings);
    SettingsRegistry registry;

    void SetUp() override { JoinMathSettings(registry, ui, tables); }
};

TEST_F(MathSettingsTest, BuiltInValues) {
    const MathSettings s;
    EXPECT_EQ(s.smoothParameter, 5);
    EXPECT_EQ(s.filterParameter, 10.0f);
    EXPECT_EQ(s.sepCriticalAngle, 3.0f);
    EXPECT_EQ(s.icCriterion, 1e-5f);
    EXPECT_EQ(s.derivePoints, 4);
    EXPECT_EQ(s.deriveDiscardEdge, 1);
    EXPECT_EQ(s.deriveDiscardDir, 1);
}

TEST_F(MathSettingsTest, RowsBindControlsKeysAndLimits) {
    struct Row {
        const SettingTable* table;
        std::size_t index;
        std::uint16_t control;
        SettingType type;
        const char* key;
        const char* format;
        double low, high;
    };
    // The check boxes have the limits 0 and 0 but hold the value 1 as well, so for them the limits
    // are no range.
    const Row rows[] = {
        {&tables.smoothing, 0, 100, SettingType::UnsignedInt, "SmoothParameter", "%u", 0, 128},
        {&tables.filter, 0, 101, SettingType::Real, "FilterParameter", "%G", 0, 1e10},
        {&tables.skipExtraPoints, 0, 1230, SettingType::Real, "SEP_CriticalAngle", "%G", 0, 90},
        {&tables.mathSetup, 0, 109, SettingType::Real, "Ic_Criterion", "%G", 0, 1e10},
        {&tables.mathSetup, 1, 111, SettingType::UnsignedInt, "DerivePoints", "%u", 1, 128},
        {&tables.mathSetup, 2, 1151, SettingType::CheckBox, "DeriveDiscardEdge", "%u", 0, 0},
        {&tables.mathSetup, 3, 1152, SettingType::CheckBox, "DeriveDiscardDir", "%u", 0, 0},
    };
    EXPECT_EQ(tables.smoothing.RowCount(), 1);
    EXPECT_EQ(tables.filter.RowCount(), 1);
    EXPECT_EQ(tables.skipExtraPoints.RowCount(), 1);
    EXPECT_EQ(tables.mathSetup.RowCount(), 4);
    for (const Row& r : rows) {
        const SettingField& f = r.table->rows.at(r.index);
        EXPECT_EQ(f.control, r.control) << r.key;
        EXPECT_EQ(f.type, r.type) << r.key;
        EXPECT_EQ(f.section, "Math") << r.key;
        EXPECT_EQ(f.key, r.key);
        EXPECT_EQ(f.format, r.format) << r.key;
        const bool real = r.type == SettingType::Real;
        EXPECT_EQ(real ? CellReal(f.low) : CellUnsigned(f.low), static_cast<float>(r.low)) << r.key;
        EXPECT_EQ(real ? CellReal(f.high) : CellUnsigned(f.high), static_cast<float>(r.high))
            << r.key;
    }
}

TEST_F(MathSettingsTest, SaveAllThenLoadAllRoundTripsThroughTheFile) {
    // All but the last value differ from the built-in ones, so after the reset below only the file
    // can bring them back.
    settings = MathSettings{17, 2.5f, 45.0f, 3e-6f, 12, 0, 1};
    SaveAllSettings(registry, path);
    // %G writes 45.0 as 45 and 3e-6 as 3E-06. The lines follow the order of the tables and of the
    // rows in them.
    EXPECT_EQ(ReadAll(path), "[Math]\r\n"
                             "SmoothParameter=17\r\n"
                             "FilterParameter=2.5\r\n"
                             "SEP_CriticalAngle=45\r\n"
                             "Ic_Criterion=3E-06\r\n"
                             "DerivePoints=12\r\n"
                             "DeriveDiscardEdge=0\r\n"
                             "DeriveDiscardDir=1\r\n");
    settings = MathSettings{};
    LoadAllSettings(registry, path);
    EXPECT_EQ(settings.smoothParameter, 17);
    EXPECT_EQ(settings.filterParameter, 2.5f);
    EXPECT_EQ(settings.sepCriticalAngle, 45.0f);
    EXPECT_EQ(settings.icCriterion, 3e-6f);
    EXPECT_EQ(settings.derivePoints, 12);
    EXPECT_EQ(settings.deriveDiscardEdge, 0);
    EXPECT_EQ(settings.deriveDiscardDir, 1);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(MathSettingsTest, MissingKeysKeepTheLiveValues) {
    // The section and the first key differ in case from the names in the rows and must still
    // match.
    WriteAll(path, "[math]\r\nfilterparameter=0.25\r\nDerivePoints=7\r\nIc_Criterion=?5\r\n");
    // Not the built-in 1e-5, so a value that was kept can be told from one that was reset.
    settings.icCriterion = 2e-4f;
    LoadAllSettings(registry, path);
    EXPECT_EQ(settings.filterParameter, 0.25f);
    EXPECT_EQ(settings.derivePoints, 7);
    EXPECT_EQ(settings.smoothParameter, 5);
    EXPECT_EQ(settings.sepCriticalAngle, 3.0f);
    EXPECT_EQ(settings.icCriterion, 2e-4f); // "?" means not set
    EXPECT_EQ(settings.deriveDiscardEdge, 1);

    const MathSettings before = settings;
    // A file that does not exist changes nothing: 0.25 and 7 stay, and the built-in 10 and 4 do
    // not return.
    LoadAllSettings(registry, folder.File("missing.ini"));
    EXPECT_EQ(settings.filterParameter, before.filterParameter);
    EXPECT_EQ(settings.derivePoints, before.derivePoints);
}

TEST_F(MathSettingsTest, TheMathTablesFollowTheStepsBeforeThemAndPrecedeThoseAfter) {
    std::string order;
    const auto mark = [&](const char* what) {
        // Holds `order` by reference. The registry outlives this local, so its steps must not run
        // after the test body.
        return [&order, what](std::string_view p) {
            order += what;
            // What the save has written so far; the file itself is written
            // once, at the end.
            order += ReadProfileString("Math", "SmoothParameter", "", p).empty() ? "-" : "+";
        };
    };
    // Joined in the opposite order to the one expected, so the slots decide the sequence and not
    // the order of joining.
    registry.Join(SettingsSlot::Thermometer, mark("T"), mark("T"));
    registry.Join(SettingsSlot::IcHSetup, mark("I"), mark("I"));
    SaveAllSettings(registry, path);
    // Ic(H) saves before the math tables have written anything, the
    // thermometer after.
    EXPECT_EQ(order, "I-T+");
}

TEST(ShiftScaleTables, ControlsLimitsAndNoStorage) {
    ShiftValues shift;
    ScaleValues scale;
    const SettingTable s = MakeShiftTable(shift);
    const SettingTable c = MakeScaleTable(scale);
    struct Row {
        const SettingField* field;
        std::uint16_t control;
        float* target;
        float low, high;
    };
    // The divisors start at 1e-20, which shuts out zero and negative numbers; the factors may be
    // either.
    const Row rows[] = {
        {&s.rows.at(0), 1220, &shift.dx, -1e20f, 1e20f},
        {&s.rows.at(1), 1221, &shift.dy, -1e20f, 1e20f},
        {&c.rows.at(0), 1222, &scale.xMul, -1e20f, 1e20f},
        {&c.rows.at(1), 1224, &scale.xDiv, 1e-20f, 1e20f},
        {&c.rows.at(2), 1226, &scale.yMul, -1e20f, 1e20f},
        {&c.rows.at(3), 1227, &scale.yDiv, 1e-20f, 1e20f},
    };
    EXPECT_EQ(s.RowCount(), 2);
    EXPECT_EQ(c.RowCount(), 4);
    for (const Row& r : rows) {
        EXPECT_EQ(r.field->control, r.control);
        EXPECT_EQ(r.field->type, SettingType::Real);
        EXPECT_EQ(std::get<float*>(r.field->target), r.target) << r.control;
        EXPECT_TRUE(r.field->section.empty() && r.field->key.empty()) << r.control;
        EXPECT_EQ(CellReal(r.field->low), r.low) << r.control;
        EXPECT_EQ(CellReal(r.field->high), r.high) << r.control;
    }
    // Building the tables must leave the neutral values alone: 0 to add, 1 to divide by.
    EXPECT_EQ(shift.dx, 0.0f);
    EXPECT_EQ(scale.yDiv, 1.0f);
}

} // namespace
} // namespace quorbit
