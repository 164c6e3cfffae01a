// The program's hooks into the catalog: a measurement that ends, Save and
// Open, the journal found at start, an analysis result, and the notice that
// the catalog is not being written, over the fakes and a SQLite catalog in
// the test's folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>

#include <sys/wait.h>
#include <unistd.h>

#include "analysis/analysis_window.h"
#include "app/app_fakes.h"
#include "app/catalog_link.h"
#include "app/commands.h"
#include "app/settings_commands.h"
#include "catalog/file_index.h"
#include "daq/channel_setup_dialog.h"
#include "fakes/fake_dialog.h"
#include "files/dat_file.h"
#include "measure/journal.h"

namespace quorbit::app {
namespace {

using testing::FakeFileDialogs;

class CatalogHooksTest : public ::testing::Test {
protected:
    // The catalog the program writes: a SQLite file, written at each record.
    void Attach(const std::string& where) {
        ::setenv("QUORBIT_CATALOG", where.c_str(), 1);
        AttachCatalog(p, false);
        ::unsetenv("QUORBIT_CATALOG");
        ASSERT_TRUE(p.catalog);
    }

    std::vector<catalog::Entry> Listed() {
        catalog::CatalogLocation where;
        where.sqlitePath = f.dir.File("c.sqlite");
        std::string error;
        auto c = catalog::Catalog::Open(where, error);
        EXPECT_TRUE(c) << error;
        std::vector<catalog::Entry> entries;
        if (c) {
            EXPECT_TRUE(c->List({}, entries));
        }
        return entries;
    }

    catalog::Detail Shown(const std::string& id) {
        catalog::CatalogLocation where;
        where.sqlitePath = f.dir.File("c.sqlite");
        std::string error;
        auto c = catalog::Catalog::Open(where, error);
        catalog::Detail d;
        EXPECT_TRUE(c && c->Show(id, d)) << id;
        return d;
    }

    // The settings at their defaults, a picture of one point, and a link to
    // a fresh catalog written by the recorder's own thread or by the
    // caller's; its path.
    std::string AttachWithDefaults(bool background, const std::string& name = "") {
        p.daq.EditChannels().VirtualCurrents = {};
        p.daq.EditChannels().VirtualVoltages = {};
        p.daq.averaging = {};
        const std::string where = f.dir.File(!name.empty() ? name
                                             : background  ? "t.sqlite"
                                                           : "c.sqlite");
        ::setenv("QUORBIT_CATALOG", where.c_str(), 1);
        AttachCatalog(p, background);
        ::unsetenv("QUORBIT_CATALOG");
        testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
        return where;
    }

    // The catalog at `where` once the link wrote everything and closed.
    std::unique_ptr<catalog::Catalog> Closed(const std::string& where) {
        EXPECT_TRUE(p.catalog->recorder().Flush());
        p.catalog.reset();
        catalog::CatalogLocation at;
        at.sqlitePath = where;
        std::string error;
        auto c = catalog::Catalog::Open(at, error);
        EXPECT_TRUE(c) << error;
        return c;
    }

    void Measured() {
        testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}, {3, 4}, {5, 6}});
        p.pictures.CurrentPicture.info.date = 1798934400;
        p.pictures.CurrentPicture.info.timeSpent = 12.5f;
        p.pictures.CurrentPicture.info.chipName.Assign("chip 'x'");
        RecordMeasurement(p, {nullptr, "Ic(H)", nullptr, nullptr});
    }

    testing::ProgramFixture f;
    Program& p = f.program;
};

TEST_F(CatalogHooksTest, AMeasurementIsARunThatSaveMarksSaved) {
    Attach(f.dir.File("c.sqlite"));
    Measured();
    auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, "Ic(H)");
    EXPECT_EQ(entries[0].status, "ended");
    EXPECT_EQ(entries[0].when, 1798934400);
    EXPECT_EQ(entries[0].points, 3);
    EXPECT_EQ(entries[0].chip, "chip 'x'");
    EXPECT_EQ(entries[0].path, "");
    const catalog::Detail before = Shown(entries[0].id);
    EXPECT_EQ(before.fields[0], (std::pair<std::string, std::string>{"started", "1798934388"}));
    EXPECT_NE(before.settings.find("[Settings]"), std::string::npos);

    const std::string path = f.dir.File("run 1.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    entries = Listed();
    ASSERT_EQ(entries.size(), 1u); // the saved file is the run's, not a row of its own
    EXPECT_EQ(entries[0].path, path);
    const catalog::Detail after = Shown(entries[0].id);
    EXPECT_EQ(after.checksum.size(), 64u);

    // Saved again elsewhere: the run keeps the file it was saved to first,
    // and the copy is a file of its own.
    const std::string copy = f.dir.File("copy.dat");
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(copy));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    entries = Listed();
    ASSERT_EQ(entries.size(), 2u);
    std::map<std::string, std::string> pathOf;
    for (const catalog::Entry& e : entries)
        pathOf[e.type] = e.path;
    EXPECT_EQ(pathOf["run"], path);
    EXPECT_EQ(pathOf["file"], copy);
}

