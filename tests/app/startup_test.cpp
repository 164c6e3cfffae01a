// The start-up sequence over real drivers (the simulator, and a test driver
// without boards) and real settings files; the exit question.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/startup.h"
#include "platform/host.h"

namespace quorbit::app {
namespace {

namespace mb = platform::mb;

class StartUpTest : public ::testing::Test {
protected:
    std::string SettingsFile() const { return f.dir.File("kyn.ini"); }

    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(StartUpTest, RunsInOrderAndShowsTheAboutBoxLast) {
    testing::WriteBytes(SettingsFile(), "[Setup]\r\n"
                                        "WindowPositionLeft=5\r\n"
                                        "WindowPositionTop=6\r\n"
                                        "WindowPositionRight=405\r\n"
                                        "WindowPositionBottom=306\r\n"
                                        "GridX=7\r\n"
                                        "[Virtual Currents]\r\n"
                                        "VirtCurr[000].DACSlot=1\r\n");
    f.SetArguments({std::string("-d:") + BENCHSIM_PATH});

    // What the program had done when the about box came up.
    bool aboutSeen = false;
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        aboutSeen = true;
        EXPECT_EQ(d.Template().name, "ABOUTBOX");
        EXPECT_EQ(p.options.axes.GridX, 7);
        ASSERT_EQ(f.window.placements.size(), 1u);
        EXPECT_EQ(f.window.placements[0], (WindowPlacement{5, 6, 401, 301}));
        EXPECT_TRUE(p.AutoScale);
    });

    ASSERT_EQ(RunStartUpSequence(p), 1);
    EXPECT_TRUE(aboutSeen);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    EXPECT_TRUE(f.host.messages.empty())
        << (f.host.messages.empty() ? "" : f.host.messages[0].text);
    EXPECT_EQ(p.options.UserName, "anonymous");
    EXPECT_EQ(p.SettingsPath, SettingsFile());
    EXPECT_FALSE(p.discoveryReport.empty());
    EXPECT_EQ(f.window.events, (std::vector<std::string>{"place", "invalidate"}));

