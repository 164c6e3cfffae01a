// Open, Add and Save over scripted file dialogs and real files; the MkDir
// button's hook over a real folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/file_commands.h"
#include "fakes/fake_text_viewer.h"
#include "plot/printing.h"
#include "resources/dialog_templates.h"

namespace quorbit::app {
namespace {

namespace ofn = platform::ofn;
using testing::FakeFileDialogs;

class FileCommandsTest : public ::testing::Test {
protected:
    // Two curves of three points, as the DAT writer lays them out.
    void WriteDat(const std::string& path) {
        testing::WriteBytes(path, "1\t10\t1\t-10\r\n2\t20\t2\t-20\r\n3\t30\t3\t-30\r\n");
    }

    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(FileCommandsTest, SaveAsksWithTheProgramsDialog) {
    DispatchCommand(p, CmdSave);
    ASSERT_EQ(f.fileDialogs.saveRequests.size(), 1u);
    const platform::FileDialogRequest& r = f.fileDialogs.saveRequests[0];
    EXPECT_EQ(r.owner, f.window.handle);
    EXPECT_EQ(r.templateNumber, kSaveFileTemplate);
    EXPECT_EQ(r.title, "Save As");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, "ASCII data file (*.dat)");
    EXPECT_EQ(r.filters[0].pattern, "*.dat");
    EXPECT_EQ(r.filters[1].description, "All files (*.*)");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.defaultExtension, "dat");
    EXPECT_EQ(r.nameBufferSize, 256u);
    for (std::uint32_t flag :
         {ofn::OverwritePrompt, ofn::HideReadOnly, ofn::PathMustExist, ofn::FileMustExist})
        EXPECT_TRUE(r.flags & flag) << flag;
    EXPECT_EQ(r.button.id, kMkDirButton);
    EXPECT_EQ(r.button.text, "&MkDir");
    EXPECT_TRUE(static_cast<bool>(r.button.pressed));
}

TEST_F(FileCommandsTest, OpenAndAddAskWithTheirTitles) {
    DispatchCommand(p, CmdOpen);
    DispatchCommand(p, CmdAdd);
    ASSERT_EQ(f.fileDialogs.openRequests.size(), 2u);
    for (const platform::FileDialogRequest& r : f.fileDialogs.openRequests) {
        EXPECT_EQ(r.templateNumber, kOpenFileTemplate);
        ASSERT_EQ(r.filters.size(), 3u);
        EXPECT_EQ(r.filters[0].description, "ASCII data files (*.dat)");
        EXPECT_EQ(r.filters[1].description, "AutoCAD's DXB files (*.dxb)");
        EXPECT_EQ(r.filters[1].pattern, "*.dxb");
        EXPECT_EQ(r.filters[2].pattern, "*.*");
        EXPECT_EQ(r.defaultExtension, "dat");
        EXPECT_FALSE(r.flags & ofn::OverwritePrompt);
        EXPECT_TRUE(r.flags & ofn::FileMustExist);
        EXPECT_TRUE(r.button.text.empty()); // only the Save template has MkDir
    }
    EXPECT_EQ(f.fileDialogs.openRequests[0].title, "");
    EXPECT_EQ(f.fileDialogs.openRequests[1].title, "Add");
}

TEST_F(FileCommandsTest, CancelledSaveShowsNothingAndKeepsTheTitle) {
    EXPECT_EQ(DispatchCommand(p, CmdSave), 0);
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.window.title, "VaziZovezadivo");
    EXPECT_TRUE(p.currentFile.path.empty());
}

TEST_F(FileCommandsTest, FailedDialogIsReported) {
    f.fileDialogs.answers.push_back(FakeFileDialogs::Failed(platform::cderr::BufferTooSmall));
    DispatchCommand(p, CmdOpen);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].title, "CommDlg");
    EXPECT_EQ(f.host.messages[0].text, "Buffer passed to CD too small to accomodate string");
    EXPECT_FALSE(p.pictures.undoAvailable);
}