// quorbit-measure -o run.dat names its file relative to the current folder;
// the catalog, read later from anywhere, keeps the file's full path.
TEST_F(CatalogHooksTest, AFileNamedRelativeToTheCurrentFolderIsKeptWithItsFullPath) {
    Attach(f.dir.File("c.sqlite"));
    Measured();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(f.dir.Path());
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen("run.dat"));
    const int saved = DispatchCommand(p, CmdSave);
    std::filesystem::current_path(before);
    ASSERT_EQ(saved, 1);
    const auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, f.dir.File("run.dat"));
}

// Each run keeps the settings as the info file of that moment holds them,
// whatever changed since the run before (or nothing), written by the
// recorder's own thread or by the caller's.
TEST_F(CatalogHooksTest, EachRunKeepsTheSettingsOfItsMoment) {
    struct Change {
        const char* what;
        std::function<void(Program&)> make;
    };
    const std::vector<Change> changes = {
        {"nothing", [](Program&) {}},
        {"a resistor", [](Program& q) { q.daq.EditChannels().VirtualCurrents[3].R = 47.5f; }},
        {"a current's comment",
         [](Program& q) { q.daq.EditChannels().VirtualCurrents[0].comment.Assign("bias 'A'"); }},
        {"again nothing", [](Program&) {}},
        {"a voltmeter's gain",
         [](Program& q) { q.daq.EditChannels().VirtualVoltages[5].ADCGain = 10; }},
        {"the last voltmeter's comment",
         [](Program& q) {
             q.daq.EditChannels().VirtualVoltages[31].comment.Assign("T sensor, 4-wire");
         }},
        {"an external gain of -0",
         [](Program& q) { q.daq.EditChannels().VirtualCurrents[31].extGain = -0.0f; }},
        {"a voltmeter's kind",
         [](Program& q) { q.daq.EditChannels().VirtualVoltages[0].kind = 1; }},
        {"a check input", [](Program& q) { q.daq.EditChannels().VirtualCurrents[7].ADCChan = 3; }},
        {"a voltmeter's input",
         [](Program& q) { q.daq.EditChannels().VirtualVoltages[9].ADCChan = 6; }},
        {"a voltmeter's external gain",
         [](Program& q) { q.daq.EditChannels().VirtualVoltages[2].extGain = 100; }},
        {"a current's gain and kind",
         [](Program& q) {
             q.daq.EditChannels().VirtualCurrents[4].ADCGain = 2;
             q.daq.EditChannels().VirtualCurrents[4].kind = 2;
         }},
        {"a comment shortened",
         [](Program& q) { q.daq.EditChannels().VirtualCurrents[0].comment.Assign("b"); }},
        {"the averaging", [](Program& q) { q.daq.averaging.GetVoltageAveragingTimes = 16; }},
        {"the averaging status only", [](Program& q) { q.daq.averaging.AveragingStatus = -13; }},
        {"a DAC slot, which the info file does not show",
         [](Program& q) { q.daq.EditChannels().VirtualCurrents[1].DACSlot = 1; }},
        // The tables' text of the run before goes with channels changed alone.
        {"a resistor, after the averaging changed",
         [](Program& q) { q.daq.EditChannels().VirtualCurrents[3].R = 12.0f; }},
        {"the averaging and a comment at once",
         [](Program& q) {
             q.daq.averaging.GetVoltageAveragingTimes = 4;
             q.daq.EditChannels().VirtualVoltages[1].comment.Assign("V2");
         }},
        {"a comment only, after both changed",
         [](Program& q) { q.daq.EditChannels().VirtualVoltages[1].comment.Assign("V2b"); }},
    };
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "recorder's thread" : "caller's thread");
        const std::string where = AttachWithDefaults(background);
        ASSERT_TRUE(p.catalog);
        std::vector<std::pair<std::string, std::string>> expected; // id, settings
        for (const Change& change : changes) {
            change.make(p);
            DataFileContext context = p.MakeDataFileContext();
            const std::string text = InfoChannelsText(p.daq.channels) + InfoTablesText(context);
            RecordMeasurement(p, {nullptr, "I-V Characteristics", nullptr, nullptr});
            expected.emplace_back(p.catalog->pictureRun, text);
        }
        const auto c = Closed(where);
        ASSERT_TRUE(c);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            catalog::Detail d;
            ASSERT_TRUE(c->Show(expected[i].first, d)) << changes[i].what;
            // Compared whole; a failure names the change, not 13 kB of text.
            EXPECT_TRUE(d.settings == expected[i].second) << "after changing " << changes[i].what;
        }
        EXPECT_NE(expected[1].second, expected[0].second); // the changes show in the text
    }
}

