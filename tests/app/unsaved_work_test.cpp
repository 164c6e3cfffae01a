// The user's work is not lost without a word: a measurement never saved is
// offered for saving on exit, a file that gives no point leaves the picture
// as it was, a short file is kept with a warning, and the title names a
// file only once it was read or written.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "app/app_fakes.h"
#include "app/commands.h"
#include "app/file_commands.h"
#include "app/settings_commands.h"
#include "measure/journal.h"

namespace quorbit::app {
namespace {

using testing::FakeFileDialogs;
using testing::WriteBytes;

constexpr int kExit = 125;

class UnsavedWorkTest : public ::testing::Test {
protected:
    UnsavedWorkTest() { testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}}); }

    // A measurement that ended: its journal holds the finished picture,
    // kept until saved or given up. The journal's path; empty when it
    // could not begin.
    std::string KeepFinishedJournal() {
        p.SettingsPath.Assign(f.dir.File("kyn.ini"));
        const std::string journal = measure::JournalPathFor(p.SettingsPath.view());
        CurveSet measured;
        testing::AddCurve(measured, {{1, 10}, {2, 20}});
        p.journal.SetPath(journal);
        if (!p.journal.Begin(measured, p.daq, 0))
            return {};
        p.journal.End();
        return journal;
    }

    // Returns the message texts in the order they were shown, so one comparison covers their
    // number, order and wording.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : f.host.messages)
            texts.push_back(m.text);
        return texts;
    }

    testing::ProgramFixture f;
    Program& p = f.program;
    const std::string kUnsaved =
        "The picture holds a measurement that was never saved.\nSave it before exiting?";
    const std::string kSure = "Are you sure you want to exit?";
};

// Three attempts in a row on the same program. The unsaved mark is set once and has to survive the
// first two, or the third would not ask about saving again.
TEST_F(UnsavedWorkTest, ExitOffersToSaveAMeasurementNeverSaved) {
    p.unsavedMeasurement = true;
    // Cancel: nothing happens.
    f.host.answers = {platform::AnswerCancel};
    EXPECT_EQ(DispatchCommand(p, kExit), 0);
    EXPECT_FALSE(f.window.destroyed);
    EXPECT_EQ(Texts(), std::vector<std::string>{kUnsaved});

    // Yes, then the Save dialog is cancelled: the program stays.
    f.host.messages.clear();
    // No file answer is queued, which the fake dialog treats as cancelled. The single save request
    // shows that the dialog was really reached, and a cancelled save has to stop the exit as well,
    // without the second question.
    f.host.answers = {platform::AnswerYes};
    EXPECT_EQ(DispatchCommand(p, kExit), 0);
    EXPECT_FALSE(f.window.destroyed);
    EXPECT_EQ(f.fileDialogs.saveRequests.size(), 1u);

    // Yes and a file: it is saved, then the usual question.
    f.host.messages.clear();
    const std::string path = f.dir.File("run.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    // The first Yes agrees to save, the second confirms the exit. The order matters: the file is
    // written before the user is asked to leave, and a successful save clears the mark.
    f.host.answers = {platform::AnswerYes, platform::AnswerYes};
    EXPECT_EQ(DispatchCommand(p, kExit), 1);
    EXPECT_TRUE(testing::FileExists(path));
    EXPECT_EQ(Texts(), (std::vector<std::string>{kUnsaved, kSure}));
    EXPECT_TRUE(f.window.destroyed);
    EXPECT_FALSE(p.unsavedMeasurement);
}

// Given up by the user: the journal kept for the measurement goes too (a
// Cancel of the exit question keeps it).
TEST_F(UnsavedWorkTest, ExitWithoutSavingWhenTheUserSaysNo) {
    const std::string journal = KeepFinishedJournal();
    ASSERT_FALSE(journal.empty());
    ASSERT_TRUE(testing::FileExists(journal));
    p.unsavedMeasurement = true;
    f.host.answers = {platform::AnswerCancel};
    EXPECT_EQ(DispatchCommand(p, kExit), 0);
    EXPECT_TRUE(testing::FileExists(journal));
    f.host.messages.clear();
    f.host.answers = {platform::AnswerNo, platform::AnswerYes};
    EXPECT_EQ(DispatchCommand(p, kExit), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kUnsaved, kSure}));
    EXPECT_TRUE(f.fileDialogs.saveRequests.empty());
    EXPECT_FALSE(testing::FileExists(journal));
}

