// The journal of a running measurement: a measurement killed part way
// leaves a journal that gives back every point flushed before the kill,
// exactly as measured; one that ends normally leaves none.
#include "measure/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;
using testing::PictureSeen;

// The same curves: count, names and every point's bits.
bool SameCurves(const CurveSet& a, const CurveSet& b) {
    if (a.count != b.count)
        return false;
    for (std::uint16_t c = 0; c < a.count; ++c) {
        const Curve& x = a.curves[c];
        const Curve& y = b.curves[c];
        if (x.count != y.count || x.name.view() != y.name.view() ||
            (x.count > 0 && std::memcmp(x.points, y.points, sizeof(CurvePoint) * x.count) != 0))
            return false;
    }
    return true;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Ends the process without any clean-up after a number of voltage reads,
// as a crash or a kill would.
struct KillAfter {
    static inline AiReadFn realRead = nullptr;
    static inline int reads = 0;
    static inline int limit = 0;
    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        if (limit > 0 && ++reads >= limit)
            ::kill(::getpid(), SIGKILL);
        return realRead(device, chan, gain, reading);
    }
};

class JournalTest : public testing::BenchsimMeasure {
protected:
    JournalTest() {
        KillAfter::realRead = bench.Table().AI_Read;
        KillAfter::reads = 0;
        KillAfter::limit = 0;
        driverTable.AI_Read = &KillAfter::Read;
        daq.averaging.TurboAveraging = 0;
        // 501 points of two voltmeters; the clock moves 1 ms a query.
        state.sweeps[kSweepIv] = {JunctionReading(0), JunctionReading(2000), 16 * 4, 0,
                                  &daq::FindDefineIcCurrent};
        char pattern[] = "/tmp/quorbit-journal-XXXXXX";
        folder = ::mkdtemp(pattern);
        journal.SetPath(folder + "/kyn.journal");
        context.journal = &journal;
        pictures.CurrentPicture.info.graphName.Assign("before the crash");
    }
    ~JournalTest() override { std::filesystem::remove_all(folder); }