// Whatever writes the channel tables between two runs, the second run
// records what it wrote: the channel dialog, a settings file loaded, a DAT
// file opened with its settings, the journal of an interrupted measurement
// restored. Each writer must change what the info file shows, or the case
// would prove nothing.
TEST_F(CatalogHooksTest, EveryWriterOfTheChannelsIsSeenByTheNextRun) {
    p.SettingsPath.Assign(f.dir.File("kyn.ini"));
    const std::string saved = f.dir.File("with settings.dat");
    const std::string loaded = f.dir.File("other.ini");
    testing::WriteBytes(loaded, "[Virtual Currents]\r\nVirtCurr[002].comment=loaded\r\n"
                                "VirtCurr[002].R=220\r\n");
    struct Writer {
        const char* what;
        // Made before the first run: what the writer restores later.
        std::function<void(Program&, testing::ProgramFixture&)> before;
        std::function<void(Program&, testing::ProgramFixture&)> write;
    };
    auto none = [](Program&, testing::ProgramFixture&) {};
    const std::vector<Writer> writers = {
        {"the channel dialog", none,
         [](Program& q, testing::ProgramFixture& g) {
             g.host.dialogScripts.push_back([](fakes::FakeDialog& d) {
                 d.SelectItem(daq::ControlKindList, daq::CurrentConstant);
                 d.Type(daq::ControlResistance, "330");
                 d.Click(platform::IdOk);
             });
             ASSERT_EQ(DispatchCommand(q, 148), 1);
         }},
        {"a settings file loaded", none,
         [loaded](Program& q, testing::ProgramFixture& g) {
             g.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(loaded));
             ASSERT_EQ(DispatchCommand(q, 201), 1);
         }},
        {"a DAT file opened with its settings",
         [saved](Program& q, testing::ProgramFixture& g) {
             q.daq.EditChannels().VirtualVoltages[4].comment.Assign("as saved");
             g.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(saved));
             ASSERT_EQ(DispatchCommand(q, CmdSave), 1);
             q.daq.EditChannels().VirtualVoltages[4].comment.Assign("changed since");
         },
         [saved](Program& q, testing::ProgramFixture& g) {
             q.options.axes.ApplyFileSettings = 1;
             g.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(saved));
             ASSERT_EQ(DispatchCommand(q, CmdOpen), 1);
         }},
        {"an interrupted measurement restored",
         [](Program& q, testing::ProgramFixture&) {
             q.daq.EditChannels().VirtualCurrents[6].comment.Assign("journalled");
             CurveSet measured;
             testing::AddCurve(measured, {{1, 10}, {2, 20}});
             measure::MeasurementJournal journal;
             journal.SetPath(measure::JournalPathFor(q.SettingsPath.view()));
             ASSERT_TRUE(journal.Begin(measured, q.daq, 0));
             for (std::uint16_t i = 0; i < 2; ++i)
                 journal.Point(measured, 0, i, i);
             journal.Flush(measured);
             q.daq.EditChannels().VirtualCurrents[6].comment.Assign("changed since");
         },
         [](Program& q, testing::ProgramFixture& g) {
             g.host.answers = {platform::AnswerYes};
             OfferInterruptedMeasurement(q);
         }},
    };
    int round = 0;
    for (const bool background : {false, true}) {
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.what) + (background ? ", recorder's thread" : ""));
            const std::string where =
                AttachWithDefaults(background, "w" + std::to_string(round++) + ".sqlite");
            w.before(p, f);
            // The run before: its settings are the ones handed over last.
            RecordMeasurement(p, {nullptr, "I-V Characteristics", nullptr, nullptr});
            const std::string before = InfoChannelsText(p.daq.channels);
            w.write(p, f);
            const std::string after = InfoChannelsText(p.daq.channels);
            ASSERT_NE(after, before) << "the writer changed nothing the info file shows";
            DataFileContext context = p.MakeDataFileContext();
            const std::string expected = after + InfoTablesText(context);
            RecordMeasurement(p, {nullptr, "I-V Characteristics", nullptr, nullptr});
            const std::string run = p.catalog->pictureRun;
            const auto c = Closed(where);
            ASSERT_TRUE(c);
            catalog::Detail d;
            ASSERT_TRUE(c->Show(run, d));
            EXPECT_TRUE(d.settings == expected);
        }
    }
}

