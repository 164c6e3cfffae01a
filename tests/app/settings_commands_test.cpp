// The Options menu's settings commands over real settings files.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/settings_commands.h"
#include "settings/settings_file.h"

namespace quorbit::app {
namespace {

using testing::FakeFileDialogs;

class SettingsCommandsTest : public ::testing::Test {
protected:
    SettingsCommandsTest() {
        current = f.dir.File("kyn.ini");
        p.SettingsPath.Assign(current);
    }
    std::string Read(const std::string& path, const char* section, const char* key) {
        char buffer[64];
        ReadStringSetting(section, key, "<none>", buffer, sizeof buffer, path);
        return buffer;
    }

    testing::ProgramFixture f;
    Program& p = f.program;
    std::string current;
};

// The measurements write beside the settings file: its journal and the
// calibration protocol (which used to land in the folder the program was
// started from, the repository when started by run.sh).
TEST_F(SettingsCommandsTest, MeasurementsWriteBesideTheSettingsFile) {
    EXPECT_EQ(p.MakeMeasureContext().protocolFolder, f.dir.Path() + "/");
    p.SettingsPath.Assign("kyn.ini");
    EXPECT_EQ(p.MakeMeasureContext().protocolFolder, "") << "a bare name: the current folder";
}

TEST_F(SettingsCommandsTest, LoadOptionsCancelledReloadsTheCurrentFile) {
    testing::WriteBytes(current, "[Setup]\r\nGridX=17\r\nWindowPositionLeft=30\r\n");
    EXPECT_EQ(DispatchCommand(p, 201), 1);
    ASSERT_EQ(f.fileDialogs.openRequests.size(), 1u);
    const platform::FileDialogRequest& r = f.fileDialogs.openRequests[0];
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].description, "Quorbit configuration  (*.ini)");
    EXPECT_EQ(r.filters[0].pattern, "*.ini");
    EXPECT_EQ(r.defaultExtension, "ini");
    EXPECT_TRUE(r.title.empty());
    EXPECT_TRUE(r.flags & platform::ofn::FileMustExist);

    EXPECT_EQ(p.SettingsPath, current);
    EXPECT_EQ(p.options.axes.GridX, 17);
    ASSERT_EQ(f.window.placements.size(), 1u);
    EXPECT_EQ(f.window.placements[0].left, 30);
    EXPECT_EQ(f.window.events, (std::vector<std::string>{"paint", "place", "paint"}));
}

TEST_F(SettingsCommandsTest, LoadOptionsFromAChosenFileKeepsIt) {
    const std::string other = f.dir.File("other.ini");
    testing::WriteBytes(other, "[Setup]\r\nGridX=23\r\n");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(other));
    DispatchCommand(p, 201);
    EXPECT_EQ(p.SettingsPath, other);
    EXPECT_EQ(p.options.axes.GridX, 23);
}

TEST_F(SettingsCommandsTest, SaveOptionsWritesSettingsAndPosition) {
    p.options.axes.GridX = 33;
    DispatchCommand(p, 202);
    EXPECT_EQ(Read(current, "Setup", "GridX"), "33");
    EXPECT_EQ(Read(current, "Setup", "WindowPositionLeft"), "10");
    EXPECT_EQ(Read(current, "Setup", "WindowPositionBottom"), "500");
}

TEST_F(SettingsCommandsTest, SaveOptionsAsCancelledStillSavesIntoTheCurrentFile) {
    p.options.axes.GridX = 44;
    DispatchCommand(p, 203);
    ASSERT_EQ(f.fileDialogs.saveRequests.size(), 1u);
    EXPECT_TRUE(f.fileDialogs.saveRequests[0].flags & platform::ofn::OverwritePrompt);
    EXPECT_EQ(Read(current, "Setup", "GridX"), "44");

    const std::string other = f.dir.File("saved.ini");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(other));
    DispatchCommand(p, 203);
    EXPECT_EQ(p.SettingsPath, other);
    EXPECT_EQ(Read(other, "Setup", "GridX"), "44");
}

// The Map window's keys and the catalog's connection are read from the
// settings file itself, not kept among the program's settings: a file saved
// under a new name takes them along (or the map would start from its
// defaults and the next start would write another catalog); a key the old
// file lacks stays missing.
TEST_F(SettingsCommandsTest, SaveOptionsAsTakesTheMapAndCatalogKeysAlong) {
    struct Key {
        const char* section;
        const char* key;
        const char* value; // nullptr: not in the file in use
    };
    const Key keys[] = {
        {"Map", "Value", "1"},
        {"Map", "Palette", "1"},
        {"Map", "Width", "640"},
        {"Map", "Low", nullptr},
        {"Catalog", "Connection", "service=lab"},
    };
    for (const Key& k : keys)
        if (k.value)
            ASSERT_EQ(WriteStringSetting(k.section, k.key, k.value, current), 1);
    const std::string other = f.dir.File("saved.ini");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(other));
    DispatchCommand(p, 203);
    ASSERT_EQ(p.SettingsPath, other);
    for (const Key& k : keys)
        EXPECT_EQ(Read(other, k.section, k.key), k.value ? k.value : "<none>")
            << k.section << " " << k.key;
}

TEST_F(SettingsCommandsTest, OverlongChosenPathIsCutAndReported) {
    const std::string longPath = f.dir.Path() + "/" + std::string(200, 'x') + ".ini";
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(longPath));
    DispatchCommand(p, 201);
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages[0].title, "Quorbit Error!");
    EXPECT_NE(f.host.messages[0].text.find("File: ex     Line: 1"), std::string::npos);
    EXPECT_EQ(p.SettingsPath.size(), 127u);
    EXPECT_EQ(p.SettingsPath.view(), longPath.substr(0, 127));
}

TEST_F(SettingsCommandsTest, WindowPositionCommands) {
    DispatchCommand(p, 140);
    EXPECT_EQ(Read(current, "Setup", "WindowPositionTop"), "20");
    EXPECT_EQ(Read(current, "Setup", "GridX"), "<none>");
    f.window.rect = {100, 100, 200, 200};
    DispatchCommand(p, 218);
    ASSERT_EQ(f.window.placements.size(), 1u);
    EXPECT_EQ(f.window.placements[0], (WindowPlacement{10, 20, 641, 481}));
}

TEST_F(SettingsCommandsTest, OptionDialogRedrawsOnlyAfterOkWhenItShould) {
    // Axes Options (171) redraws after OK; Delays (172) does not.
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
    EXPECT_EQ(DispatchCommand(p, 171), 1);
    EXPECT_EQ(f.window.events, std::vector<std::string>{"paint"});
    f.window.events.clear();
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdCancel); });
    EXPECT_EQ(DispatchCommand(p, 171), 0);
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
    EXPECT_EQ(DispatchCommand(p, 172), 1);
    EXPECT_TRUE(f.window.events.empty());
}

} // namespace
} // namespace quorbit::app
