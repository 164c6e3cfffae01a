// A measurement over a driver whose calls start failing part way: every
// failed call still beeps and gives its substitute, the measurement says at
// its end how many calls failed, and the count reaches the info file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "files/dat_file.h"
#include "measure/iv_curves.h"
#include "measure/measure_dialog.h"
#include "measure_fixture.h"
#include "settings/settings_file.h"

namespace quorbit::measure {
namespace {

using testing::JunctionReading;

// The real functions and the call from which they fail (0: never).
struct Failing {
    static inline AiReadFn realRead = nullptr;
    static inline AoWriteFn realWrite = nullptr;
    static inline int reads = 0, writes = 0;
    static inline int readsFailFrom = 0, writesFailFrom = 0;

    static std::int16_t Read(std::int16_t device, std::int16_t chan, std::int16_t gain,
                             std::int16_t* reading) {
        ++reads;
        if (readsFailFrom > 0 && reads >= readsFailFrom)
            return -1;
        return realRead(device, chan, gain, reading);
    }
    static std::int16_t Write(std::int16_t device, std::int16_t chan, std::int16_t value) {
        ++writes;
        if (writesFailFrom > 0 && writes >= writesFailFrom)
            return -1;
        return realWrite(device, chan, value);
    }
};

// With five samples a reading each voltmeter is averaged; with one, each
// point calls the driver straight through its channels.
class DriverFailures : public testing::BenchsimMeasure,
                       public ::testing::WithParamInterface<std::uint16_t> {
protected:
    DriverFailures() {
        Failing::realRead = bench.Table().AI_Read;
        Failing::realWrite = bench.Table().AO_Write;
        Failing::reads = Failing::writes = 0;
        Failing::readsFailFrom = Failing::writesFailFrom = 0;
        driverTable.AI_Read = &Failing::Read;
        driverTable.AO_Write = &Failing::Write;
        // Single reads, so every sample is one AI_READ call.
        daq.averaging.TurboAveraging = 0;
        daq.averaging.GetVoltageAveragingTimes = GetParam();
        EXPECT_EQ(daq::ResizeAveragingArray(daq), 1);
        state.sweeps[kSweepIv] = {JunctionReading(0), JunctionReading(2000), 16 * 40, 0,
                                  &daq::FindDefineIcCurrent};
    }
    int Run() {
        host.dialogScripts.push_back([](fakes::FakeDialog& d) { d.Click(platform::IdOk); });
        return RunMeasurementDialog(
            context, kIvTemplate,
            {&MeasureIVC, "I-V Characteristics", &state.sweeps[kSweepIv], nullptr});
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : host.messages)
            texts.push_back(m.text);
        return texts;
    }
};

TEST_P(DriverFailures, ReadsFailingFromAChosenCallAreCountedAndTold) {
    // 51 points, two voltmeters of n samples: 102 n reads; fail from the
    // 20 n-th on.
    Failing::readsFailFrom = 20 * GetParam();
    pictures.CurrentPicture.info.comment.Assign("cooled down");
    ASSERT_EQ(Run(), 1);
    const std::uint32_t failed =
        static_cast<std::uint32_t>(Failing::reads - Failing::readsFailFrom + 1);
    EXPECT_EQ(daq.failures.voltageReads, failed);
    // Each failed call still beeps, and the closing message beeps once.
    EXPECT_EQ(host.beeps.size(), failed + 1);
    const std::string text = std::to_string(failed) +
                             " voltage reads and 0 current writes failed; those points are not "
                             "measured values";
    ASSERT_EQ(Texts(), std::vector<std::string>{text});
    // The comment carries the count, so the info file does.
    EXPECT_EQ(pictures.CurrentPicture.info.comment, "cooled down\r\n" + text + "\r\n");
    char folder[] = "/tmp/quorbit-failures-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    DataFileOptions fileOptions;
    DataFileContext save(f.ui, pictures.CurrentPicture, fileOptions);
    save.path = std::string(folder) + "/RUN.DAT";
    ASSERT_EQ(WriteDatFile(save), 0);
    char value[256];
    ReadStringSetting("Picture Info", "Comment1", "", value, sizeof value,
                      std::string(folder) + "/RUN.ini");
    EXPECT_EQ(value, text);
    std::filesystem::remove_all(folder);
}

TEST_P(DriverFailures, AFailedWriteRecordsTheLastCurrentThatWasApplied) {
    Failing::writesFailFrom = 10;
    ASSERT_EQ(Run(), 1);
    EXPECT_GT(daq.failures.currentWrites, 0u);
    EXPECT_EQ(daq.failures.voltageReads, 0u);
    const Curve& curve = CurveAt(pictures.CurrentPicture, 0);
    ASSERT_GT(curve.count, 10);
    // Every point after the writes stopped carries the current last
    // applied, not the nominal one of its sweep position.
    const float applied = curve.points[curve.count - 1].x;
    EXPECT_LT(applied, 2 * curve.points[1].x);
    for (std::uint16_t i = 2; i < curve.count; ++i)
        EXPECT_EQ(curve.points[i].x, applied) << i;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find(" current writes failed"), std::string::npos);
}

TEST_P(DriverFailures, NoFailureNoWord) {
    ASSERT_EQ(Run(), 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(pictures.CurrentPicture.info.comment, "");
}

INSTANTIATE_TEST_SUITE_P(Samples, DriverFailures, ::testing::Values(5, 1));

} // namespace
} // namespace quorbit::measure