// A measurement cancelled in its dialog is no run.
TEST_F(CatalogHooksTest, AMeasurementCancelledInItsDialogIsNoRun) {
    Attach(f.dir.File("c.sqlite"));
    f.host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdCancel); });
    EXPECT_EQ(DispatchCommand(p, CmdIVCharacteristic), 0);
    ASSERT_EQ(f.host.dialogsRun.size(), 1u);
    ASSERT_TRUE(p.catalog->recorder().Flush());
    EXPECT_TRUE(Listed().empty());
}

// The program ends right after a measurement: the recorder's thread still
// writes the run, with the texts the link held.
TEST_F(CatalogHooksTest, ARunHandedOverAtTheEndIsWrittenWhenTheProgramCloses) {
    ::setenv("QUORBIT_CATALOG", f.dir.File("c.sqlite").c_str(), 1);
    AttachCatalog(p, true);
    ::unsetenv("QUORBIT_CATALOG");
    ASSERT_TRUE(p.catalog);
    Measured();
    p.catalog.reset();
    const auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    const catalog::Detail d = Shown(entries[0].id);
    EXPECT_EQ(d.fields[1], (std::pair<std::string, std::string>{"host", catalog::HostName()}));
}

TEST_F(CatalogHooksTest, OpenRecordsTheFileAndAnalysisGoesUnderIt) {
    const std::string path = f.dir.File("old.dat");
    testing::WriteBytes(path, "1\t10\r\n2\t20\r\n");
    testing::WriteBytes(f.dir.File("old.ini"),
                        "[Picture Info]\r\nKYN_Version=3.13\r\nChipName=chip 9\r\n"
                        "NumberOfCurves=1\r\nNumberOfPointsInCurve0=2\r\n");
    Attach(f.dir.File("c.sqlite"));
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    RecordAnalysisResult(p, "Rn", "12.5 Ohm");
    auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, "file");
    EXPECT_EQ(entries[0].chip, "chip 9");
    EXPECT_EQ(entries[0].points, 2);
    // Opened twice: one file, two events.
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(path));
    ASSERT_EQ(DispatchCommand(p, CmdOpen), 1);
    EXPECT_EQ(Listed().size(), 1u);
    // The analysis key-value table of what the picture shows.
    catalog::CatalogLocation where;
    where.sqlitePath = f.dir.File("c.sqlite");
    std::string error;
    auto c = catalog::Catalog::Open(where, error);
    ASSERT_TRUE(c);
    std::vector<catalog::SqlRow> rows;
    ASSERT_TRUE(c->connection().Exec("SELECT run_id, key, value FROM analysis", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], entries[0].id);
    EXPECT_EQ(rows[0][2], "12.5 Ohm");
    rows.clear();
    ASSERT_TRUE(c->connection().Exec("SELECT count(*) FROM file_events", {}, &rows));
    EXPECT_EQ(rows[0][0], "2");
}

