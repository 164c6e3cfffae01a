// The waveform generator over the fake board: the calls the program makes
// to start a waveform, the output command they give, and the buffer the
// command plays.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>

#include "comedi_support.h"

namespace qcomedi::testing {
namespace {

constexpr std::int16_t kDevice = 1;

// ScalePeriod has to come first: it fills values, which Start loads into the driver and the tests
// compare with what Played reads back. The samples are interleaved scan by scan, channel 0 before
// channel 1, in the order of chans.
class Waveforms : public ComediTest {
protected:
    // A period of nS samples on channels 0 and 1: a ramp and its negative.
    void ScalePeriod(std::uint32_t nS) {
        volts.clear();
        for (std::uint32_t j = 0; j < nS; ++j) {
            // For nS = 4 channel 0 gets -9, -4.5, 0 and 4.5 V, and channel 1 gets 4.5, 2.25, 0 and
            // -2.25 V. The ramp ends one step short of 9 V, so it stays inside the board's -10..10
            // V.
            const double v = -9.0 + 18.0 * j / nS;
            volts.push_back(v);
            volts.push_back(-v / 2);
        }
        values.assign(volts.size(), 0);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(d.WFM_Scale(kDevice, 0, static_cast<std::uint32_t>(volts.size()), 1.0,
                              volts.data(), values.data()),
                  0);
    }

    // The program's start: set up group 1 (else 2), load (mode 1, else 0),
    // clock, start.
    int Start(std::uint32_t iterations = 0, double rate = 1600.0) {
        // Each step that fails before the start has its own code, -3 to -5, so a failing
        // ASSERT_EQ(Start(), 0) shows where it stopped. The status of the start itself is returned
        // as the driver gives it.
        if (d.WFM_Group_Setup(kDevice, 2, chans, 1) != 0) {
            return -3;
        }
        if (d.WFM_Load(kDevice, 2, chans, values.data(), static_cast<std::uint32_t>(values.size()),
                       iterations, 1) != 0) {
            return -4;
        }
        std::int16_t timebase = 0;
        std::uint32_t interval = 0;
        // WFM_Rate turns the rate into a timebase and a tick count, which WFM_ClockRate then
        // stores for group 1. At 1600 updates per second that is 12500 ticks of 50 ns, or 625000
        // ns.
        if (d.WFM_Rate(rate, 0, &timebase, &interval) != 0 ||
            d.WFM_ClockRate(kDevice, 1, 0, timebase, interval, 0) != 0) {
            return -5;
        }
        return d.WFM_Group_Control(kDevice, 1, 1);
    }

    // The next n samples the output command takes from its stream.
    std::vector<sampl_t> Played(std::size_t n) {
        std::vector<sampl_t> samples(n);
        std::size_t got = 0;
        auto* bytes = reinterpret_cast<unsigned char*>(samples.data());
        // A read from a pipe may return fewer bytes than asked for and may even split a sample, so
        // progress is counted in bytes. On failure the samples not yet read stay 0.
        while (got < n * sizeof(sampl_t)) {
            pollfd p{fake.outputPipe, POLLIN, 0};
            // A guard against a feeder that stopped, not a measured time.
            if (::poll(&p, 1, 10000) <= 0) {
                ADD_FAILURE() << "the output stream stopped after " << got << " bytes";
                break;
            }
            const ssize_t r = ::read(fake.outputPipe, bytes + got, n * sizeof(sampl_t) - got);
            if (r <= 0) {
                ADD_FAILURE() << "the output stream ended after " << got << " bytes";
                break;
            }
            got += static_cast<std::size_t>(r);
        }
        return samples;
    }