TEST_F(FileCommandsTest, SaveWritesTheFileTitlesTheWindowAndRemembersTheFolder) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}});
    const std::string path = f.dir.File("run.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    EXPECT_EQ(DispatchCommand(p, CmdSave), 1);
    EXPECT_TRUE(testing::FileExists(path));
    EXPECT_TRUE(testing::FileExists(f.dir.File("run.ini")));
    EXPECT_EQ(f.window.title, "Quorbit -- " + path);
    EXPECT_EQ(p.currentFile.path, path);
    EXPECT_EQ(p.currentFile.name, path);
    EXPECT_EQ(f.window.busy, 0);
    EXPECT_EQ(f.window.busyShown, 1);
    // The writer's result is not looked at and nothing is redrawn.
    EXPECT_TRUE(f.window.events.empty());

    DispatchCommand(p, CmdOpen);
    ASSERT_EQ(f.fileDialogs.openRequests.size(), 1u);
    EXPECT_EQ(f.fileDialogs.openRequests[0].initialFolder, f.dir.Path() + "/");
}

// The title, the print job and the printed info box name the file the
// picture came from: after a new measurement, Clear Screen or curves added
// to a picture, none ("File Name: iv1.dat" was printed on an unsaved family).
TEST_F(FileCommandsTest, OnlyTheFileThePictureCameFromIsNamed) {
    struct Case {
        const char* what;
        std::function<void()> act;
        bool stillThatFile;
    };
    const std::string dat = f.dir.File("iv1.dat");
    WriteDat(dat);
    const Case cases[] = {
        {"a new measurement",
         [&] {
             f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
             ASSERT_EQ(DispatchCommand(p, 151), 1);
         },
         false},
        {"Clear Screen", [&] { ASSERT_EQ(DispatchCommand(p, 191), 1); }, false},
        {"Add to the picture",
         [&] {
             f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
             ASSERT_EQ(DispatchCommand(p, CmdAdd), 1);
         },
         false},
        {"Add to an empty picture",
         [&] {
             ClearCurveSet(p.pictures.CurrentPicture);
             f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
             ASSERT_EQ(DispatchCommand(p, CmdAdd), 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
        ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
        ASSERT_EQ(f.window.title, "Quorbit -- " + dat);
        c.act();
        const PlotSettings settings = p.MakePlotSettings();
        if (c.stillThatFile) {
            EXPECT_EQ(f.window.title, "Quorbit -- " + dat);
            EXPECT_EQ(settings.dataFileName, dat);
        } else {
            EXPECT_EQ(f.window.title, "Quorbit");
            EXPECT_EQ(settings.dataFileName, "");
            EXPECT_EQ(PrintJobName(settings.dataFileName, 1), "Quorbit -- Screen (ID=1)");
            EXPECT_TRUE(p.currentFile.path.empty()) << "Save offers no file to overwrite";
        }
    }
}

// Opening a file puts its info file's channels and Ic(H) setup in force, as
// stored files rely on, and says so once in a window that needs no answer:
// which settings changed and how to get the previous ones back. Other
// Options can turn the applying off; then nothing changes and nothing is said.
TEST_F(FileCommandsTest, OpenSaysWhichSettingsTheFileChanged) {
    fakes::FakeTextViewer viewer;
    p.textViewer = &viewer;
    auto& waveform = p.daq.channels.VirtualCurrents[2];
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}});
    const std::string path = f.dir.File("iv1.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1); // NotConnected, criterion 5E-06
    struct Case {
        const char* what;
        bool apply;
        std::vector<std::string> lines; // in the notice; none: no notice
    };
    const Case cases[] = {
        {"applied",
         true,
         {"Current 2 kind: WaveForm 0 -> NotConnected",
          "Ic(H) setup [Math] Ic(H)Criterion: 0.1 -> 5e-06"}},
        {"not applied", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.shown.clear();
        p.daq.EditChannels().VirtualCurrents[2].kind = daq::CurrentWaveformFirst;
        p.icHSettings.Criterion = 0.1f;
        p.options.axes.ApplyFileSettings = c.apply ? 1 : 0;
        f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
        ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
        if (c.lines.empty()) {
            EXPECT_TRUE(viewer.shown.empty());
            EXPECT_EQ(waveform.kind, daq::CurrentWaveformFirst) << "the settings stay";
            EXPECT_FLOAT_EQ(p.icHSettings.Criterion, 0.1f);
            continue;
        }
        ASSERT_EQ(viewer.shown.size(), 1u) << "said once";
        const std::string& text = viewer.shown[0].text;
        EXPECT_EQ(viewer.shown[0].title, "Settings taken from " + path);
        EXPECT_EQ(viewer.shown[0].owner, f.window.handle);
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        EXPECT_NE(text.find("Load Options"), std::string::npos);
        EXPECT_EQ(waveform.kind, daq::CurrentNotConnected) << "the file's settings are in force";
        EXPECT_FLOAT_EQ(p.icHSettings.Criterion, 5e-6f);
        EXPECT_TRUE(f.host.messages.empty()) << "no box to click away";
    }
    // A file that changes nothing says nothing.
    viewer.shown.clear();
    p.daq.EditChannels().VirtualCurrents[2].kind = daq::CurrentNotConnected;
    p.icHSettings.Criterion = 5e-6f;
    p.options.axes.ApplyFileSettings = 1;
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    EXPECT_TRUE(viewer.shown.empty());
}

TEST_F(FileCommandsTest, ExtensionDecidesTheReader) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
    // Not a drawing at all: no point could be read, so the picture, the
    // title and the current file stay as they were, and the user is told.
    const std::string dxb = f.dir.File("RUN.DXB");
    testing::WriteBytes(dxb, "not a drawing");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dxb));
    EXPECT_EQ(DispatchCommand(p, CmdOpen), 0);
    ASSERT_EQ(p.pictures.CurrentPicture.count, 1);
    EXPECT_EQ(CurveAt(p.pictures.CurrentPicture, 0).count, 1);
    EXPECT_TRUE(p.currentFile.path.empty());
    EXPECT_EQ(f.window.title, "VaziZovezadivo");
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back().text,
              "No point could be read from\n" + dxb + "\nThe picture was left as it was.");

    const std::string dat = f.dir.File("RUN.Dat");
    WriteDat(dat);
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
    f.window.events.clear();
    EXPECT_EQ(DispatchCommand(p, CmdOpen), 1);
    ASSERT_EQ(p.pictures.CurrentPicture.count, 2);
    EXPECT_EQ(CurveAt(p.pictures.CurrentPicture, 1).count, 3);
    EXPECT_EQ(f.window.title, "Quorbit -- " + dat);
    // The main window repaints at its next paint.
    EXPECT_EQ(f.window.events, std::vector<std::string>{"invalidate"});

    // Add appends.
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(dat));
    DispatchCommand(p, CmdAdd);
    EXPECT_EQ(p.pictures.CurrentPicture.count, 4);
    // Each read took the undo copy first.
    EXPECT_TRUE(p.pictures.undoAvailable);
    EXPECT_EQ(p.pictures.UndoPicture.count, 2);
}