// Add Curves of the Analysis window files the results under the picture's
// run: one row per curve and quantity.
TEST_F(CatalogHooksTest, TheAnalysisWindowsResultsGoUnderThePicturesRun) {
    Attach(f.dir.File("c.sqlite"));
    // An Ic(H) pattern of 2 mA, period 1 mA, background 0.05 mA.
    ResizeCurveSet(p.pictures.CurrentPicture, 1);
    Curve& pattern = CurveAt(p.pictures.CurrentPicture, 0);
    for (int k = -250; k <= 250; ++k) {
        const double h = k * 1e-5, u = std::numbers::pi * h / 1e-3;
        AppendPoint(pattern, static_cast<float>(h),
                    static_cast<float>(2e-3 * std::fabs(k == 0 ? 1.0 : std::sin(u) / u) + 0.05e-3));
    }
    RecordMeasurement(p, {nullptr, "Ic(H)", nullptr, nullptr});
    p.analysisSettings.kind = 1; // Fraunhofer
    ASSERT_EQ(DispatchCommand(p, CmdAnalysis), 1);
    ASSERT_TRUE(p.analysisWindow.dialog);
    static_cast<fakes::FakeDialog&>(*p.analysisWindow.dialog).Click(analysis::kAnalysisAddCurves);
    const auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    catalog::CatalogLocation where;
    where.sqlitePath = f.dir.File("c.sqlite");
    std::string error;
    auto c = catalog::Catalog::Open(where, error);
    ASSERT_TRUE(c) << error;
    std::vector<catalog::SqlRow> rows;
    ASSERT_TRUE(
        c->connection().Exec("SELECT run_id, key, value FROM analysis ORDER BY key", {}, &rows));
    std::map<std::string, std::string> values;
    for (const auto& row : rows) {
        EXPECT_EQ(row[0].value_or(""), entries[0].id);
        values[row[1].value_or("")] = row[2].value_or("");
    }
    ASSERT_TRUE(values.count("curve0.ic0")) << rows.size();
    EXPECT_NEAR(std::stod(values["curve0.ic0"]), 2e-3, 1e-5);
    EXPECT_TRUE(values.count("curve0.period"));
    EXPECT_FALSE(values.count("curve0.curve"));
}

TEST_F(CatalogHooksTest, AJournalFoundIsInterruptedAndRecoveredOnceSaved) {
    Attach(f.dir.File("c.sqlite"));
    p.SettingsPath.Assign(f.dir.File("kyn.ini"));
    const std::string path = measure::JournalPathFor(p.SettingsPath.view());
    {
        CurveSet measured;
        testing::AddCurve(measured, {{1, 10}, {2, 20}, {3, 30}});
        measured.info.graphName.Assign("IVC");
        measure::MeasurementJournal journal;
        journal.SetPath(path);
        ASSERT_TRUE(journal.Begin(measured, p.daq, 0));
        for (std::uint16_t i = 0; i < 3; ++i)
            journal.Point(measured, 0, i, i);
        journal.Flush(measured);
    }
    f.host.answers = {platform::AnswerYes};
    OfferInterruptedMeasurement(p);
    auto entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, "interrupted");
    EXPECT_EQ(entries[0].points, 3);
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("back.dat")));
    ASSERT_EQ(DispatchCommand(p, CmdSave), 1);
    entries = Listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status, "recovered");
    EXPECT_EQ(entries[0].path, f.dir.File("back.dat"));
}