    std::int16_t chans[2] = {0, 1};
    std::vector<double> volts;
    std::vector<std::int16_t> values;
};

TEST_F(Waveforms, ScalingGivesTheOutputValuesOfTheVoltages) {
    ScalePeriod(8);
    for (std::size_t i = 0; i < volts.size(); ++i) {
        // Rounds to the nearest of the 4096 steps, then moves the middle to 0. The first voltage,
        // -9 V, gives 204.75 + 0.5, so sample 205 and output value -1843.
        EXPECT_EQ(values[i], std::floor((volts[i] + 10.0) / 20.0 * 4095 + 0.5) - 2048) << i;
    }
    double outside[2] = {0.0, 10.5};
    std::int16_t scaled[2] = {7, 7};
    EXPECT_EQ(d.WFM_Scale(kDevice, 0, 2, 1.0, outside, scaled), -1);
    // 0.0 V would fit by itself, yet its slot keeps the 7 because the second voltage is refused.
    EXPECT_EQ(scaled[0], 7) << "a voltage outside the range fails the whole call";
    EXPECT_EQ(d.WFM_Scale(kDevice, 0, 1, 2.0, outside + 1, scaled), -1) << "10.5 V times 2";
    EXPECT_EQ(d.WFM_Scale(kDevice, 0, 1, 0.5, outside + 1, scaled), 0);
    // 15.25 / 20 * 4095 is 3122.44, which rounds to 3122; less 2048 that is 1074.
    EXPECT_EQ(scaled[0], 1074) << "5.25 V";
    EXPECT_EQ(d.WFM_Scale(kDevice, 2, 1, 1.0, outside, scaled), -1) << "no channel 2";
    EXPECT_EQ(d.WFM_Scale(kDevice, 0, 0, 1.0, outside, scaled), -1);
    EXPECT_EQ(d.WFM_Scale(kDevice, 0, 1, 1.0, nullptr, scaled), -1);
}

TEST_F(Waveforms, RatesBecomeTicksOfFiftyNanoseconds) {
    // With units 0 the rate is in updates per second, with units 1 it is the seconds per update:
    // 0.001 s is 20000 ticks. A rate of 0.25 gives 4 s, or 4e9 ns, which still fits in 32 bits,
    // while the 5e9 ns of 0.2 does not. 1e9 would need a fiftieth of a tick.
    const struct {
        double rate;
        std::int16_t units;
        int status;
        std::uint32_t interval;
    } cases[] = {{1600, 0, 0, 12500},  {20e6, 0, 0, 1}, {1e6, 0, 0, 20}, {0.25, 0, 0, 80000000},
                 {0.001, 1, 0, 20000}, {0.2, 0, -1, 0}, {0, 0, -1, 0},   {-1, 0, -1, 0},
                 {NAN, 0, -1, 0},      {1e9, 0, -1, 0}, {100, 2, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " units " << c.units);
        std::int16_t timebase = 9;
        std::uint32_t interval = 9;
        EXPECT_EQ(d.WFM_Rate(c.rate, c.units, &timebase, &interval), c.status);
        // A refused rate leaves both results at the 9 they started with; an accepted one reports
        // timebase -3, the 50 ns tick.
        EXPECT_EQ(timebase, c.status == 0 ? -3 : 9);
        EXPECT_EQ(interval, c.status == 0 ? c.interval : 9u);
    }
}

TEST_F(Waveforms, StartPlaysTheLoadedBufferContinuously) {
    ScalePeriod(16);
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(fake.commands.size(), 1u);
    const fake_comedi::CommandRecord& c = fake.commands[0];
    EXPECT_EQ(c.cmd.subdev, 1u);
    EXPECT_EQ(c.cmd.start_src, static_cast<unsigned>(TRIG_INT));
    EXPECT_TRUE(c.triggered) << "started by the internal trigger after the buffer was filled";
    EXPECT_EQ(c.cmd.scan_begin_src, static_cast<unsigned>(TRIG_TIMER));
    EXPECT_EQ(c.cmd.scan_begin_arg, 625000u) << "1600 updates per second";
    EXPECT_EQ(c.cmd.scan_end_arg, 2u);
    EXPECT_EQ(c.cmd.flags & CMDF_WRITE, static_cast<unsigned>(CMDF_WRITE));
    EXPECT_EQ(c.cmd.stop_src, static_cast<unsigned>(TRIG_NONE)) << "until stopped";
    ASSERT_EQ(c.chanlist.size(), 2u);
    for (unsigned k = 0; k < 2; ++k) {
        EXPECT_EQ(CR_CHAN(c.chanlist[k]), k);
        EXPECT_EQ(CR_RANGE(c.chanlist[k]), 0u);
    }

    // Three periods: the stream repeats the scaled buffer, as samples.
    const std::vector<sampl_t> played = Played(3 * values.size());
    // The driver's values are signed around 0, the samples of the board run from 0 to 4095. Adding
    // 2048 maps one to the other, and the modulo starts the buffer again after each period.
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i], values[i % values.size()] + 2048) << i;
    }

    EXPECT_EQ(d.AO_Write(kDevice, 0, 0), -1) << "the outputs belong to the command";
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 2, chans, 2), -1);
    EXPECT_EQ(d.WFM_Load(kDevice, 2, chans, values.data(), 2, 0, 1), -1);
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 1), -1) << "already playing";

    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0);
    EXPECT_TRUE(fake.commands[0].cancelled);
    EXPECT_EQ(d.AO_Write(kDevice, 0, 0), 0) << "free again";
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0) << "stopping what is stopped";
}