    int Run() {
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(
            context, kIvTemplate,
            {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    }

    std::string folder;
    MeasurementJournal journal;
};

// A journal on its own, with a picture the test fills by hand and a clock
// the test passes in.
class LoneJournal : public ::testing::Test {
protected:
    LoneJournal() {
        char pattern[] = "/tmp/quorbit-lone-journal-XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/kyn.journal";
        journal.SetPath(path);
    }
    ~LoneJournal() override {
        journal.Discard();
        std::filesystem::remove_all(folder);
    }

    // Checks what is read back once the journal was flushed, and again once
    // the measurement ended (the journal then holds the finished picture).
    template <class Check> void AfterFlushAndEnd(Check check) {
        for (const bool ended : {false, true}) {
            SCOPED_TRACE(ended ? "ended" : "flushed");
            if (ended)
                journal.End();
            else
                journal.Flush(picture);
            RecoveredMeasurement recovered;
            ASSERT_TRUE(ReadJournal(path, recovered));
            check(recovered);
        }
    }

    std::string folder, path;
    CurveSet picture;
    fakes::FakeHost host;
    Ui ui{host};
    DaqDriver driver{};
    daq::BoardTables boards;
    std::uint16_t maxStep = 1;
    daq::DaqState daq{ui, driver, boards, maxStep};
    MeasurementJournal journal;
};

// The cadence on a clock of its own: after every point, everything
// journalled more than a second before is on the disk, and the first point
// of a curve puts the curves before it there at once.
TEST_F(LoneJournal, FlushesEverySecondAndWhenACurveEnds) {
    ASSERT_GE(ResizeCurveSet(picture, 2), 0);
    ASSERT_TRUE(journal.Begin(picture, daq, 0));
    std::vector<std::uint32_t> when; // the time of each point of curve 0
    std::uint32_t now = 0;
    for (std::uint16_t i = 0; i < 100; ++i, now += 70) {
        ASSERT_GE(AppendPoint(picture.curves[0], i, i), 0);
        when.push_back(now);
        journal.Point(picture, 0, i, now);
        RecoveredMeasurement on;
        ASSERT_TRUE(ReadJournal(path, on));
        const std::uint16_t held = on.picture.count > 0 ? on.picture.curves[0].count : 0;
        for (std::uint16_t k = 0; k <= i; ++k)
            if (now - when[k] >= 1000) {
                ASSERT_GT(held, k) << "point " << k << " is over a second old at point " << i;
            }
    }
    // Curve 1 starts: curve 0 is whole on the disk at once.
    ASSERT_GE(AppendPoint(picture.curves[1], 0, 0), 0);
    journal.Point(picture, 1, 0, now);
    RecoveredMeasurement on;
    ASSERT_TRUE(ReadJournal(path, on));
    ASSERT_GE(on.picture.count, 1);
    EXPECT_EQ(on.picture.curves[0].count, 100);
    // The end keeps the finished picture until it is saved.
    journal.End();
    ASSERT_TRUE(ReadJournal(path, on));
    EXPECT_EQ(on.points, 101u);
    journal.Discard();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A sync that the test holds, as a busy disk would: the writer thread sits
// in it until the test lets it go (ten seconds at most: then the test
// fails).
struct HeldSync {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline bool hold = false, entered = false, released = false, timedOut = false;
    static ssize_t Write(int fd, const void* data, std::size_t size) {
        return ::write(fd, data, size);
    }
    static int Sync(int fd) {
        std::unique_lock lock(mutex);
        if (hold) {
            hold = false;
            entered = true;
            changed.notify_all();
            timedOut = !changed.wait_for(lock, std::chrono::seconds(10), [] { return released; });
        }
        return ::fdatasync(fd);
    }
};

// The procedure never waits for the writer's write or sync, also when its
// points need new buffer; and a second measurement on the same journal,
// whose buffers were used before, journals exactly its own points.
TEST_F(LoneJournal, TheProcedureNeverWaitsForTheWritersSync) {
    journal.SetFileCalls({&HeldSync::Write, &HeldSync::Sync});
    // Enough points for several pieces of buffer.
    for (const std::uint16_t points : {20000, 9000}) {
        SCOPED_TRACE(points);
        ClearCurveSet(picture);
        ASSERT_GE(ResizeCurveSet(picture, 1), 0);
        ASSERT_TRUE(journal.Begin(picture, daq, 0));
        {
            const std::lock_guard lock(HeldSync::mutex);
            HeldSync::hold = true;
            HeldSync::entered = HeldSync::released = HeldSync::timedOut = false;
        }
        const auto value = [&](std::uint16_t i) { return static_cast<float>(points) + 0.25f * i; };
        ASSERT_GE(AppendPoint(picture.curves[0], value(0), -value(0)), 0);
        journal.Point(picture, 0, 0, 0);
        {
            std::unique_lock lock(HeldSync::mutex);
            ASSERT_TRUE(HeldSync::changed.wait_for(lock, std::chrono::seconds(10),
                                                   [] { return HeldSync::entered; }));
        }
        // The writer is in its sync now; the clock stands, so the procedure
        // only hands its points over.
        for (std::uint16_t i = 1; i < points; ++i) {
            ASSERT_GE(AppendPoint(picture.curves[0], value(i), -value(i)), 0);
            journal.Point(picture, 0, i, 0);
        }
        {
            const std::lock_guard lock(HeldSync::mutex);
            HeldSync::released = true;
        }
        HeldSync::changed.notify_all();
        journal.Flush(picture);
        EXPECT_FALSE(HeldSync::timedOut) << "the procedure waited for the sync";
        RecoveredMeasurement on;
        ASSERT_TRUE(ReadJournal(path, on));
        ASSERT_EQ(on.points, points);
        ASSERT_EQ(on.picture.count, 1);
        EXPECT_EQ(std::memcmp(on.picture.curves[0].points, picture.curves[0].points,
                              sizeof(CurvePoint) * points),
                  0);
        journal.End();
    }
}

// Curves taken side by side (one per voltmeter) start together: the
// second one's first point ends no curve, and nothing is flushed until a
// new round of curves begins, which puts both on the disk. A point
// journalled twice is recovered as it was taken last.
TEST_F(LoneJournal, SideBySideCurvesEndTogether) {
    ASSERT_GE(ResizeCurveSet(picture, 4), 0);
    for (std::uint16_t c = 0; c < 4; ++c)
        ASSERT_GE(ResizeCurve(picture.curves[c], 3), 0);
    ASSERT_TRUE(journal.Begin(picture, daq, 0));
    const auto onDisk = [&] {
        RecoveredMeasurement on;
        EXPECT_TRUE(ReadJournal(path, on));
        return on.points;
    };
    for (std::uint16_t i = 0; i < 3; ++i) {
        for (std::uint16_t c = 0; c < 2; ++c)
            picture.curves[c].points[i] = {float(i), float(10 * c + i)};
        if (i == 0) {
            // One voltmeter after the other, and both in one row.
            journal.Point(picture, 0, 0, 10);
            journal.Point(picture, 1, 0, 10);
        } else {
            journal.Points(picture, 0, 2, i, 10 + i);
        }
        EXPECT_EQ(onDisk(), 0u) << "point " << i;
    }
    picture.curves[1].points[2].y = -5.0f; // taken again: the last one counts
    journal.Point(picture, 1, 2, 15);
    journal.Points(picture, 2, 2, 0, 20);
    RecoveredMeasurement on;
    ASSERT_TRUE(ReadJournal(path, on));
    EXPECT_EQ(on.points, 6u);
    ASSERT_EQ(on.picture.count, 2);
    EXPECT_EQ(on.picture.curves[0].count, 3);
    EXPECT_EQ(on.picture.curves[1].count, 3);
    EXPECT_EQ(on.picture.curves[1].points[1].y, 11.0f);
    EXPECT_EQ(on.picture.curves[1].points[2].y, -5.0f);
}

// A measurement that ends keeps its journal, replaced by the finished
// picture (names, units, every point as the picture holds it), until the
// picture is saved; then it goes.
TEST_F(JournalTest, NormalEndKeepsTheFinishedPictureUntilDiscarded) {
    ASSERT_EQ(Run(), 1);
    const CurveSet& whole = pictures.CurrentPicture;
    EXPECT_EQ(CurveAt(whole, 0).count, 501);
    RecoveredMeasurement kept;
    ASSERT_TRUE(ReadJournal(journal.path(), kept));
    EXPECT_TRUE(SameCurves(kept.picture, whole));
    EXPECT_EQ(kept.picture.info.graphName.view(), "IVC");
    EXPECT_EQ(kept.picture.info.xUnit.view(), "A");
    EXPECT_EQ(kept.picture.info.yUnit.view(), "V");
    EXPECT_EQ(kept.picture.info.date, whole.info.date);
    EXPECT_EQ(kept.picture.info.timeSpent, whole.info.timeSpent);
    EXPECT_EQ(kept.picture.curves[0].name.view(), "Junction");
    // Locked while this process keeps it: nothing else may take it.
    LeftJournal other;
    EXPECT_EQ(other.Open(journal.path()), LeftJournal::State::InUse);
    journal.Discard();
    EXPECT_FALSE(std::filesystem::exists(journal.path()));
}

TEST_F(JournalTest, KilledMeasurementGivesBackEveryFlushedPoint) {
    daq.EditChannels().VirtualCurrents[0].comment.Assign("bias line");
    // The host's clock runs 20 ms a query, so that a second of points is
    // a small part of the sweep and the flushes show.
    host.tickStep = 20;
    for (const int killAt : {700, 2600, 4900}) {
        SCOPED_TRACE(killAt);
        pictures.CurrentPicture.info.graphName.Assign("before the crash");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillAfter::limit = killAt;
            Run();
            ::_exit(3); // not reached: the kill comes first
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        RecoveredMeasurement recovered;
        ASSERT_TRUE(ReadJournal(journal.path(), recovered));
        // The same measurement run whole from the same state (the child
        // was forked from it) gives the points the journal must hold.
        ClearCurveSet(pictures.CurrentPicture);
        // (With a journal of its own, so that the host's clock is read
        // exactly as in the child.)
        journal.SetPath(folder + "/reference.journal");
        ASSERT_EQ(Run(), 1);
        journal.SetPath(folder + "/kyn.journal");
        const CurveSet& whole = pictures.CurrentPicture;
        ASSERT_LE(recovered.picture.count, whole.count);
        std::uint32_t total = 0;
        for (std::uint16_t c = 0; c < whole.count; ++c) {
            const std::uint16_t held =
                c < recovered.picture.count ? recovered.picture.curves[c].count : 0;
            EXPECT_LE(held, CurveAt(whole, c).count);
            total += held;
            for (std::uint16_t i = 0; i < held; ++i) {
                const CurvePoint& r = recovered.picture.curves[c].points[i];
                ASSERT_EQ(r.x, whole.curves[c].points[i].x) << c << " " << i;
                ASSERT_EQ(r.y, whole.curves[c].points[i].y) << c << " " << i;
            }
        }
        EXPECT_EQ(recovered.points, total);
        // The later kills come after the first flushes of the sweep.
        if (killAt > 1000) {
            EXPECT_GT(total, 0u);
        }
        // The measurement's own picture info, not the picture's before it.
        EXPECT_EQ(recovered.picture.info.graphName.view(), "IVC");
        EXPECT_EQ(recovered.picture.info.yUnit.view(), "V");
        if (recovered.picture.count > 0) {
            EXPECT_EQ(recovered.picture.curves[0].name.view(),
                      daq.channels.VirtualVoltages[0].comment.view());
        }
        // The channel settings of the measurement come back with it.
        daq.EditChannels().VirtualCurrents[0].comment.Assign("changed since");
        RestoreJournalSettings(recovered, daq);
        EXPECT_EQ(daq.channels.VirtualCurrents[0].comment, "bias line");
        std::filesystem::remove(journal.path());
    }
}

// The failed driver calls so far go into the journal at every flush and
// with the finished picture, and a recovered picture's comment notes them
// as a finished measurement's does.
TEST_F(LoneJournal, FailureCountsComeBackInTheComment) {
    ASSERT_GE(ResizeCurveSet(picture, 1), 0);
    picture.info.comment.Assign("cooled down twice");
    ASSERT_TRUE(journal.Begin(picture, daq, 0));
    for (std::uint16_t i = 0; i < 8; ++i) {
        ASSERT_GE(AppendPoint(picture.curves[0], i, -i), 0);
        journal.Point(picture, 0, i, i);
    }
    daq.failures = {3, 1};
    const std::string note = daq::DriverFailureText(daq.failures);
    AfterFlushAndEnd([&](const RecoveredMeasurement& recovered) {
        EXPECT_EQ(recovered.points, 8u);
        EXPECT_EQ(recovered.failures.voltageReads, 3u);
        EXPECT_EQ(recovered.failures.currentWrites, 1u);
        EXPECT_EQ(recovered.picture.info.comment.view(), "cooled down twice\r\n" + note + "\r\n");
    });
}

// An I-V family labels each curve with its Sweep 2 current, which the
// info file keeps and the colour map places the rows by: a family brought
// back from its journal, flushed or ended, keeps those levels, and a curve
// nobody labelled stays at 0.
TEST_F(LoneJournal, AFamilysSweep2CurrentsComeBack) {
    const float levels[] = {-1.5e-3f, 0.0f, 2.4414062e-7f};
    ASSERT_GE(ResizeCurveSet(picture, 3), 0);
    ASSERT_TRUE(journal.Begin(picture, daq, 0));
    std::uint32_t now = 0;
    for (std::uint16_t c = 0; c < 3; ++c) {
        picture.curves[c].parameter = levels[c];
        for (std::uint16_t i = 0; i < 4; ++i, ++now) {
            ASSERT_GE(AppendPoint(picture.curves[c], i, c + i), 0);
            journal.Point(picture, c, i, now);
        }
    }
    AfterFlushAndEnd([&](const RecoveredMeasurement& recovered) {
        ASSERT_EQ(recovered.picture.count, 3);
        for (std::uint16_t c = 0; c < 3; ++c)
            EXPECT_EQ(recovered.picture.curves[c].parameter, levels[c]) << "curve " << c;
    });
}

// The catalog's run id is in the journal from the first flush on (a
// measurement killed mid-sweep is filed under it too) and in the finished
// picture; without one the journal names no run.
TEST_F(LoneJournal, TheRunIdComesBackFromTheStartAndFromTheEnd) {
    for (const std::string id : {"r-00a1b2c3d4e5f6070000000000000003", ""}) {
        SCOPED_TRACE(id);
        ClearCurveSet(picture);
        ASSERT_GE(ResizeCurveSet(picture, 1), 0);
        journal.SetRunId(id);
        ASSERT_TRUE(journal.Begin(picture, daq, 0));
        for (std::uint16_t i = 0; i < 3; ++i) {
            ASSERT_GE(AppendPoint(picture.curves[0], i, 2.0f * i), 0);
            journal.Point(picture, 0, i, i);
        }
        AfterFlushAndEnd([&](const RecoveredMeasurement& recovered) {
            EXPECT_EQ(recovered.runId, id);
            EXPECT_EQ(recovered.points, 3u);
        });
        journal.Discard();
    }
}

// Journals as other programs wrote them: one from before run ids (read as
// ever, naming no run), records this reader does not know (skipped), and
// run lines that are not an id (no run; the points still count).
TEST_F(LoneJournal, JournalsWithAndWithoutARunIdAreRead) {
    const std::string head = "Quorbit measurement journal 1\nS 0\n\n";
    const std::string points = "N 0 Junction\nP 0 0 3f800000 40000000\nP 0 1 40000000 40400000\n";
    struct Case {
        const char* what;
        std::string text;
        std::string runId;
    };
    const Case cases[] = {
        {"no run line", head + points, ""},
        {"a run line", head + "R r-42_x\n" + points, "r-42_x"},
        {"a record not known", head + "Z 1 2 3\nR r-1\n" + points, "r-1"},
        {"the last run line counts", head + "R r-1\n" + points + "R r-2\n", "r-2"},
        {"quotes and spaces", head + "R r-1' OR '1'='1\n" + points, ""},
        {"empty", head + "R \n" + points, ""},
        {"too long", head + "R " + std::string(65, 'a') + "\n" + points, ""},
        {"a tab", head + "R r-1\tx\n" + points, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(path, c.text);
        RecoveredMeasurement recovered;
        ASSERT_TRUE(ReadJournal(path, recovered));
        EXPECT_EQ(recovered.runId, c.runId);
        EXPECT_EQ(recovered.points, 2u);
        ASSERT_EQ(recovered.picture.count, 1);
        EXPECT_EQ(recovered.picture.curves[0].name.view(), "Junction");
    }
}

// A journal cut at any byte of its last lines (the crash came in the middle
// of a write) gives exactly the points of its complete lines, and the
// reader takes the bytes in any pieces.
TEST_F(LoneJournal, ACutJournalRecoversExactlyItsCompleteLines) {
    ASSERT_GE(ResizeCurveSet(picture, 2), 0);
    ASSERT_TRUE(journal.Begin(picture, daq, 0));
    for (std::uint16_t i = 0; i < 40; ++i) {
        for (std::uint16_t c = 0; c < 2; ++c)
            ASSERT_GE(AppendPoint(picture.curves[c], 0.5f * i, c - 1.25f * i), 0);
        journal.Points(picture, 0, 2, i, 1);
    }
    journal.Flush(picture);
    const std::string text = FileText(path);
    // The cuts fall anywhere in the last eight lines: points, then the
    // names and the picture info.
    std::size_t tail = text.size() - 1;
    for (int lines = 0; lines < 8; ++lines)
        tail = text.rfind('\n', tail - 1);
    ASSERT_EQ(text.compare(tail, 3, "\nP "), 0) << "the cuts begin in the point lines";
    const std::string cutPath = folder + "/cut.journal";
    for (std::size_t size = tail; size <= text.size(); ++size) {
        SCOPED_TRACE(size);
        const std::string cut = text.substr(0, size);
        WriteText(cutPath, cut);
        std::uint32_t complete = 0;
        for (std::size_t at = cut.find("\nP "); at != std::string::npos;
             at = cut.find("\nP ", at + 1))
            complete += cut.find('\n', at + 1) != std::string::npos;
        RecoveredMeasurement recovered;
        ASSERT_TRUE(ReadJournal(cutPath, recovered));
        ASSERT_EQ(recovered.points, complete);
        std::uint32_t held = 0;
        for (std::uint16_t c = 0; c < recovered.picture.count; ++c) {
            const Curve& curve = recovered.picture.curves[c];
            for (std::uint16_t i = 0; i < curve.count; ++i, ++held) {
                ASSERT_EQ(curve.points[i].x, picture.curves[c].points[i].x);
                ASSERT_EQ(curve.points[i].y, picture.curves[c].points[i].y);
            }
        }
        EXPECT_EQ(held, complete);
    }
    // In pieces of any size: the same as the whole file.
    RecoveredMeasurement whole;
    ASSERT_TRUE(ReadJournal(path, whole));
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{33}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        JournalReader reader;
        for (std::size_t at = 0; at < text.size(); at += piece)
            reader.Feed(std::string_view(text).substr(at, piece));
        RecoveredMeasurement pieces;
        ASSERT_TRUE(reader.Finish(pieces));
        EXPECT_EQ(pieces.points, whole.points);
        EXPECT_TRUE(SameCurves(pieces.picture, whole.picture));
    }
}

// A second measurement on the same journal while the first one keeps it
// (another program or tool on the same settings file): the first one's
// journal is left alone, the second is told once and measures without one.
TEST_F(JournalTest, AJournalInUseIsNeverTakenOver) {
    std::optional<MeasurementJournal> first(std::in_place);
    first->SetPath(journal.path());
    CurveSet other;
    ASSERT_TRUE(first->Begin(other, daq, 0));
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 501);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("A measurement is running with these settings", 0), 0u)
        << host.messages[0].text;
    EXPECT_FALSE(journal.holdsFile());
    LeftJournal found;
    EXPECT_EQ(found.Open(journal.path()), LeftJournal::State::InUse);
    RecoveredMeasurement mine;
    EXPECT_TRUE(ReadJournal(journal.path(), mine));
    EXPECT_EQ(mine.points, 0u);
    // Once the first process is gone (its lock with it), the journal is one
    // that was left.
    first.reset();
    EXPECT_EQ(found.Open(journal.path()), LeftJournal::State::Left);
    found.Remove();
    EXPECT_FALSE(std::filesystem::exists(journal.path()));
}

// File calls that fail on demand: writes with "no space left", syncs with
// an I/O error, from a chosen call on; every call is logged.
struct FailingCalls {
    static inline std::mutex mutex;
    static inline std::string log; // "W" a write, "S" a sync, lower case when it failed
    static inline int failWritesFrom = 0, failSyncsFrom = 0; // 0: never
    static inline int writes = 0, syncs = 0;
    static void Reset(int writesFrom, int syncsFrom) {
        const std::lock_guard lock(mutex);
        log.clear();
        failWritesFrom = writesFrom;
        failSyncsFrom = syncsFrom;
        writes = syncs = 0;
    }
    static ssize_t Write(int fd, const void* data, std::size_t size) {
        const std::lock_guard lock(mutex);
        if (failWritesFrom > 0 && ++writes >= failWritesFrom) {
            log += 'w';
            errno = ENOSPC;
            return -1;
        }
        log += 'W';
        return ::write(fd, data, size);
    }
    static int Sync(int fd) {
        const std::lock_guard lock(mutex);
        if (failSyncsFrom > 0 && ++syncs >= failSyncsFrom) {
            log += 's';
            errno = EIO;
            return -1;
        }
        log += 'S';
        return ::fdatasync(fd);
    }
};

// Every write of the journal is followed by a sync before the journal says
// its points are on the disk.
TEST_F(JournalTest, EveryFlushEndsWithASuccessfulSync) {
    FailingCalls::Reset(0, 0);
    journal.SetFileCalls({&FailingCalls::Write, &FailingCalls::Sync});
    host.tickStep = 20;
    ASSERT_EQ(Run(), 1);
    const std::string log = FailingCalls::log;
    ASSERT_GE(log.size(), 4u) << log; // the start, flushes and the finished picture
    EXPECT_EQ(log.back(), 'S') << log;
    EXPECT_EQ(log.find("WW"), std::string::npos) << "a write not synced before the next: " << log;
    EXPECT_EQ(log.find("SS"), std::string::npos) << "a sync without a write: " << log;
    EXPECT_EQ(log.find_first_of("ws"), std::string::npos) << log;
    journal.Discard();
}

// A journal that cannot be made or written: said once, the measurement
// goes on whole, and no file is left to be offered as the measurement.
TEST_F(JournalTest, AJournalThatCannotBeWrittenIsSaidOnceAndGivenUp) {
    struct Case {
        const char* what;
        std::string path;
        int failWritesFrom, failSyncsFrom;
        const char* message; // the start of the one message
    };
    const std::vector<Case> cases = {
        {"no such folder", folder + "/gone/kyn.journal", 0, 0,
         "The journal of this measurement cannot be kept in"},
        {"disk full at the start", folder + "/kyn.journal", 1, 0,
         "The journal of this measurement cannot be kept in"},
        {"sync fails at the start", folder + "/kyn.journal", 0, 1,
         "The journal of this measurement cannot be kept in"},
        {"disk full later", folder + "/kyn.journal", 2, 0,
         "The journal of this measurement could not be written"},
        {"sync fails later", folder + "/kyn.journal", 0, 2,
         "The journal of this measurement could not be written"},
    };
    host.tickStep = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingCalls::Reset(c.failWritesFrom, c.failSyncsFrom);
        journal.SetFileCalls({&FailingCalls::Write, &FailingCalls::Sync});
        journal.SetPath(c.path);
        host.messages.clear();
        ClearCurveSet(pictures.CurrentPicture);
        ASSERT_EQ(Run(), 1);
        ASSERT_EQ(pictures.CurrentPicture.count, 2);
        EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 501);
        EXPECT_EQ(CurveAt(pictures.CurrentPicture, 1).count, 501);
        ASSERT_EQ(host.messages.size(), 1u) << FailingCalls::log;
        EXPECT_EQ(host.messages[0].text.rfind(c.message, 0), 0u) << host.messages[0].text;
        EXPECT_FALSE(journal.active());
        EXPECT_FALSE(journal.holdsFile());
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a file is left";
    }
}