// A measurement as the program runs one (the run's id drawn at the start,
// the journal from the first point to the end, the end recorded), in a
// child process that dies without saving: at its end, or in the middle of
// the sweep. What it leaves is what a killed program leaves.
void MeasureAndDie(Program& p, const std::string& catalogPath, bool reachesTheEnd) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("QUORBIT_CATALOG", catalogPath.c_str(), 1);
        AttachCatalog(p, false);
        if (!p.catalog)
            ::_exit(2);
        p.journal.SetPath(measure::JournalPathFor(p.SettingsPath.view()));
        ReserveMeasurementRun(p);
        CurveSet& picture = p.pictures.CurrentPicture;
        picture.info.graphName.Assign("IVC");
        picture.info.date = 1798934400;
        ResizeCurveSet(picture, 1);
        if (!p.journal.Begin(picture, p.daq, 0))
            ::_exit(3);
        for (std::uint16_t i = 0; i < 3; ++i) {
            AppendPoint(picture.curves[0], i, 10.0f * i);
            p.journal.Point(picture, 0, i, i);
        }
        if (reachesTheEnd) {
            p.journal.End();
            RecordMeasurement(p, {nullptr, "I-V Characteristics", nullptr, nullptr});
        } else {
            p.journal.Flush(picture);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// One measurement is one run, whatever became of it after a crash: a
// measurement that ended and lost its program before the save stays the
// run recorded as ended, saved when its restored picture is saved; one
// killed mid-sweep is one interrupted run, recovered once saved. Found
// twice (a program that found it died before asking), it is still one run.
TEST_F(CatalogHooksTest, AJournalFoundAfterACrashIsTheRunOfItsMeasurement) {
    struct Case {
        const char* what;
        bool reachesTheEnd;
        bool foundBefore;
        bool restore;
        const char* status;
        bool saved;
    };
    const Case cases[] = {
        {"ended, restored and saved", true, false, true, "ended", true},
        {"ended, declined", true, false, false, "ended", false},
        {"ended, found twice, restored and saved", true, true, true, "ended", true},
        {"killed mid-sweep, restored and saved", false, false, true, "recovered", true},
        {"killed mid-sweep, declined", false, false, false, "interrupted", false},
        {"killed mid-sweep, found twice", false, true, true, "recovered", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ProgramFixture g;
        Program& q = g.program;
        q.SettingsPath.Assign(g.dir.File("kyn.ini"));
        const std::string catalogPath = g.dir.File("c.sqlite");
        MeasureAndDie(q, catalogPath, c.reachesTheEnd);
        const std::string journal = measure::JournalPathFor(q.SettingsPath.view());
        ASSERT_TRUE(testing::FileExists(journal));

        ::setenv("QUORBIT_CATALOG", catalogPath.c_str(), 1);
        AttachCatalog(q, false);
        ::unsetenv("QUORBIT_CATALOG");
        ASSERT_TRUE(q.catalog);
        if (c.foundBefore) {
            measure::RecoveredMeasurement recovered;
            ASSERT_TRUE(measure::ReadJournal(journal, recovered));
            RecordInterrupted(q, journal, recovered, false);
        }
        g.host.answers = {c.restore ? platform::AnswerYes : platform::AnswerNo};
        OfferInterruptedMeasurement(q);
        const std::string saved = g.dir.File("back " + std::to_string(++n) + ".dat");
        if (c.restore) {
            g.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(saved));
            ASSERT_EQ(DispatchCommand(q, CmdSave), 1);
        }

        catalog::CatalogLocation where;
        where.sqlitePath = catalogPath;
        std::string error;
        auto listing = catalog::Catalog::Open(where, error);
        ASSERT_TRUE(listing) << error;
        std::vector<catalog::Entry> entries;
        ASSERT_TRUE(listing->List({}, entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, "run");
        EXPECT_EQ(entries[0].status, c.status);
        EXPECT_EQ(entries[0].points, 3);
        EXPECT_EQ(entries[0].path, c.saved ? saved : std::string());
    }
}

TEST_F(CatalogHooksTest, AnUnusableCatalogIsToldOnceAndTheSaveGoesOn) {
    // A folder where the catalog file should be: it cannot be opened.
    const std::string folder = f.dir.File("catalog");
    std::filesystem::create_directory(folder);
    Attach(folder);
    testing::AddCurve(p.pictures.CurrentPicture, {{1, 2}});
    f.host.messages.clear();
    RecordMeasurement(p, {nullptr, "I-V Characteristics", nullptr, nullptr});
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("is not being written"), std::string::npos);
    f.fileDialogs.answers.push_back(FakeFileDialogs::Chosen(f.dir.File("run.dat")));
    EXPECT_EQ(DispatchCommand(p, CmdSave), 1);
    EXPECT_TRUE(testing::FileExists(f.dir.File("run.dat")));
    EXPECT_EQ(f.host.messages.size(), 1u) << "said once";
    // What it could not write waits beside where the catalog was asked for.
    EXPECT_TRUE(testing::FileExists(folder + ".queue"));
}

TEST_F(CatalogHooksTest, WithoutACatalogNothingIsRecordedAndTheCommandSaysSo) {
    ::setenv("QUORBIT_CATALOG", "none", 1);
    AttachCatalog(p, false);
    ::unsetenv("QUORBIT_CATALOG");
    EXPECT_FALSE(p.catalog);
    Measured(); // no link: nothing happens
    f.host.messages.clear();
    EXPECT_EQ(DispatchCommand(p, CmdCatalog), 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("No catalog"), std::string::npos);
}

TEST_F(CatalogHooksTest, APasswordInTheSettingIsRefusedAndNotShown) {
    ::setenv("QUORBIT_CATALOG", "host=db.lab password=Hunter2", 1);
    AttachCatalog(p, false);
    ::unsetenv("QUORBIT_CATALOG");
    EXPECT_FALSE(p.catalog);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_NE(f.host.messages[0].text.find("password"), std::string::npos);
    EXPECT_EQ(f.host.messages[0].text.find("Hunter2"), std::string::npos);
}

} // namespace
} // namespace quorbit::app