TEST_F(Waveforms, IterationsBoundTheCommand) {
    ScalePeriod(8);
    ASSERT_EQ(Start(3), 0);
    EXPECT_EQ(fake.commands[0].cmd.stop_src, static_cast<unsigned>(TRIG_COUNT));
    // stop_arg counts scans, not samples: values holds 16 samples, which is 8 scans of two
    // channels, and three times 8 is 24.
    EXPECT_EQ(fake.commands[0].cmd.stop_arg, 24u) << "three periods of 8 scans";
    const std::vector<sampl_t> played = Played(3 * values.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i], values[i % values.size()] + 2048) << i;
    }
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0);
}

TEST_F(Waveforms, ALongPeriodIsFedWhileItPlays) {
    // More than the pipe holds: the rest of the period comes from the feeder.
    ScalePeriod(40000);
    ASSERT_EQ(Start(), 0);
    // One period is 40000 scans of two 2-byte samples, 160000 bytes, against the 65536 a Linux
    // pipe holds by default. The 5 extra samples make the read cross into a third period and stop
    // in the middle of a scan.
    const std::vector<sampl_t> played = Played(2 * values.size() + 5);
    for (std::size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i], values[i % values.size()] + 2048) << i;
    }
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0);
}

TEST_F(Waveforms, TheSecondGroupWorksLikeTheFirst) {
    ScalePeriod(4);
    ASSERT_EQ(d.WFM_Group_Setup(kDevice, 2, chans, 2), 0);
    ASSERT_EQ(d.WFM_Load(kDevice, 2, chans, values.data(), 8, 0, 0), 0);
    ASSERT_EQ(d.WFM_ClockRate(kDevice, 2, 0, 1, 1000, 0), 0) << "1000 ticks of 1 us";
    // Group 2 is loaded and clocked at this point, so the refusal shows that the groups keep their
    // setups apart.
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 1), -1) << "group 1 has nothing loaded";
    ASSERT_EQ(d.WFM_Group_Control(kDevice, 2, 1), 0);
    EXPECT_EQ(fake.commands.back().cmd.scan_begin_arg, 1000000u);
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 2, 0), 0);
}

