// The journal of a running measurement: a measurement killed part way
// leaves a journal that gives back every point flushed before the kill,
// exactly as measured; one that ends normally leaves none.
#include "measure/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;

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

// The cadence on a clock of its own: after every point, everything
// journalled more than a second before is on the disk, and the first point
// of a curve puts the curves before it there at once.
TEST(MeasurementJournalCadence, FlushesEverySecondAndWhenACurveEnds) {
    char pattern[] = "/tmp/quorbit-cadence-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string path = folder + "/kyn.journal";
    CurveSet picture;
    ASSERT_GE(ResizeCurveSet(picture, 2), 0);
    fakes::FakeHost host;
    Ui ui{host};
    DaqDriver driver{};
    daq::BoardTables boards;
    std::uint16_t maxStep = 1;
    daq::DaqState daq{ui, driver, boards, maxStep};
    MeasurementJournal journal;
    journal.SetPath(path);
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
    journal.End();
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(folder);
}

// Curves taken side by side (one per voltmeter) start together: the
// second one's first point ends no curve, and nothing is flushed until a
// new round of curves begins, which puts both on the disk. A point is
// journalled as the picture holds it at the flush.
TEST(MeasurementJournalCadence, SideBySideCurvesEndTogether) {
    char pattern[] = "/tmp/quorbit-rows-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string path = folder + "/kyn.journal";
    CurveSet picture;
    ASSERT_GE(ResizeCurveSet(picture, 4), 0);
    for (std::uint16_t c = 0; c < 4; ++c)
        ASSERT_GE(ResizeCurve(picture.curves[c], 3), 0);
    fakes::FakeHost host;
    Ui ui{host};
    DaqDriver driver{};
    daq::BoardTables boards;
    std::uint16_t maxStep = 1;
    daq::DaqState daq{ui, driver, boards, maxStep};
    MeasurementJournal journal;
    journal.SetPath(path);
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
    picture.curves[1].points[2].y = -5.0f; // taken again
    journal.Points(picture, 2, 2, 0, 20);
    RecoveredMeasurement on;
    ASSERT_TRUE(ReadJournal(path, on));
    EXPECT_EQ(on.points, 6u);
    ASSERT_EQ(on.picture.count, 2);
    EXPECT_EQ(on.picture.curves[0].count, 3);
    EXPECT_EQ(on.picture.curves[1].count, 3);
    EXPECT_EQ(on.picture.curves[1].points[1].y, 11.0f);
    EXPECT_EQ(on.picture.curves[1].points[2].y, -5.0f);
    journal.End();
    std::filesystem::remove_all(folder);
}

TEST_F(JournalTest, NormalEndRemovesTheJournal) {
    ASSERT_EQ(Run(), 1);
    EXPECT_FALSE(std::filesystem::exists(journal.path()));
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 501);
}

TEST_F(JournalTest, KilledMeasurementGivesBackEveryFlushedPoint) {
    daq.channels.VirtualCurrents[0].comment.Assign("bias line");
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
        EXPECT_EQ(recovered.picture.info.graphName.view(), "before the crash");
        // The channel settings of the measurement come back with it.
        daq.channels.VirtualCurrents[0].comment.Assign("changed since");
        RestoreJournalSettings(recovered, daq);
        EXPECT_EQ(daq.channels.VirtualCurrents[0].comment, "bias line");
        std::filesystem::remove(journal.path());
    }
}

} // namespace
} // namespace quorbit::measure