TEST_F(FileCommandsTest, FailedReadRedrawsNothing) {
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("gone.dat")));
    EXPECT_EQ(DispatchCommand(p, CmdOpen), 0);
    EXPECT_TRUE(f.window.events.empty());
    EXPECT_EQ(p.pictures.CurrentPicture.count, 1);
}

TEST_F(FileCommandsTest, OverlongPathIsCutAndReported) {
    const std::string path = "/" + std::string(300, 'a') + ".dat";
    TakeChosenFile(p, path, 1);
    ASSERT_GE(f.host.messages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.host.messages[i].title, "Quorbit Error!");
    EXPECT_NE(f.host.messages[0].text.find("File: fileio     Line: 1"), std::string::npos);
    EXPECT_NE(f.host.messages[1].text.find("File: fileio     Line: 2"), std::string::npos);
    EXPECT_EQ(p.currentFile.path.size(), 255u);
    // "Quorbit -- " fits, the cut name does not: it is left out.
    EXPECT_EQ(f.window.title, "Quorbit -- ");
    EXPECT_EQ(p.currentFile.lastFolder, "/");
}

TEST(HasDatExtension, CaseAndPlace) {
    const std::pair<const char*, bool> cases[] = {
        {"run.dat", true},  {"RUN.DAT", true},     {"/a/b/Run.Dat", true},
        {"run.dxb", false}, {"run", false},        {"run.data", false},
        {"dat", false},     {"/x.dat/run", false}, {"/x/run.dat.bak", false},
    };
    for (auto [path, dat] : cases)
        EXPECT_EQ(HasDatExtension(path), dat) << path;
}