// A dangling link with the journal's name: the journal takes the name
// itself and never creates or fills what the link points to; a link is
// never read as a journal either.
TEST_F(JournalTest, ALinkInTheJournalsPlaceIsNeverFollowed) {
    const std::string target = folder + "/elsewhere";
    ASSERT_EQ(::symlink(target.c_str(), journal.path().c_str()), 0);
    ASSERT_EQ(Run(), 1);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(journal.path())));
    const std::string link = folder + "/link.journal";
    ASSERT_EQ(::symlink(journal.path().c_str(), link.c_str()), 0);
    RecoveredMeasurement recovered;
    EXPECT_FALSE(ReadJournal(link, recovered));
    LeftJournal found;
    EXPECT_EQ(found.Open(link), LeftJournal::State::None);
    journal.Discard();
}

// Two measurements in one session, the second killed: the journal is the
// second one's, with its own curve names.
TEST_F(JournalTest, TheSecondMeasurementOfASessionIsTheOneRecovered) {
    host.tickStep = 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (Run() != 1)
            ::_exit(4);
        daq.EditChannels().VirtualVoltages[0].comment.Assign("Second junction");
        daq.EditChannels().VirtualVoltages[1].comment.Assign("Second mirror");
        KillAfter::limit = KillAfter::reads + 2600;
        Run();
        ::_exit(3); // not reached: the kill comes first
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    RecoveredMeasurement recovered;
    ASSERT_TRUE(ReadJournal(journal.path(), recovered));
    ASSERT_EQ(recovered.picture.count, 2);
    EXPECT_EQ(recovered.picture.curves[0].name.view(), "Second junction");
    EXPECT_EQ(recovered.picture.curves[1].name.view(), "Second mirror");
    EXPECT_GT(recovered.points, 0u);
    EXPECT_LT(recovered.points, 2u * 501u);
}