// File > Open over a measurement never saved replaces the picture without a
// question, so the exit asks none either; but the measurement was never
// given up: its journal stays for the next start to offer.
TEST_F(UnsavedWorkTest, AMeasurementReplacedByOpenKeepsItsJournalAtExit) {
    const std::string journal = KeepFinishedJournal();
    ASSERT_FALSE(journal.empty());
    p.unsavedMeasurement = true;
    const std::string other = f.dir.File("other.dat");
    WriteBytes(other, "1 2\r\n3 4\r\n");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(other));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    f.host.messages.clear();
    f.host.answers = {platform::AnswerYes};
    EXPECT_EQ(DispatchCommand(p, kExit), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{kSure});
    EXPECT_TRUE(testing::FileExists(journal));
}

// Saving the file that replaced it is no save of the measurement: its
// journal stays; saving the measurement itself removes it.
TEST_F(UnsavedWorkTest, SavingTheFileThatReplacedAMeasurementKeepsItsJournal) {
    const std::string journal = KeepFinishedJournal();
    ASSERT_FALSE(journal.empty());
    p.unsavedMeasurement = true;
    const std::string other = f.dir.File("other.dat");
    WriteBytes(other, "1 2\r\n3 4\r\n");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(other));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("copy.dat")));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    ASSERT_TRUE(testing::FileExists(f.dir.File("copy.dat")));
    EXPECT_TRUE(testing::FileExists(journal));

    p.unsavedMeasurement = true; // the picture is a measurement again
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("run.dat")));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    EXPECT_FALSE(testing::FileExists(journal));
}

// The mark is left at its initial value, so one queued answer is enough and it goes to the exit
// question.
TEST_F(UnsavedWorkTest, NothingUnsavedAsksOnlyTheExitQuestion) {
    f.host.answers = {platform::AnswerYes};
    EXPECT_EQ(DispatchCommand(p, kExit), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{kSure});
}

TEST_F(UnsavedWorkTest, FileWithoutPointsLeavesThePictureAndTheChannels) {
    p.daq.EditChannels().VirtualCurrents[0].comment.Assign("live");
    p.daq.EditChannels().VirtualCurrents[0].R = 50.0f;
    struct Case {
        const char* name;
        std::string dat;
        std::string info; // empty: none
    };
    const Case cases[] = {
        {"EMPTY.DAT", "", ""},
        {"TEXT.DAT", "this is a letter, not data\r\n", ""},
        {"GARBAGE.DAT", std::string("\x01\x02\xff\xfe", 4), ""},
        // An info file that promises points the DAT file does not hold:
        // its channel settings must not replace the live ones.
        {"CUT.DAT", "",
         "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=1\r\nNumberOfPointsInCurve0=400\r\n"
         "[Settings]\r\nAboutCurrent0=from the file\r\nGetCurrentR0=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.host.messages.clear();
        const std::string path = f.dir.File(c.name);
        WriteBytes(path, c.dat);
        if (!c.info.empty())
            WriteBytes(path.substr(0, path.size() - 4) + ".ini", c.info);
        f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
        f.host.answers = {platform::AnswerYes}; // read without the info file
        EXPECT_EQ(DispatchCommand(p, CmdOpen), 0);
        ASSERT_EQ(p.pictures.CurrentPicture.count, 1);
        EXPECT_EQ(CurveAt(p.pictures.CurrentPicture, 0).count, 2);
        EXPECT_EQ(p.daq.channels.VirtualCurrents[0].comment, "live");
        EXPECT_EQ(p.daq.channels.VirtualCurrents[0].R, 50.0f);
        EXPECT_EQ(f.window.title, "VaziZovezadivo");
        ASSERT_FALSE(f.host.messages.empty());
        EXPECT_EQ(f.host.messages.back().text,
                  "No point could be read from\n" + path + "\nThe picture was left as it was.");
    }
}

// The info file announces 300 + 100 = 400 points, while the six numbers in the data file make
// three. Unlike a file with no point at all, this one replaces the picture, returns 1 and puts its
// name in the title.
TEST_F(UnsavedWorkTest, FewerPointsThanAnnouncedAreKeptWithAWarning) {
    const std::string path = f.dir.File("SHORT.DAT");
    WriteBytes(path, "1 2 3 4\r\n5 6\r\n");
    WriteBytes(f.dir.File("SHORT.ini"),
               "[Picture Info]\r\nKYN_Version=3.13\r\nNumberOfCurves=2\r\n"
               "NumberOfPointsInCurve0=300\r\nNumberOfPointsInCurve1=100\r\n");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    EXPECT_EQ(DispatchCommand(p, CmdOpen), 1);
    ASSERT_EQ(p.pictures.CurrentPicture.count, 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The info file of\n" + path +
                                                "\nannounces 400 points, but only 3 could be "
                                                "read; those are kept."});
    EXPECT_EQ(f.window.title, "Quorbit -- " + path);
}