class MkDirTest : public FileCommandsTest {
protected:
    bool IsDirectory(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    static void Answer(fakes::FakeDialog& d, const std::string& name) {
        d.SetText(resources::AskStringEdit, name);
        d.Click(platform::IdOk);
    }
};

TEST_F(MkDirTest, MakesTheFolderInTheFolderShown) {
    std::string offered;
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        EXPECT_EQ(d.Caption(), "Create new directory");
        EXPECT_EQ(d.Text(resources::AskStringQuestion), "Directory name:");
        offered = d.Text(resources::AskStringEdit);
        Answer(d, "data");
    });
    EXPECT_TRUE(MkDirHook(p.ui, 77, f.dir.Path()));
    EXPECT_EQ(offered, "new.dir");
    EXPECT_TRUE(IsDirectory(f.dir.File("data")));
    EXPECT_TRUE(f.host.messages.empty());
}

TEST_F(MkDirTest, ExistingNameIsRefusedAndAskedAgain) {
    ASSERT_TRUE(MakeDirectory(f.dir.File("data")));
    std::string second;
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) { Answer(d, "data"); });
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) {
        second = d.Text(resources::AskStringEdit);
        d.Click(platform::IdCancel);
    });
    EXPECT_FALSE(MkDirHook(p.ui, 77, f.dir.Path()));
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0].text, "Can not create directory");
    EXPECT_EQ(f.host.messages[0].title, "Erorr");
    EXPECT_EQ(f.host.messages[0].owner, 77u);
    EXPECT_EQ(f.host.messages[0].style & platform::mb::IconMask, platform::mb::IconHand);
    EXPECT_EQ(second, "data");
}

TEST_F(MkDirTest, SaveButtonRunsTheHook) {
    f.fileDialogs.answers.push_back({});
    DispatchCommand(p, CmdSave);
    ASSERT_EQ(f.fileDialogs.saveRequests.size(), 1u);
    f.host.dialogScripts.push_back([&](fakes::FakeDialog& d) { Answer(d, "made"); });
    EXPECT_TRUE(f.fileDialogs.saveRequests[0].button.pressed(77, f.dir.Path()));
    EXPECT_TRUE(IsDirectory(f.dir.File("made")));
}

} // namespace
} // namespace quorbit::app

namespace quorbit::app {
namespace {

// What a user relies on: a file opened and saved again unchanged is the same
// file, info file included; and Undo brings back the picture before Open.
TEST_F(FileCommandsTest, SavingAnOpenedFileWritesTheSameBytesAndUndoRestores) {
    // The state after start-up: every setting loaded (no settings file) and
    // automatic scaling on.
    LoadAllSettings(p.settings, f.dir.File("none.ini"));
    p.AutoScale = true;
    CurveSet& picture = p.pictures.CurrentPicture;
    testing::AddCurve(picture, {{-1e-3f, -2.5e-3f}, {0, 0}, {1e-3f, 2.5e-3f}});
    testing::AddCurve(picture, {{0.5f, 1.25f}, {0.75f, -3e-7f}});
    CurveAt(picture, 0).name.Assign("V1 junction");
    CurveAt(picture, 1).name.Assign("V2 reference");
    picture.info.date = 1797858300;
    picture.info.timeSpent = 12.5f;
    picture.info.graphName.Assign("I-V Characteristics");
    picture.info.xUnit.Assign("A");
    picture.info.yUnit.Assign("V");
    picture.info.comment.Assign("4.2 K\r\nshielded");

    const std::string first = f.dir.File("first.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(first));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);

    ClearCurveSet(picture);
    testing::AddCurve(picture, {{9, 9}});
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(first));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    ASSERT_EQ(picture.count, 2);

    const std::string second = f.dir.File("second.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(second));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    EXPECT_EQ(::quorbit::testing::ReadBytes(second), ::quorbit::testing::ReadBytes(first));
    EXPECT_EQ(::quorbit::testing::ReadBytes(f.dir.File("second.ini")),
              ::quorbit::testing::ReadBytes(f.dir.File("first.ini")));
    EXPECT_TRUE(f.host.messages.empty());

    DispatchAccelerator(p, CmdUndo);
    ASSERT_EQ(picture.count, 1);
    EXPECT_EQ(CurveAt(picture, 0).points[0].x, 9.0f);
}

} // namespace
} // namespace quorbit::app