// A driver call that hangs holds the procedure, not the journal: the
// points taken before it reach the disk while it hangs.
struct HangOnce {
    static inline AiReadFn realRead = nullptr;
    static inline int reads = 0, hangAt = 0;
    static inline std::string path;
    static inline std::uint32_t before = 0, during = 0;
    static std::uint32_t OnDisk() {
        RecoveredMeasurement r;
        return ReadJournal(path, r) ? r.points : 0;
    }
    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        if (++reads == hangAt) {
            before = OnDisk();
            // Hangs until the points are on the disk (ten seconds at most:
            // then the test fails).
            for (int i = 0; i < 1000 && (during = OnDisk()) <= before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return realRead(device, chan, gain, reading);
    }
};

TEST_F(JournalTest, PointsReachTheDiskWhileADriverCallHangs) {
    HangOnce::realRead = bench.Table().AI_Read;
    HangOnce::reads = 0;
    HangOnce::hangAt = 700; // well before the clock asks for a flush
    HangOnce::path = journal.path();
    HangOnce::before = HangOnce::during = 0;
    driverTable.AI_Read = &HangOnce::Read;
    ASSERT_EQ(Run(), 1);
    EXPECT_GT(HangOnce::during, HangOnce::before);
    journal.Discard();
}

// What the picture says while the sweep runs (the live plot draws it, the
// journal keeps it): the characteristic's own graph name, units and curve
// names from its first point on, not those of the picture before it.
TEST_F(JournalTest, TheCharacteristicsNamesAreThereFromTheFirstPoint) {
    CurveSet& picture = pictures.CurrentPicture;
    ASSERT_GE(ResizeCurveSet(picture, 1), 0);
    picture.info.graphName.Assign("Ic(T) graph");
    picture.info.yUnit.Assign("A");
    picture.curves[0].name.Assign("bias");
    PictureSeen::Watch(driverTable, picture, 40); // a few points into the sweep
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(PictureSeen::graph, "IVC");
    EXPECT_EQ(PictureSeen::xUnit, "A");
    EXPECT_EQ(PictureSeen::yUnit, "V");
    EXPECT_EQ(PictureSeen::firstName, "Junction");
    journal.Discard();
}

} // namespace
} // namespace quorbit::measure