    // The readings were taken from the board the built-in current named
    // (slot 0), before the settings moved it to slot 1.
    ASSERT_GE(p.boards.dacCount, 2);
    ASSERT_NE(p.boards.DacBoards[0].readingMid, p.boards.DacBoards[1].readingMid);
    EXPECT_EQ(p.daq.channels.VirtualCurrents[0].DACSlot, 1);
    EXPECT_EQ(p.daq.CurrentReadings[0], p.boards.DacBoards[0].readingMid);
}

// In two steps, the window is placed (and shown) by the first; the catalog,
// which starts a thread and opens its file, comes with the second, before
// the about box.
TEST_F(StartUpTest, TheCatalogOpensAfterTheWindowIsPlacedAndBeforeTheAboutBox) {
    testing::WriteBytes(SettingsFile(),
                        "[Catalog]\r\nConnection=" + f.dir.File("runs.sqlite") + "\r\n");
    f.SetArguments({std::string("-d:") + BENCHSIM_PATH});
    p.catalogWanted = true;
    bool catalogAtAbout = false;
    f.host.dialogScripts.push_back(
        [&](fakes::FakeDialog&) { catalogAtAbout = p.catalog != nullptr; });

    ASSERT_EQ(BeginStartUpSequence(p), 1);
    EXPECT_EQ(f.window.events, (std::vector<std::string>{"place"}));
    EXPECT_EQ(p.catalog, nullptr);
    EXPECT_TRUE(p.AutoScale);

    FinishStartUpSequence(p);
    EXPECT_TRUE(catalogAtAbout);
    EXPECT_NE(p.catalog, nullptr);
    EXPECT_EQ(f.window.events, (std::vector<std::string>{"place", "invalidate"}));
}

TEST_F(StartUpTest, OptionsNameTheUserAndTheSettingsFile) {
    const std::string other = f.dir.File("other.ini");
    testing::WriteBytes(other, "[Setup]\r\nGridY=3\r\n");
    f.SetArguments({std::string("-d:") + BENCHSIM_PATH, "-u:Tolvan", "-i:" + other});
    ASSERT_EQ(RunStartUpSequence(p), 1);
    EXPECT_EQ(p.options.UserName, "Tolvan");
    EXPECT_EQ(p.SettingsPath, other);
    EXPECT_EQ(p.options.axes.GridY, 3);
    // No position stored: the window covers the desktop.
    ASSERT_EQ(f.window.placements.size(), 1u);
    EXPECT_EQ(f.window.placements[0], (WindowPlacement{0, 0, 1281, 1025}));
}

TEST_F(StartUpTest, NoBoardsRefusesBeforeAnySetting) {
    testing::WriteBytes(SettingsFile(), "[Setup]\r\nGridX=7\r\n");
    f.SetArguments({std::string("-d:") + DRIVER_NONE_PATH});
    EXPECT_EQ(RunStartUpSequence(p), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text,
              "At least one DAC and one ADC card are required\nto run Quorbit. Currently no DAC "
              "or/and no ADC\ncards are found. Quorbit will exit.");
    EXPECT_EQ(f.host.messages[0].title, "DAC/ADC Initialization Error");
    EXPECT_EQ(f.host.messages[0].style & mb::IconMask, mb::IconHand);
    ASSERT_EQ(f.host.beeps.size(), 1u);
    EXPECT_EQ(f.host.beeps[0], platform::BeepKind::Error);
    EXPECT_TRUE(f.host.dialogsRun.empty());
    EXPECT_TRUE(f.window.events.empty());
    EXPECT_EQ(p.SettingsPath, "kyn.ini");
    EXPECT_EQ(p.options.axes.GridX, 10);
}

TEST_F(StartUpTest, DriverThatCannotBeLoadedIsNamed) {
    const std::string missing = f.dir.File("libnowhere.so");
    f.SetArguments({"-d:" + missing});
    EXPECT_EQ(RunStartUpSequence(p), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find(missing), std::string::npos);
    EXPECT_EQ(f.host.messages[0].title, "DAC/ADC Initialization Error");
    EXPECT_TRUE(f.host.dialogsRun.empty());
}

TEST_F(StartUpTest, OverlongProgramDirectoryIsReportedAndTheSequenceGoesOn) {
    // "kyn.ini" does not fit behind it: the folder alone is the default, and
    // that is still too long for the settings path.
    const std::string folder = "/" + std::string(250, 'd') + "/";
    f.entry.ProgramDirectory.Assign(folder);
    f.SetArguments({std::string("-d:") + BENCHSIM_PATH});
    ASSERT_EQ(RunStartUpSequence(p), 1);
    ASSERT_EQ(f.host.messages.size(), 2u);
    EXPECT_NE(f.host.messages[0].text.find("File: kyn     Line: 1"), std::string::npos);
    EXPECT_NE(f.host.messages[1].text.find("File: kyn     Line: 2"), std::string::npos);
    EXPECT_EQ(p.SettingsPath.view(), folder.substr(0, 127));
    EXPECT_EQ(f.host.dialogsRun.size(), 1u); // the about box still comes
}

class ExitTest : public StartUpTest {
protected:
    void SetUp() override {
        f.SetArguments({std::string("-d:") + BENCHSIM_PATH});
        ASSERT_EQ(RunStartUpSequence(p), 1);
        f.host.beeps.clear();
        f.host.messages.clear();
        f.window.events.clear();
        // Settings changed during the run must not reach the file.
        p.options.axes.GridX = 42;
    }
};

TEST_F(ExitTest, NoLeavesEverythingAsItWas) {
    f.host.answers.push_back(platform::AnswerNo);
    EXPECT_EQ(DispatchCommand(p, CmdExit), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "Are you sure you want to exit?");
    EXPECT_EQ(f.host.messages[0].title, "Quorbit");
    EXPECT_EQ(f.host.messages[0].style, mb::YesNo | mb::IconQuestion);
    EXPECT_FALSE(f.window.destroyed);
    EXPECT_FALSE(testing::FileExists(SettingsFile()));
}

TEST_F(ExitTest, YesDestroysTheWindowWithoutWritingSettings) {
    f.host.answers.push_back(platform::AnswerYes);
    EXPECT_EQ(DispatchCommand(p, CmdExit), 1);
    EXPECT_TRUE(f.window.destroyed);
    ASSERT_EQ(f.host.beeps.size(), 2u);
    EXPECT_EQ(f.host.beeps[0], platform::BeepKind::Question);
    EXPECT_EQ(f.host.beeps[1], platform::BeepKind::Information);
    EXPECT_FALSE(testing::FileExists(SettingsFile()));
}

TEST_F(ExitTest, AboutCommandShowsTheBoxAgain) {
    const auto before = f.host.dialogsRun.size();
    DispatchCommand(p, CmdAbout);
    ASSERT_EQ(f.host.dialogsRun.size(), before + 1);
    EXPECT_EQ(f.host.dialogsRun.back().name, "ABOUTBOX");
}

} // namespace
} // namespace quorbit::app
