// The journal of a running measurement: a measurement killed part way
// leaves a journal that gives back every point flushed before the kill,
// exactly as measured; one that ends normally leaves none.
#include "measure/journal.h"

#include <gtest/gtest.h>

#include <csignal>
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

TEST_F(JournalTest, NormalEndRemovesTheJournal) {
    ASSERT_EQ(Run(), 1);
    EXPECT_FALSE(std::filesystem::exists(journal.path()));
    EXPECT_EQ(CurveAt(pictures.CurrentPicture, 0).count, 501);
}

TEST_F(JournalTest, KilledMeasurementGivesBackEveryFlushedPoint) {
    daq.channels.VirtualCurrents[0].comment.Assign("bias line");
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
        // Each point takes 5 ms of the host's clock (1 ms a query) and ten
        // samples (two voltmeters of five): the kill came during point
        // killAt / 10, and the journal flushes at least once a second, so
        // at most 200 points before it may be missing.
        const std::uint32_t measured = static_cast<std::uint32_t>(killAt / 10);
        ASSERT_LE(recovered.picture.count, whole.count);
        std::uint32_t total = 0;
        for (std::uint16_t c = 0; c < whole.count; ++c) {
            const std::uint16_t held =
                c < recovered.picture.count ? recovered.picture.curves[c].count : 0;
            EXPECT_LE(held, measured);
            EXPECT_GE(held + 201, measured) << "curve " << c << ": more than a second missing";
            total += held;
            for (std::uint16_t i = 0; i < held; ++i) {
                const CurvePoint& r = recovered.picture.curves[c].points[i];
                ASSERT_EQ(r.x, whole.curves[c].points[i].x) << c << " " << i;
                ASSERT_EQ(r.y, whole.curves[c].points[i].y) << c << " " << i;
            }
        }
        EXPECT_EQ(recovered.points, total);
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