TEST_F(Waveforms, BadSetupsFail) {
    ScalePeriod(4);
    std::int16_t one[1] = {1};
    std::int16_t bad[2] = {0, 2};
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 2, bad, 1), -1) << "no channel 2";
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 3, chans, 1), -1) << "more channels than the board";
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 0, chans, 1), -1);
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 2, chans, 3), -1) << "groups 1 and 2";
    EXPECT_EQ(d.WFM_Group_Setup(kDevice, 2, nullptr, 1), -1);
    EXPECT_EQ(d.WFM_Group_Setup(2, 2, chans, 1), -1) << "no device 2";
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 1), -1) << "nothing set up";

    // From here group 1 holds channel 1 alone and is completed step by step, so that each refusal
    // has a single cause.
    ASSERT_EQ(d.WFM_Group_Setup(kDevice, 1, one, 1), 0);
    EXPECT_EQ(d.WFM_Load(kDevice, 2, chans, values.data(), 8, 0, 1), -1) << "not the group's";
    EXPECT_EQ(d.WFM_Load(kDevice, 1, one, values.data(), 0, 0, 1), -1);
    EXPECT_EQ(d.WFM_Load(kDevice, 1, one, values.data(), 8, 0, 2), -1) << "modes 0 and 1";
    // The largest value that fits is 2047, which becomes sample 4095; 2048 would become 4096.
    std::int16_t outside[1] = {2048};
    EXPECT_EQ(d.WFM_Load(kDevice, 1, one, outside, 1, 0, 1), -1) << "beyond 12 bits";
    ASSERT_EQ(d.WFM_Load(kDevice, 1, one, values.data(), 8, 0, 1), 0);
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 1), -1) << "no clock";
    EXPECT_EQ(d.WFM_ClockRate(kDevice, 1, 1, -3, 100, 0), -1) << "only the update clock";
    EXPECT_EQ(d.WFM_ClockRate(kDevice, 1, 0, 7, 100, 0), -1) << "no timebase 7";
    EXPECT_EQ(d.WFM_ClockRate(kDevice, 1, 0, -3, 0, 0), -1);
    // 10 s is 1e10 ns, more than the 32-bit period of a command can hold.
    EXPECT_EQ(d.WFM_ClockRate(kDevice, 1, 0, 5, 1000, 0), -1) << "10 s per update";
    EXPECT_EQ(d.WFM_ClockRate(kDevice, 2, 0, -3, 100, 0), -1) << "group 2 is not set up";
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 2), -1) << "op 0 stops, 1 starts";
    // None of the refused calls above may have got as far as an output command.
    EXPECT_TRUE(fake.commands.empty());
}

TEST_F(Waveforms, TheOutputBecomesTheWriteStream) {
    ScalePeriod(4);
    // Subdevice 2 is the digital one. The fake takes an output command only when its subdevice is
    // the write stream's, so the driver has to switch the stream to subdevice 1 before it can
    // start.
    fake.writeSubdevice = 2;
    fake_comedi::FailFrom(fake_comedi::SetWriteSubdevice);
    EXPECT_EQ(Start(), -1);
    EXPECT_TRUE(fake.commands.empty());
    // -1 lifts the failure. The group is still set up, loaded and clocked from the failed Start,
    // so the start alone is repeated.
    fake.failAfter[fake_comedi::SetWriteSubdevice] = -1;
    ASSERT_EQ(d.WFM_Group_Control(kDevice, 1, 1), 0);
    EXPECT_EQ(fake.writeSubdevice, 1);
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0);
}

TEST_F(Waveforms, TooFastAClockIsSlowedToWhatTheBoardCanDo) {
    ScalePeriod(4);
    ASSERT_EQ(Start(0, 5e6), 0);
    // 5e6 updates per second ask for 200 ns. The fake's command test raises that to its minimum of
    // 1000 ns, and the driver has to start with the adjusted period.
    EXPECT_EQ(fake.commands[0].cmd.scan_begin_arg, 1000u);
    EXPECT_EQ(d.WFM_Group_Control(kDevice, 1, 0), 0);
}

TEST_F(Waveforms, StoppingWhenTheLibraryIsReset) {
    ScalePeriod(4);
    ASSERT_EQ(Start(), 0);
    // The waveform is deliberately left playing: the reset itself must cancel the command and
    // close the board.
    libMain();
    EXPECT_TRUE(fake.commands[0].cancelled);
    EXPECT_EQ(fake.openHandles, 0);
}

} // namespace
} // namespace qcomedi::testing