// The file is written first and only then made read-only, and that is what makes the save fail.
// The test counts on running as a user whom the permission bits stop. The mark has to stay set so
// that a later exit still offers to save.
TEST_F(UnsavedWorkTest, FailedSaveKeepsTheTitleAndTheUnsavedMark) {
    p.unsavedMeasurement = true;
    const std::string path = f.dir.File("ro.dat");
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    EXPECT_EQ(DispatchCommand(p, CmdSave), 0);
    EXPECT_EQ(f.window.title, "VaziZovezadivo");
    EXPECT_TRUE(p.currentFile.path.empty());
    EXPECT_TRUE(p.unsavedMeasurement);
    ASSERT_EQ(f.host.messages.size(), 1u);
}

// A journal left by a crash, found at start: offered; removed on No; on Yes
// the restored picture keeps it until the picture is saved.
TEST_F(UnsavedWorkTest, InterruptedMeasurementIsOfferedAtStart) {
    p.SettingsPath.Assign(f.dir.File("kyn.ini"));
    const std::string path = measure::JournalPathFor(p.SettingsPath.view());
    EXPECT_EQ(path, f.dir.File("kyn.journal"));
    auto leaveJournal = [&] {
        CurveSet measured;
        testing::AddCurve(measured, {{1, 10}, {2, 20}, {3, 30}});
        measured.curves[0].name.Assign("Junction");
        measured.info.graphName.Assign("IVC");
        measure::MeasurementJournal journal;
        journal.SetPath(path);
        ASSERT_TRUE(journal.Begin(measured, p.daq, 0));
        for (std::uint16_t i = 0; i < 3; ++i)
            journal.Point(measured, 0, i, i);
        journal.Flush(measured);
        // The program dies here: the journal is never ended.
    };
    for (const int answer : {platform::AnswerNo, platform::AnswerYes}) {
        SCOPED_TRACE(answer);
        leaveJournal();
        ASSERT_TRUE(testing::FileExists(path));
        f.host.messages.clear();
        f.host.answers = {answer};
        OfferInterruptedMeasurement(p);
        EXPECT_EQ(testing::FileExists(path), answer == platform::AnswerYes);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].text, "A measurement was interrupted. Its journal\n" + path +
                                               "\nholds 3 points.\nRestore that picture?");
        const CurveSet& picture = p.pictures.CurrentPicture;
        if (answer == platform::AnswerNo) {
            ASSERT_EQ(picture.count, 1);
            EXPECT_EQ(CurveAt(picture, 0).count, 2); // the picture shown before
            EXPECT_FALSE(p.unsavedMeasurement);
        } else {
            ASSERT_EQ(picture.count, 1);
            const Curve& curve = CurveAt(picture, 0);
            ASSERT_EQ(curve.count, 3);
            EXPECT_EQ(curve.points[2].y, 30.0f);
            EXPECT_EQ(curve.name.view(), "Junction");
            EXPECT_EQ(picture.info.graphName.view(), "IVC");
            EXPECT_TRUE(p.unsavedMeasurement);
            // A save that fails keeps it; one that succeeds ends its work.
            f.fileDialogs.answers.push_back(
                FakeFileDialogs::Chosen(f.dir.File("no/such/folder/restored.dat")));
            EXPECT_EQ(DispatchCommand(p, CmdSave), 0);
            EXPECT_TRUE(testing::FileExists(path));
            f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("restored.dat")));
            EXPECT_EQ(DispatchCommand(p, CmdSave), 1);
            EXPECT_FALSE(testing::FileExists(path));
        }
    }
    // A journal that another process measures into is only mentioned, and
    // left alone.
    {
        CurveSet measuring;
        measure::MeasurementJournal running;
        running.SetPath(path);
        ASSERT_TRUE(running.Begin(measuring, p.daq, 0));
        f.host.messages.clear();
        OfferInterruptedMeasurement(p);
        ASSERT_EQ(f.host.messages.size(), 1u);
        EXPECT_EQ(f.host.messages[0].text,
                  measure::JournalInUseText(path) + "\nIt is not offered here.");
        EXPECT_TRUE(testing::FileExists(path));
        running.Discard();
    }
    // A journal without a point is removed without a word.
    {
        CurveSet empty;
        measure::MeasurementJournal left;
        left.SetPath(path);
        ASSERT_TRUE(left.Begin(empty, p.daq, 0));
    }
    ASSERT_TRUE(testing::FileExists(path));
    f.host.messages.clear();
    OfferInterruptedMeasurement(p);
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_FALSE(testing::FileExists(path));
    // Nothing found: nothing asked.
    f.host.messages.clear();
    OfferInterruptedMeasurement(p);
    EXPECT_TRUE(f.host.messages.empty());
}

} // namespace
} // namespace quorbit::app
