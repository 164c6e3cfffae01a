// The busy waits on the host's tick count, with the fake host's clock, which
// advances by tickStep on every query.
#include "daq/analog_io.h"

#include <gtest/gtest.h>

#include "analog_support.h"

namespace quorbit::daq {
namespace {

class Timers : public ::testing::Test {
protected:
    DaqDriver none{};
    testing::DaqFixture f{none, BoardTables{}};
    DaqState& daq = f.daq;
    fakes::FakeHost& host = f.host;
};

TEST_F(Timers, DelayWaitsAtLeastItsTimeOnTheLow16Bits) {
    struct Case {
        std::uint32_t start;
        std::uint32_t step;
        std::uint16_t ms;
    };
    const Case cases[] = {
        {0, 1, 100},           {1000, 7, 100},
        {0x0001FFF0u, 1, 100}, // the low 16 bits wrap while it waits
        {0xFFFFFFF0u, 3, 50},  // so does the whole count
        {5, 1000, 65535},      // a coarse clock must not step over the end
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.start);
        host.tick = tc.start;
        host.tickStep = tc.step;
        Delay(daq, tc.ms);
        // The first query read `start`; the last one read tick - step.
        const std::uint32_t waited = host.tick - tc.step - tc.start;
        EXPECT_GE(waited, tc.ms);
        EXPECT_LT(waited, tc.ms + tc.step);
    }
}

TEST_F(Timers, DelayOfZeroDoesNotLookAtTheClock) {
    host.tick = 77;
    Delay(daq, 0);
    EXPECT_EQ(host.tick, 77u);
}

TEST_F(Timers, MarkTimeStoresInTheGivenPlaceOrTheGlobalMark) {
    host.tickStep = 0;
    host.tick = 500;
    std::uint32_t own = 0;
    MarkTime(daq, &own);
    EXPECT_EQ(own, 500u);
    EXPECT_EQ(daq.mark, 0u);
    host.tick = 900;
    MarkTime(daq);
    EXPECT_EQ(daq.mark, 900u);
    EXPECT_EQ(own, 500u);
}

TEST_F(Timers, WaitSinceMarkComparesSigned) {
    host.tick = 1000;
    host.tickStep = 1;
    MarkTime(daq);
    WaitSinceMark(daq, 50);
    EXPECT_EQ(host.tick - 1, 1050u) << "returns with the first tick 50 ms after the mark";

    host.tick = 5000;
    WaitSinceMark(daq, -5);
    EXPECT_EQ(host.tick, 5001u) << "one look suffices";

    // A mark ahead of the clock is waited for, not taken as long past.
    daq.mark = 6000;
    host.tick = 5990;
    WaitSinceMark(daq, 5);
    EXPECT_EQ(host.tick - 1, 6005u);
}

TEST_F(Timers, ElapsedAgainstAGivenTickOrTheMark) {
    host.tickStep = 0;
    daq.mark = 100;
    const std::uint32_t t = 1000;
    const std::uint32_t late = 0xFFFFFFF0u;
    struct Case {
        std::uint32_t now;
        const std::uint32_t* base;
        std::int32_t ms;
        int elapsed;
    };
    const Case cases[] = {
        {1010, &t, 10, 1}, {1009, &t, 10, 0},     {1000, &t, 0, 1},
        {5000, &t, -1, 0}, {110, nullptr, 10, 1}, {109, nullptr, 10, 0},
        {5, &late, 21, 1}, {5, &late, 22, 0}, // the count wrapped since the mark
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.now);
        host.tick = tc.now;
        EXPECT_EQ(Elapsed(daq, tc.base, tc.ms), tc.elapsed);
    }
}

} // namespace
} // namespace quorbit::daq
